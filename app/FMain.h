// The main window: owns the program's run. It loads the settings, the
// languages and the catalogue when created, shows one page at a time (the
// start page alone, every other page under the tool bar) and saves the
// settings when it closes.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QFrame;
class TContainerFeatures;
class TDescriptionWatch;
class TFrameStart;

// Which page is current.
enum PageKinds : int {
    PageBatch = 1,
    PageRecognition = 2,
    PageStart = 3,
    PageConfiguration = 4,
};

class TFormMain : public QWidget {
    Q_OBJECT
public:
    // Runs the start-up sequence (settings, languages, catalogue).
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    // Holds the one component that forms the visible page.
    QFrame* PanelFrame = nullptr;

    // Re-entry guard of ShowRecognitionPage.
    bool Busy = false;
    // False only while the firmware window is open; recognitions started
    // meanwhile do nothing.
    bool RecognitionAllowed = true;
    // The page shown inside the feature container; none on the start page.
    QPointer<QWidget> CurrentPage;
    int PageKind = PageStart;

    void ShowStartPage();
    void ShowRecognitionPage();
    void ShowConfigurationPage();
    void RefreshConfigurationPage();
    void ShowBatchPage();
    void LeavePage();
    void UpdateToolBar();
    void Retranslate();

    // The tool-bar and start-page commands.
    void OpenCommunicationDialog();
    void OpenOptionsDialog();
    void OpenAboutDialog();
    void ConfigurateClicked();
    void BatchClicked();
    void WriteClicked();
    void ValidateClicked();
    void BootLoaderClicked();

    // Whether the closing sequence (settle the page, save the settings) has
    // run.
    bool FormClosed() const { return formClosed; }

    // Appends a log line to the current configuration or batch page.
    void AppendLog(const QString& text);

    // The feature container now shown; none on the start page.
    TContainerFeatures* FeaturesContainer() const;
    TFrameStart* StartPage() const;

    // The firmware window is shown through this, so tests can stand in for
    // it; the default shows TFormBootLoader modally.
    using FirmwareWindowRunner = std::function<void(QWidget* owner)>;
    void SetFirmwareWindowRunner(FirmwareWindowRunner runner);
    // The pause after the firmware window closes, before the recognition
    // starts again (the instrument restarts meanwhile).
    int FirmwareRestartPauseMs = 2000;

    // For description authors: reads the descriptions again whenever the
    // descriptors folder changes (see ReloadDescriptions).
    void WatchDescriptions();
    // Reads the catalogue again; the recognised instrument takes its new
    // description (same four numbers) and an open configuration page is
    // built again. False, and nothing done, while the window is busy.
    bool ReloadDescriptions();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void WMSize();
    bool CheckConnectionSettings();
    void StopMonitoring();
    // Destroys what the window's panel holds and puts the new component in.
    void InsertIntoPanel(QFrame* panel, QWidget* component);
    TContainerFeatures* NewFeaturesContainer();
    void BuildConfigurationPage();
    void UseFixedDialogBorder();
    void UseSingleBorder();

    bool shownOnce = false;
    bool formClosed = false;
    FirmwareWindowRunner firmwareWindowRunner;
    TDescriptionWatch* descriptionWatch = nullptr;
};

// The one main window of the program; none before it is created.
extern TFormMain* FormMain;
