/*
 * Builds a panel with one large auto-raised search button, its picture drawn from the toolbar
 * pictures, and a centred caption under it; the constructor only lays these out, and the owner
 * connects the button's click.
 */
#include "PSearchButton.h"

#include "ToolbarIcons.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TContainerSearchButton::TContainerSearchButton(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ContainerSearchButton"));
    auto* layout = new QVBoxLayout(this);
    // The stretches above the button and below the label keep the pair centred vertically in the
    // frame.
    layout->addStretch();

    ButtonSearch = new QToolButton(this);
    ButtonSearch->setObjectName(QStringLiteral("ButtonSearch"));
    ButtonSearch->setIcon(QIcon(DrawToolbarPicture(ToolbarPicture::Search, 128)));
    ButtonSearch->setIconSize(QSize(128, 128));
    ButtonSearch->setAutoRaise(true);
    ButtonSearch->setCursor(Qt::PointingHandCursor);
    layout->addWidget(ButtonSearch, 0, Qt::AlignHCenter);

    LabelSearch = new QLabel(QStringLiteral("Clique para reconhecer"), this);
    LabelSearch->setObjectName(QStringLiteral("LabelSearch"));
    LabelSearch->setAlignment(Qt::AlignCenter);
    QFont larger = LabelSearch->font();
    larger.setPointSize(larger.pointSize() + 3);
    LabelSearch->setFont(larger);
    layout->addWidget(LabelSearch);
    layout->addStretch();
}
