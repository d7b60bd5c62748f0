// The updater's controller: command line, settings, texts, the update check,
// the wizard run with its events, stopping and restarting the application,
// and leaving. Module state, driven by the window (FUpdate) or by tests; it
// needs no window of its own.
#pragma once

#include "CWebUpdate.h"
#include "UpdaterLocalization.h"
#include "WizardTexts.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The updater's settings file, among its files (UpdaterFilesFolder).
inline constexpr const char* UpdaterIniFileName = "updater.ini";
// The caption of the messages with fixed English texts.
inline constexpr const char* FixedCaption = "KELDA Updater";
inline constexpr const char* IniWriteFailedMessage = "Could not write to ini due to permission restrictions.";
// The check failed: the reason follows (the wizard's text for it).
inline constexpr const char* CheckFailedMessage = "Could not check updates:";

// The fields of the updater's window, besides its controls.
struct UpdaterState {
    // The folder of the updater's executable, ending in "/"; also the
    // installation folder of the application.
    QString ExeFolder;
    // UpdaterFilesFolder(ExeFolder) + "updater.ini"; empty once the updater
    // must not write it.
    QString UpdaterIniPath;
    QString AppName;
    QString LanguageCode;
    bool FoldersSet = false;
    // Set at start; cleared when a release is about to be put in place,
    // which then ends the running application.
    bool KillPending = false;
    LocalizationTable Localization;
    // The state of box_check_automatically.
    bool CheckAutomatically = false;
    bool WindowShown = false;
    bool WizardRunning = false;
    // A "leave" happened: the program ends (exit code 0).
    bool Left = false;
    // The web-update component's configuration.
    WebUpdateSettings Update;
    QUrl DownloadPage;
    WizardTexts Wizard;
};

// What the window does for the controller; every function may be left empty.
struct UpdaterWindowHooks {
    std::function<void()> showWindow;
    // button_close: the window closes, which leaves through FormClose.
    std::function<void()> closeWindow;
    // The captions or the check box changed: read them again.
    std::function<void()> refresh;
    std::function<void()> closeWizard;
    std::function<void(const QString& text)> wizardStatus;
};

void SetUpdaterWindowHooks(UpdaterWindowHooks hooks);
// How the program ends (exit code 0) once control returns to its loop; set
// by the program's entry, not by the window, so a test can open the window
// without ending its own loop.
void SetUpdaterExit(std::function<void()> exit);
const UpdaterState& Updater();
void ResetUpdaterForTesting();

// The window's creation: leftovers removed, command line, component, texts,
// first check. `parameters` excludes the program's name. Returns false when
// the program leaves.
bool StartUpdater(const QStringList& parameters, const QString& exeFolder);

// The localized text of `key`; a key the table lacks reads as empty (and is
// added empty).
QString Localized(const QString& key);

// The user toggled box_check_automatically.
void SetCheckAutomatically(bool checked);

bool CheckForUpdates(bool force);
void ButtonBeginOnClick();
void ButtonCloseOnClick();
void FormClose();

void _SetFolders();
void _SetLanguage();
// Stores the check box in "CHECKUPDATE" and leaves.
void _Terminate();
// 0 when every file of `folder` could be made writable, else 1, 2 or 3 as
// ReadOnlyClearing says (after a message).
int _RemoveReadOnlyProperties(const QString& folder);
// Ends the running copies of the application; whether there were any.
bool _KillApplication();

// The component's events.
void UpdateOnStatus(const QString& status);
void UpdateOnBeforeDownload(const QString& file);
// Everything is downloaded and verified: the application is ended now, and
// only now, so that a refused release leaves it running. Whether a running
// copy was ended.
bool UpdateOnBeforeInstall();
bool UpdateOnGetFileList(const QStringList& files);
void UpdateOnSuccess();
