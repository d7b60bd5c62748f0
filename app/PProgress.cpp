/*
 * Builds a progress strip, used in the recognition page's bottom panel: a bar with no percentage
 * text, a centred status line that wraps, and two command buttons centred between stretches.
 */
#include "PProgress.h"

#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TContainerProgress::TContainerProgress(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ContainerProgress1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);

    ProgressStatus = new QProgressBar(this);
    ProgressStatus->setObjectName(QStringLiteral("ProgressStatus"));
    // The recognition page clamps status positions to this maximum.
    ProgressStatus->setRange(0, 100);
    ProgressStatus->setValue(0);
    ProgressStatus->setTextVisible(false);
    layout->addWidget(ProgressStatus);

    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setAlignment(Qt::AlignCenter);
    LabelStatus->setWordWrap(true);
    layout->addWidget(LabelStatus);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Both buttons start hidden with built-in captions; the pages show them and may change their
    // text.
    ButtonConfigure = new QCommandLinkButton(QStringLiteral("Configurar equipamento"), this);
    ButtonConfigure->setObjectName(QStringLiteral("ButtonConfigure"));
    ButtonConfigure->hide();
    buttons->addWidget(ButtonConfigure);
    ButtonRetry = new QCommandLinkButton(QStringLiteral("Realizar novamente a procura"), this);
    ButtonRetry->setObjectName(QStringLiteral("ButtonRetry"));
    ButtonRetry->hide();
    buttons->addWidget(ButtonRetry);
    buttons->addStretch();
    layout->addLayout(buttons);
}
