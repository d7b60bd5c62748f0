/*
 * Builds the tool bar shown above every page but the start page, and the container frame that
 * stacks that bar over a panel holding the page. One helper makes each button with the same icon
 * size, caption placement and sizes, and adds it to the bar as a widget. The bar only creates and
 * captions its buttons; the main window connects their clicks and switches their enabled state as
 * the instrument and page change.
 */
#include "FFeatures.h"

#include "ToolbarIcons.h"
#include "Translation.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each button gets a 64 by 64 icon with its caption beneath, a fixed height of 84 pixels and
// auto-raise, so it stays flat until hovered; addWidget wraps it in a tool bar action, which the
// constructor later searches to hide one button.
QToolButton* makeButton(QToolBar* bar, const QString& objectName, const QString& caption, ToolbarPicture picture) {
    auto* button = new QToolButton(bar);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setIcon(ToolbarIcon(picture));
    button->setIconSize(QSize(64, 64));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // 71 pixels wide unless the caption needs more: a tool button cuts a
    // longer caption in its middle ("Comm…tion").
    button->setFixedHeight(84);
    button->setMinimumWidth(71);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

} // namespace

TFrameFeatures::TFrameFeatures(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("FeaturesBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    PanelFeatures = new QFrame(this);
    PanelFeatures->setObjectName(QStringLiteral("PanelFeatures"));
    auto* panelLayout = new QHBoxLayout(PanelFeatures);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(PanelFeatures);

    ToolbarFeatures = new QToolBar(PanelFeatures);
    ToolbarFeatures->setObjectName(QStringLiteral("ToolbarFeatures"));
    ToolbarFeatures->setIconSize(QSize(64, 64));
    ToolbarFeatures->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    panelLayout->addWidget(ToolbarFeatures);
    // The stretch after the bar keeps the buttons packed to the left when the window is wider than
    // the bar.
    panelLayout->addStretch();

    ButtonStart = makeButton(ToolbarFeatures, QStringLiteral("ButtonStart"), QStringLiteral("Iniciar"),
                             ToolbarPicture::Start);
    ToolbarFeatures->addSeparator();
    ButtonCommunication = makeButton(ToolbarFeatures, QStringLiteral("ButtonCommunication"),
                                     QStringLiteral("Comunicação"), ToolbarPicture::Communication);
    ToolbarFeatures->addSeparator();
    ButtonSearch = makeButton(ToolbarFeatures, QStringLiteral("ButtonSearch"), QStringLiteral("Reconhecer"),
                              ToolbarPicture::Search);
    ButtonConfigurate = makeButton(ToolbarFeatures, QStringLiteral("ButtonConfigurate"),
                                   QStringLiteral("Configurar"), ToolbarPicture::Configure);
    ButtonValidate = makeButton(ToolbarFeatures, QStringLiteral("ButtonValidate"), QStringLiteral("Validar"),
                                ToolbarPicture::Validate);
    ButtonWrite = makeButton(ToolbarFeatures, QStringLiteral("ButtonWrite"), QStringLiteral("Gravar"),
                             ToolbarPicture::Write);
    ToolbarFeatures->addSeparator();
    ButtonBatch = makeButton(ToolbarFeatures, QStringLiteral("ButtonBatch"), QStringLiteral("Lote"),
                             ToolbarPicture::Batch);
    ToolbarFeatures->addSeparator();
    ButtonBootLoader = makeButton(ToolbarFeatures, QStringLiteral("ButtonBootLoader"), QStringLiteral("BootLoader"),
                                  ToolbarPicture::BootLoader);
    ButtonOptions = makeButton(ToolbarFeatures, QStringLiteral("ButtonOptions"), QStringLiteral("Opções"),
                               ToolbarPicture::Options);
    ButtonAbout = makeButton(ToolbarFeatures, QStringLiteral("ButtonAbout"), QStringLiteral("Sobre"),
                             ToolbarPicture::About);

    // Configurate, Write and Batch start disabled; the main window's UpdateToolBar enables them
    // once an instrument is recognised or a work page is shown.
    ButtonConfigurate->setEnabled(false);
    ButtonWrite->setEnabled(false);
    ButtonBatch->setEnabled(false);
    // The validate button is kept for the screen-validation command but is
    // never offered.
    ButtonValidate->setEnabled(false);
    // A widget placed in a tool bar is hidden through the action the bar made for it, so the loop
    // looks for the action whose widget is the validate button.
    for (QAction* action : ToolbarFeatures->actions()) {
        if (ToolbarFeatures->widgetForAction(action) == ButtonValidate)
            action->setVisible(false);
    }
}

// Texts come by identifier from the loaded language; ButtonValidate and ButtonBootLoader are not
// touched and keep the captions set in the constructor.
void TFrameFeatures::Retranslate() {
    ButtonStart->setText(GetText(1));
    ButtonCommunication->setText(GetText(2));
    ButtonSearch->setText(GetText(4));
    ButtonConfigurate->setText(GetText(5));
    ButtonWrite->setText(GetText(6));
    ButtonBatch->setText(GetText(7));
    ButtonOptions->setText(GetText(3));
    ButtonAbout->setText(GetText(8));
}

// The bar takes its natural height and PanelFrame gets stretch 1, so the page fills the rest;
// PanelFrame needs a layout of its own because InsertIntoPanel adds pages through panel->layout().
TContainerFeatures::TContainerFeatures(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ContainerFeatures"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FeaturesBar = new TFrameFeatures(this);
    layout->addWidget(FeaturesBar);
    PanelFrame = new QFrame(this);
    PanelFrame->setObjectName(QStringLiteral("PanelFrame"));
    auto* pageLayout = new QVBoxLayout(PanelFrame);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelFrame, 1);
}
