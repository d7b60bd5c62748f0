/*
 * Builds the recognition page as a body panel over a fixed-height progress strip and runs one
 * recognition at a time through RecogniseDevice. The body holds either the search-button panel or
 * the found-device panel; each Show method clears the body, adds its panel, resets the strip and
 * asks the main window to update its tool bar. Recognise gives RecogniseDevice callbacks that
 * report status, ask whether this page is still current, refresh the serial port and show the
 * found device. Each callback checks a pointer that goes null if the page is destroyed while
 * events run.
 */
#include "FSearch.h"

#include "CommunicationController.h"
#include "DCommunication.h"
#include "FMain.h"
#include "PProgress.h"
#include "PSearchButton.h"
#include "PSearchDevice.h"
#include "Recognition.h"
#include "SerialPortRefusal.h"
#include "Settings.h"
#include "Translation.h"

#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Every status update gives the window this long to show it.
constexpr unsigned long StatusPauseMs = 100;

} // namespace

TFrameSearch::TFrameSearch(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("FrameSearch"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PanelBody = new QFrame(this);
    PanelBody->setObjectName(QStringLiteral("PanelBody"));
    auto* bodyLayout = new QVBoxLayout(PanelBody);
    bodyLayout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(PanelBody, 1);

    PanelBottom = new QFrame(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    PanelBottom->setFixedHeight(120);
    auto* bottomLayout = new QVBoxLayout(PanelBottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    ContainerProgress1 = new TContainerProgress(PanelBottom);
    bottomLayout->addWidget(ContainerProgress1);
    layout->addWidget(PanelBottom);

    // Both strip buttons are wired once for the page's life, while the search button gets a fresh
    // connection with each new search-button panel.
    connect(ContainerProgress1->ButtonRetry, &QCommandLinkButton::clicked, this, &TFrameSearch::ButtonRetryClick);
    connect(ContainerProgress1->ButtonConfigure, &QCommandLinkButton::clicked, this,
            &TFrameSearch::ButtonConfigureClick);
}

TContainerSearchButton* TFrameSearch::SearchButtonPanel() const {
    // Only direct children count, and ClearBody unparents old panels at once, so this finds the
    // new panel even before the old one is deleted.
    return PanelBody->findChild<TContainerSearchButton*>(QString(), Qt::FindDirectChildrenOnly);
}

TContainerSearchDevice* TFrameSearch::FoundDevicePanel() const {
    return PanelBody->findChild<TContainerSearchDevice*>(QString(), Qt::FindDirectChildrenOnly);
}

bool TFrameSearch::IsCurrentPage() const {
    return FormMain && FormMain->PageKind == PageRecognition && FormMain->CurrentPage == this;
}

void TFrameSearch::ClearBody() {
    // The panel may hold the button whose click is being handled; it goes
    // once control is back in the event loop.
    const QList<QWidget*> old = PanelBody->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : old) {
        // Unparenting removes the old panel from PanelBody's children right away, so the panel
        // lookups and the next addWidget see only the new one.
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
}

void TFrameSearch::SetStatus(StringsList::String text, int position) {
    // Only the page kind is checked, not which frame is current; with no main window nothing is
    // shown.
    if (!FormMain || FormMain->PageKind != PageRecognition)
        return;
    ContainerProgress1->LabelStatus->setText(GetText(text));
    // Positions above the bar's maximum are clamped: with the strip's 0 to 100 range, 130 shows as
    // 100.
    ContainerProgress1->ProgressStatus->setValue(std::min(position, ContainerProgress1->ProgressStatus->maximum()));
    // The sleep blocks the thread. processEvents then lets paints and user input run, which may
    // switch pages and destroy this frame; this is why the callbacks in Recognise are guarded.
    QThread::msleep(StatusPauseMs);
    QCoreApplication::processEvents();
}

void TFrameSearch::ShowSearchButtonPanel() {
    ClearBody();
    auto* panel = new TContainerSearchButton(PanelBody);
    PanelBody->layout()->addWidget(panel);
    panel->LabelSearch->setText(GetText(48));
    QToolButton* button = panel->ButtonSearch;
    connect(button, &QToolButton::clicked, this, [this, button] { Recognise(button); });
    ContainerProgress1->ProgressStatus->setValue(ContainerProgress1->ProgressStatus->minimum());
    ContainerProgress1->LabelStatus->clear();
    ContainerProgress1->ButtonConfigure->hide();
    ContainerProgress1->ButtonRetry->hide();
    if (FormMain)
        FormMain->UpdateToolBar();
}

void TFrameSearch::ShowFoundDevicePanel() {
    ClearBody();
    auto* panel = new TContainerSearchDevice(PanelBody);
    PanelBody->layout()->addWidget(panel);
    panel->ShowDevice(CurrentDeviceRef());
    ContainerProgress1->ProgressStatus->setValue(ContainerProgress1->ProgressStatus->maximum());
    ContainerProgress1->ButtonRetry->setText(GetText(49));
    ContainerProgress1->ButtonRetry->show();
    if (FormMain)
        FormMain->UpdateToolBar();
}

void TFrameSearch::Retranslate() {
    ButtonRetryClick();
}

void TFrameSearch::ButtonRetryClick() {
    ShowSearchButtonPanel();
    Recognise(ContainerProgress1->ButtonRetry);
}

void TFrameSearch::ButtonConfigureClick() {
    if (FormMain)
        FormMain->ShowConfigurationPage();
}

void TFrameSearch::Recognise(QWidget* starter) {
    if (!FormMain || !FormMain->RecognitionAllowed)
        return;
    // The walk lets window messages run: the user may switch pages, which
    // destroys this page. Nothing below touches it once it is gone.
    const QPointer<TFrameSearch> page(this);
    // The starter may sit in the body, which showing the found device clears and deletes during
    // the walk; this pointer then reads null, and the control is left alone.
    const QPointer<QWidget> startingControl(starter);
    if (startingControl)
        startingControl->setEnabled(false);

    RecognitionHooks hooks;
    hooks.status = [page](StringsList::String text, int position) {
        if (page)
            page->SetStatus(text, position);
    };
    hooks.stillOnPage = [page] { return page && page->IsCurrentPage(); };
    hooks.refreshSerialPort = [] { RefreshSerialPort(); };
    hooks.showFoundDevice = [page] {
        if (page)
            page->ShowFoundDevicePanel();
    };

    const RecognitionResult result = RecogniseDevice(hooks);
    if (result.outcome == RecognitionOutcome::PageLeft)
        return;
    // "No instrument answered" would send the technician to the cable when
    // the port refused this user: the status says why, with the group to join.
    if (result.outcome == RecognitionOutcome::NoAnswer && result.readResult == ReadPortNotOpened && page) {
        const QString refusal = StoredSerialPortRefusalText();
        // The status is rebuilt from the result's text, replacing whatever SetStatus showed last,
        // with the refusal on a second line; an empty refusal leaves the status as it was.
        if (!refusal.isEmpty())
            page->ContainerProgress1->LabelStatus->setText(GetText(result.statusText) + QLatin1Char('\n') +
                                                           refusal);
    }
    if (startingControl)
        startingControl->setEnabled(true);
}
