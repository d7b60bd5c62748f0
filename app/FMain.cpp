/*
 * Runs the main window, which holds one page at a time in PanelFrame: the start page directly, and
 * the recognition, configuration and batch pages inside a features container whose tool bar
 * buttons are wired to this window's slots. A page switch leaves the current page (configuration
 * pages write and reset their values), builds the new page, swaps it in with InsertIntoPanel, sets
 * the window border and size, records CurrentPage, then updates the tool bar and captions. The
 * global FormMain is what the core hooks use to reach the window for log lines, message boxes,
 * confirmations and event pumping. A watch on the descriptions folder reloads the device catalogue
 * when the window is idle.
 */
#include "FMain.h"

#include "AppPrompts.h"
#include "Catalogue.h"
#include "CommunicationController.h"
#include "ConfigurationFile.h"
#include "ConfigurationPage.h"
#include "ConfigurationWorkflow.h"
#include "ConfirmationHook.h"
#include "DAbout.h"
#include "DCommunication.h"
#include "DDialog.h"
#include "DOptions.h"
#include "DataPaths.h"
#include "DescriptionWatch.h"
#include "FBatch.h"
#include "FBootLoader.h"
#include "FConfiguration.h"
#include "FFeatures.h"
#include "FSearch.h"
#include "FStart.h"
#include "Log.h"
#include "Recognition.h"
#include "RegisterIdentifications.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "SpecialFont.h"
#include "Translation.h"
#include "UiHooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>

// Set by the constructor and cleared by the destructor only while it still points at that window;
// the log sink tests it, so log lines written with no window are dropped.
TFormMain* FormMain = nullptr;

namespace {

// Sizes of the window on the start and recognition pages.
constexpr int PageWidth = 760;
constexpr int PageHeight = 469;
// First size of the configuration and batch pages; the user may maximise.
constexpr QSize WorkPageSize(980, 660);

// Disables a window for the length of a scope, and enables it again even
// when the scope ends with an exception.
class DisabledWhile {
public:
    // The window is held through a QPointer, so if it is deleted inside the scope the destructor
    // finds null and enables nothing.
    explicit DisabledWhile(QWidget* window) : window(window) { window->setEnabled(false); }
    ~DisabledWhile() {
        if (window)
            window->setEnabled(true);
    }
    DisabledWhile(const DisabledWhile&) = delete;
    DisabledWhile& operator=(const DisabledWhile&) = delete;

private:
    QPointer<QWidget> window;
};

// Routes the core's output through the window: log text goes to the current page, the pump lets
// queued events run during long operations, and a confirmation counts as yes for any dialog result
// except Rejected.
void plugCoreHooks() {
    SetLogSink([](const QString& text) {
        if (FormMain)
            FormMain->AppendLog(text);
    });
    SetPumpHook([] { QCoreApplication::processEvents(); });
    SetMessageHook([](const QString& message) { ShowMessageBox(FormMain, message); });
    SetConfirmationHook([](const QString& message) {
        TDialog dialog(FormMain, 1, 1);
        dialog.SetTexts(QString(), message, QString());
        return RunModalDialog(dialog) != QDialog::Rejected;
    });
}

// The configuration page shows mnemonics in the font each description
// names; a font the machine lacks stands for the seven-segment face the
// program ships.
void registerDescriptionFonts() {
    // Collects each font name once, in the order the devices first name it, before registering
    // them together.
    QStringList names;
    for (const Device* device : listDevices())
        if (!names.contains(device->Identification.SpecialFontName))
            names.append(device->Identification.SpecialFontName);
    RegisterSpecialFonts(names);
}

// Empty functions replace the hooks so that nothing in the core calls back into a window being
// destroyed.
void unplugCoreHooks() {
    SetLogSink({});
    SetPumpHook({});
    SetMessageHook({});
    SetConfirmationHook({});
}

} // namespace

// FormMain is set first because plugCoreHooks and FormCreate may log or show messages through it.
TFormMain::TFormMain(QWidget* parent) : QWidget(parent) {
    FormMain = this;
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Vantrel"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PanelFrame = new QFrame(this);
    PanelFrame->setObjectName(QStringLiteral("PanelFrame"));
    auto* panelLayout = new QVBoxLayout(PanelFrame);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelFrame);

    // A first size centred on the primary screen; the start page shown on first display then fixes
    // the window at 760 by 469.
    resize(784, 462);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The default firmware runner opens the boot-loader window modally; SetFirmwareWindowRunner
    // can replace it.
    firmwareWindowRunner = [](QWidget* owner) {
        TFormBootLoader window(owner);
        window.exec();
    };
    plugCoreHooks();
    FormCreate();
}

// Only the window FormMain points at unplugs the hooks, so destroying another instance leaves the
// live window's hooks in place.
TFormMain::~TFormMain() {
    if (FormMain == this) {
        FormMain = nullptr;
        unplugCoreHooks();
    }
}

void TFormMain::FormCreate() {
    Busy = false;
    RecognitionAllowed = true;
    // The language load reads the language setting, so the order is fixed;
    // a failing step skips the ones after it and the window still opens.
    try {
        LoadSettings();
        for (const QString& warning : SettingsWarnings())
            qWarning("%s", qUtf8Printable(warning));
        LoadLanguages();
        loadCatalogue();
        registerDescriptionFonts();
    } catch (const std::exception& error) {
        ShowMessageBox(this, QString::fromLocal8Bit(error.what()));
    }
}

// Creates the watcher once; it watches the descriptors folder under the data directory and calls
// ReloadDescriptions, whose result tells it whether the reload happened.
void TFormMain::WatchDescriptions() {
    if (descriptionWatch)
        return;
    const std::filesystem::path folder = DataPaths::dataDirectory() / "descriptors";
    descriptionWatch = new TDescriptionWatch(
        QFile::decodeName(QByteArray::fromStdString(folder.native())),
        [this] { return ReloadDescriptions(); }, this);
}

// Refuses, returning false, while a page switch, recognition or page operation runs, while the
// window is disabled or while a modal dialog is open, because reloading replaces the device list
// that running code may hold. A recognised instrument is then pointed at the new entry with the
// same numbers; when none matches, the current device is left unchanged.
bool TFormMain::ReloadDescriptions() {
    if (Busy || RecognitionRunning || ConfigurationPage::PageOperationRunning() || !isEnabled() ||
        QApplication::activeModalWidget())
        return false;
    loadCatalogue();
    registerDescriptionFonts();
    const CatalogueReport& report = lastCatalogueReport();
    qInfo("descriptions read again: %lld device descriptions, %d dropped",
          static_cast<long long>(report.devices.filesRead.size()), report.devicesDropped);
    if (DeviceRecognised) {
        const DeviceIdentification numbers = CurrentDeviceRef().Identification;
        for (const Device* device : listDevices()) {
            if (device->Identification.sameNumbers(numbers)) {
                SetCurrentDevice(*device);
                break;
            }
        }
    }
    if (PageKind == PageConfiguration && qobject_cast<TFrameConfiguration*>(CurrentPage))
        RefreshConfigurationPage();
    return true;
}

// shownOnce makes the start page appear only on the first show, not each time the window is
// restored.
void TFormMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce) {
        shownOnce = true;
        FormShow();
    }
}

void TFormMain::FormShow() {
    ShowStartPage();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

// formClosed is set before leaving the page; a failing settings save is reported and the window
// still closes, since closeEvent accepts regardless.
void TFormMain::FormClose() {
    formClosed = true;
    LeavePage();
    try {
        SaveSettings();
    } catch (const std::exception& error) {
        ShowMessageBox(this, QString::fromLocal8Bit(error.what()));
    }
}

void TFormMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        WMSize();
}

// Only the normal and maximised states resize panels, and only the configuration and batch pages
// have panels that follow.
void TFormMain::WMSize() {
    bool maximised = false;
    if (isMaximized())
        maximised = true;
    else if (windowState() != Qt::WindowNoState)
        return; // minimised and the rest change nothing
    if (auto* configuration = qobject_cast<TFrameConfiguration*>(CurrentPage))
        configuration->ApplyWindowGeometry(maximised);
    else if (auto* batch = qobject_cast<TFrameBatch*>(CurrentPage))
        batch->ApplyWindowGeometry(maximised);
}

// Returns null on the start page, which is inserted into PanelFrame directly; UpdateToolBar and
// Retranslate then do nothing.
TContainerFeatures* TFormMain::FeaturesContainer() const {
    return PanelFrame->findChild<TContainerFeatures*>(QString(), Qt::FindDirectChildrenOnly);
}

TFrameStart* TFormMain::StartPage() const {
    return PanelFrame->findChild<TFrameStart*>(QString(), Qt::FindDirectChildrenOnly);
}

void TFormMain::SetFirmwareWindowRunner(FirmwareWindowRunner runner) {
    firmwareWindowRunner = std::move(runner);
}

// Hiding and unparenting takes each old child out of the layout at once, so the new component gets
// the space; the component itself is skipped so inserting an existing child does not delete it.
void TFormMain::InsertIntoPanel(QFrame* panel, QWidget* component) {
    // The old page may still be running code that brought us here (a click
    // handler, a recognition pumping messages), so it is taken out of the
    // window now and deleted once control is back in the event loop.
    const QList<QWidget*> old = panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : old) {
        if (child == component)
            continue;
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    component->setParent(panel);
    panel->layout()->addWidget(component);
    component->show();
}

// The container stays hidden until InsertIntoPanel shows it, and every tool bar button is
// connected here, so each new page gets a fully wired bar.
TContainerFeatures* TFormMain::NewFeaturesContainer() {
    auto* container = new TContainerFeatures(this);
    container->hide();
    TFrameFeatures* bar = container->FeaturesBar;
    connect(bar->ButtonStart, &QToolButton::clicked, this, &TFormMain::ShowStartPage);
    connect(bar->ButtonCommunication, &QToolButton::clicked, this, &TFormMain::OpenCommunicationDialog);
    connect(bar->ButtonSearch, &QToolButton::clicked, this, &TFormMain::ShowRecognitionPage);
    connect(bar->ButtonConfigurate, &QToolButton::clicked, this, &TFormMain::ConfigurateClicked);
    connect(bar->ButtonValidate, &QToolButton::clicked, this, &TFormMain::ValidateClicked);
    connect(bar->ButtonWrite, &QToolButton::clicked, this, &TFormMain::WriteClicked);
    connect(bar->ButtonBatch, &QToolButton::clicked, this, &TFormMain::BatchClicked);
    connect(bar->ButtonBootLoader, &QToolButton::clicked, this, &TFormMain::BootLoaderClicked);
    connect(bar->ButtonOptions, &QToolButton::clicked, this, &TFormMain::OpenOptionsDialog);
    connect(bar->ButtonAbout, &QToolButton::clicked, this, &TFormMain::OpenAboutDialog);
    return container;
}

// setWindowFlags hides a visible window, so it is shown again; comparing the flags first avoids
// rebuilding the window when nothing changes.
void TFormMain::UseFixedDialogBorder() {
    const Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                  Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
    if (windowFlags() != flags) {
        const bool wasVisible = isVisible();
        setWindowFlags(flags);
        if (wasVisible)
            show();
    }
    setFixedSize(PageWidth, PageHeight);
}

// The fixed page size becomes only the minimum and the maximum is lifted; a maximised window is
// not resized, so it stays maximised across page switches.
void TFormMain::UseSingleBorder() {
    // The work pages can be maximised; their panels follow (WMSize).
    const Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                  Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                  Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
    setMinimumSize(PageWidth, PageHeight);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (!isMaximized())
        resize(WorkPageSize);
    if (windowFlags() != flags) {
        const bool wasVisible = isVisible();
        setWindowFlags(flags);
        if (wasVisible)
            show();
    }
}

void TFormMain::StopMonitoring() {
    if (auto* configuration = qobject_cast<TFrameConfiguration*>(CurrentPage))
        configuration->TimerMonitoring->stop();
}

// Connection type 0 passes when Port's first character is not NUL, type 1 when IpUrl is not empty,
// and any other type never passes.
bool TFormMain::CheckConnectionSettings() {
    const ParametersCommunication parameters = GetCommunicationSettings();
    switch (parameters.ConnectionType) {
    case 0:
        return parameters.Port[0] != '\0';
    case 1:
        return !parameters.IpUrl.isEmpty();
    default:
        return false;
    }
}

// The window is taken out of the maximised state before the fixed border is applied; CurrentPage
// becomes null because the start page is not one of the work pages the other methods look for.
void TFormMain::ShowStartPage() {
    PageKind = PageStart;
    LeavePage();
    StopMonitoring();
    setWindowState(Qt::WindowNoState);
    UseFixedDialogBorder();

    auto* start = new TFrameStart(this);
    start->Retranslate();
    connect(start->ButtonComm, &QToolButton::clicked, this, &TFormMain::OpenCommunicationDialog);
    connect(start->ButtonConfig, &QToolButton::clicked, this, &TFormMain::ShowRecognitionPage);
    connect(start->ButtonBatch, &QToolButton::clicked, this, &TFormMain::BatchClicked);
    InsertIntoPanel(PanelFrame, start);
    CurrentPage = nullptr;
}

// Busy keeps a second call from building a page while one is being built, since recognition pumps
// events and a click can arrive meanwhile; PageKind is still set when the call returns early.
void TFormMain::ShowRecognitionPage() {
    PageKind = PageRecognition;
    if (Busy)
        return;
    Busy = true;
    try {
        LeavePage();
        RefreshSerialPort();
        if (!CheckConnectionSettings()) {
            ShowMessageBox(this, GetText(115));
            Busy = false;
            return;
        }
        StopMonitoring();

        TContainerFeatures* container = NewFeaturesContainer();
        auto* page = new TFrameSearch(container->PanelFrame);
        // The page stays disabled until its recognition has started and returned, so no click
        // reaches it half built.
        page->setEnabled(false);
        if (DeviceRecognised)
            page->ShowFoundDevicePanel();
        else
            page->ShowSearchButtonPanel();
        InsertIntoPanel(container->PanelFrame, page);
        InsertIntoPanel(PanelFrame, container);
        setWindowState(Qt::WindowNoState);
        UseFixedDialogBorder();
        CurrentPage = page;

        // Retranslating the page starts its recognition, which lets window
        // messages run: by its end the user may have switched to another
        // page, and this one may be gone.
        const QPointer<TFrameSearch> stillThere(page);
        UpdateToolBar();
        Retranslate();
        if (stillThere)
            stillThere->setEnabled(true);
    } catch (...) {
        // A failed switch leaves the window as it was.
    }
    Busy = false;
}

void TFormMain::ShowConfigurationPage() {
    PageKind = PageConfiguration;
    DisabledWhile disabled(this);
    LeavePage();
    BuildConfigurationPage();
}

// ResetRegisterValues makes the rebuilt page read every value from the instrument again instead of
// showing the old ones.
void TFormMain::RefreshConfigurationPage() {
    // After a write that moved the decimal point: the same page again, with
    // values read afresh; the page kind stays as it is.
    DisabledWhile disabled(this);
    ResetRegisterValues();
    BuildConfigurationPage();
}

// BuildCategories chooses and shows the first screen, so the page already reads values before the
// monitoring timer starts ticking once a second.
void TFormMain::BuildConfigurationPage() {
    TContainerFeatures* container = NewFeaturesContainer();
    auto* page = new TFrameConfiguration(container->PanelFrame);
    InsertIntoPanel(container->PanelFrame, page);
    InsertIntoPanel(PanelFrame, container);
    UseSingleBorder();
    CurrentPage = page;

    const InterfaceStructure interface = findInterfaceDescription(CurrentDeviceRef().Identification);
    container->FeaturesBar->ButtonWrite->setEnabled(true);
    page->BuildCategories(interface);
    page->TimerMonitoring->setInterval(1000);
    page->TimerMonitoring->start();
    // UseSingleBorder leaves a maximised window's size alone, so the panels are set to the
    // maximised layout here.
    if (isMaximized())
        page->ApplyWindowGeometry(true);
    UpdateToolBar();
    Retranslate();
}

// When no file is chosen, or ReadConfiguration refuses it or the user cancels its question, the
// method returns before building a page and the previous page stays in the window, though
// LeavePage has already run.
void TFormMain::ShowBatchPage() {
    PageKind = PageBatch;
    LeavePage();
    RefreshSerialPort();
    if (!CheckConnectionSettings()) {
        ShowMessageBox(this, GetText(115));
        Busy = false;
        return;
    }
    StopMonitoring();

    const QString fileName = AskOpenFileName(this, ConfigurationFileExtension);
    if (fileName.isEmpty())
        return;
    // Another device's file is refused with text 117 (shown through the
    // message hook); another description version asks first (text 118).
    const std::optional<ConfigurationValues> batch =
        ReadConfiguration(fileName, [this](const QString& message) {
            return AskWarningOkCancel(this, message) != PromptAnswer::Cancel;
        });
    if (!batch)
        return;

    TContainerFeatures* container = NewFeaturesContainer();
    auto* page = new TFrameBatch(container->PanelFrame);
    InsertIntoPanel(container->PanelFrame, page);
    InsertIntoPanel(PanelFrame, container);
    UseSingleBorder();
    CurrentPage = page;
    page->LoadBatch(batch->Registers, batch->Values);
    if (isMaximized())
        page->ApplyWindowGeometry(true);
    UpdateToolBar();
    Retranslate();
}

// On a configuration page the screen is left before SaveOnLeave, then the register values are
// reset; a batch page only resets values. CurrentPage is not changed here.
void TFormMain::LeavePage() {
    DisabledWhile disabled(this);
    if (auto* configuration = qobject_cast<TFrameConfiguration*>(CurrentPage)) {
        configuration->LeaveScreen();
        configuration->SaveOnLeave();
        ResetRegisterValues();
    } else if (qobject_cast<TFrameBatch*>(CurrentPage)) {
        ResetRegisterValues();
    }
}

// Configurate, Batch and BootLoader need a recognised instrument and no recognition running; Write
// is offered only on a configuration or batch page, and Validate is kept disabled.
void TFormMain::UpdateToolBar() {
    TContainerFeatures* container = FeaturesContainer();
    if (!container)
        return;
    const bool ready = DeviceRecognised && !RecognitionRunning;
    TFrameFeatures* bar = container->FeaturesBar;
    bar->ButtonConfigurate->setEnabled(ready);
    bar->ButtonBatch->setEnabled(ready);
    bar->ButtonBootLoader->setEnabled(ready);
    bar->ButtonWrite->setEnabled(qobject_cast<TFrameConfiguration*>(CurrentPage) ||
                                 qobject_cast<TFrameBatch*>(CurrentPage));
    bar->ButtonValidate->setEnabled(false);
}

// The bar is captioned before the page; the language-changed flag is cleared only when every step
// succeeded, so a failure leaves it set.
void TFormMain::Retranslate() {
    TContainerFeatures* container = FeaturesContainer();
    if (!container)
        return;
    try {
        container->FeaturesBar->Retranslate();
        if (auto* search = qobject_cast<TFrameSearch*>(CurrentPage))
            search->Retranslate();
        else if (auto* configuration = qobject_cast<TFrameConfiguration*>(CurrentPage))
            configuration->RetranslatePage();
        else if (auto* batch = qobject_cast<TFrameBatch*>(CurrentPage))
            batch->RetranslatePage();
        SetLanguageChanged(false);
    } catch (...) {
        // A page that cannot retranslate keeps its texts.
    }
}

// The dialog is scoped so it is destroyed before the recognition page is built.
void TFormMain::OpenCommunicationDialog() {
    bool recognitionRequested = false;
    {
        TFormConnectionParameters dialog(this);
        dialog.exec();
        recognitionRequested = dialog.RecognitionRequested;
    }
    // An instrument chosen in the search is recognised at once.
    if (recognitionRequested)
        ShowRecognitionPage();
}

void TFormMain::OpenOptionsDialog() {
    {
        TFormOptions dialog(this);
        dialog.exec();
    }
    if (GetLanguageChanged())
        Retranslate();
}

void TFormMain::OpenAboutDialog() {
    TDialogAbout dialog(this);
    dialog.exec();
}

// Reads the identification registers from the instrument; a failed read clears DeviceRecognised
// and leaves the current page. A matching identifier goes to the configuration page, any other one
// to recognition.
void TFormMain::ConfigurateClicked() {
    RefreshSerialPort();
    const RegisterIdentificationList identification = IdentificationsOf(
        {QStringLiteral("HR_ID"), QStringLiteral("HR_VERSAO_SW"), QStringLiteral("HR_VERSAO_SW")});
    if (ReadRegisters(identification) != ReadDone) {
        DeviceRecognised = false;
        return;
    }
    if (GetReadValue(QStringLiteral("HR_ID")) == RecognisedDeviceIdentifier)
        ShowConfigurationPage();
    else
        ShowRecognitionPage();
}

// A device identifier of zero means no instrument is current, so recognition runs instead of the
// batch page.
void TFormMain::BatchClicked() {
    DisabledWhile disabled(this);
    if (CurrentDeviceRef().Identification.DeviceIdentifier != 0)
        ShowBatchPage();
    else
        ShowRecognitionPage();
}

void TFormMain::WriteClicked() {
    DisabledWhile disabled(this);
    if (auto* configuration = qobject_cast<TFrameConfiguration*>(CurrentPage))
        configuration->WriteAll();
    else if (auto* batch = qobject_cast<TFrameBatch*>(CurrentPage))
        batch->RunBatch();
}

// Acts only when the validate button is enabled, so a click reaching this slot otherwise changes
// nothing.
void TFormMain::ValidateClicked() {
    const TContainerFeatures* container = FeaturesContainer();
    if (!container || !container->FeaturesBar->ButtonValidate->isEnabled())
        return;
    if (auto* configuration = qobject_cast<TFrameConfiguration*>(CurrentPage))
        configuration->ApplyScreen();
}

void TFormMain::BootLoaderClicked() {
    PageKind = PageRecognition;
    DisabledWhile disabled(this);
    LeavePage();
    if (isMaximized()) {
        if (auto* configuration = qobject_cast<TFrameConfiguration*>(CurrentPage))
            configuration->ApplyWindowGeometry(true);
    }
    // RecognitionAllowed is false only while the firmware window runs.
    RecognitionAllowed = false;
    if (firmwareWindowRunner)
        firmwareWindowRunner(this);
    RecognitionAllowed = true;
    // The instrument restarts after an update; give it time before the
    // recognition reads it again.
    QThread::msleep(static_cast<unsigned long>(std::max(0, FirmwareRestartPauseMs)));
    RecognitionAllowed = true;
    ShowRecognitionPage();
    UpdateToolBar();
}

// Lines go only to a configuration or batch page, and the event pump lets each line paint during
// long operations; with any other page the text is dropped without pumping.
void TFormMain::AppendLog(const QString& text) {
    if (auto* configuration = qobject_cast<TFrameConfiguration*>(CurrentPage))
        configuration->AppendLog(text);
    else if (auto* batch = qobject_cast<TFrameBatch*>(CurrentPage))
        batch->AppendLog(text);
    else
        return;
    QCoreApplication::processEvents();
}
