/*
 * Drives one updater run from module-wide state. StartUpdater cleans the folder name and parses
 * the command line. _SetFolders then reads the server settings from the INI file, _SetLanguage
 * loads the texts, and CheckForUpdates asks the server once and decides whether the window
 * appears. ButtonBeginOnClick runs the web-update component, whose events end the running
 * application before installing and may leave when a release replaces the application itself.
 * Every way out goes through _Terminate, which stores the check box once and calls the exit
 * function set by the entry point. The window sees all this only through the hooks and reads the
 * state through Updater().
 */
#include "KeldaUpdater.h"

#include "ApplicationProcesses.h"
#include "PackageManagedInstallation.h"
#include "ReadOnlyAttributes.h"
#include "ReleaseSignature.h"
#include "UpdaterCommandLine.h"
#include "UpdaterFiles.h"
#include "UpdaterIniFile.h"
#include "UpdaterPrompts.h"
#include "VantrelLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

#ifndef KELDAUPDATER_PUBLIC_KEY
#error "KELDAUPDATER_PUBLIC_KEY names the maker's release key (base64)"
#endif
#if !defined(KELDAUPDATER_SERVER_ADDRESS) || !defined(KELDAUPDATER_DOWNLOAD_PAGE)
#error "KELDAUPDATER_SERVER_ADDRESS and KELDAUPDATER_DOWNLOAD_PAGE name the maker's server and page"
#endif
#ifndef KELDAUPDATER_INSTALLED_VERSION
#error "KELDAUPDATER_INSTALLED_VERSION names the version shipped with the updater"
#endif

namespace {

// Settings of the update server in the updater's INI file, section "SERVER",
// with the values used when a key is missing. The address and the page are
// the maker's, given to the build; until then the updater asks this machine
// only.
constexpr const char* DefaultServerAddress = KELDAUPDATER_SERVER_ADDRESS;
// Used when the INI's PORT is missing, is not a number, or lies outside 1..65535.
constexpr int DefaultServerPort = 81;
constexpr const char* DefaultDownloadPage = KELDAUPDATER_DOWNLOAD_PAGE;

constexpr const char* UpdateSection = "UPDATE";
constexpr const char* ServerSection = "SERVER";
constexpr const char* ReleaseSection = "RELEASE";

// The three globals below are shared by every function here; ResetUpdaterForTesting restores all
// of them.
UpdaterState state;
UpdaterWindowHooks hooks;
// Stays empty unless SetUpdaterExit was called; then _Terminate only marks the state as left.
std::function<void()> exitProgram;

// Writes in the local 8-bit encoding and flushes at once, so the line is out even when the program
// exits right after.
void log(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString fixedCaption() {
    return QString::fromLatin1(FixedCaption);
}

// Reads from state.UpdaterIniPath, so it serves only after _SetFolders has set that path.
QString iniValue(const char* section, const char* key, const QString& defaultValue) {
    return ReadIniValue(state.UpdaterIniPath, section, key, defaultValue);
}

// Besides storing the choice, asks the window to re-read its controls so the check box shows it.
void setCheckBox(bool checked) {
    state.CheckAutomatically = checked;
    if (hooks.refresh)
        hooks.refresh();
}

void showWindow() {
    state.WindowShown = true;
    if (hooks.showWindow)
        hooks.showWindow();
}

// Stores "1" or "0"; a write failure is only logged and the caller goes on.
void writeHasNewUpdate(bool newer) {
    if (!WriteIniValue(state.UpdaterIniPath, UpdateSection, "HASNEWUPDATE",
                       newer ? QStringLiteral("1") : QStringLiteral("0")))
        log(QStringLiteral("Cannot write HASNEWUPDATE to %1").arg(state.UpdaterIniPath));
}

void wizardStatus(const QString& text) {
    if (hooks.wizardStatus)
        hooks.wizardStatus(text);
}

// The wizard's word on a failed check or update, also shown in a message
// box: it names the reason.
QString failureText(WebUpdateFailure failure, const QString& file, const QString& detail) {
    const WizardTexts& texts = state.Wizard;
    switch (failure) {
    case WebUpdateFailure::Connection:
        // The texts take their placeholders in order: %1 is the detail or the file, and %2 is the
        // detail where both are given.
        return texts.ServerUnreachable.arg(detail);
    case WebUpdateFailure::NotSigned:
        return texts.NotSigned;
    case WebUpdateFailure::ControlFile:
        return texts.ControlFileInvalid.arg(detail);
    case WebUpdateFailure::FileMismatch:
        return texts.FileMismatch.arg(file);
    case WebUpdateFailure::UnsafePackage:
        return texts.UnsafePackage.arg(file, detail);
    case WebUpdateFailure::DamagedPackage:
        return texts.DamagedPackage.arg(file, detail);
    case WebUpdateFailure::NoSpace:
        return texts.NoSpace.arg(detail);
    case WebUpdateFailure::Install:
        return texts.InstallFailed.arg(detail);
    case WebUpdateFailure::RestoreFailed:
        return texts.RestoreFailed.arg(detail);
    // None breaks out of the switch, so the raw detail is returned as the text.
    case WebUpdateFailure::None:
        break;
    }
    return detail;
}

void restartApplication() {
    // The application is looked for in the updater's own folder; a failed start is only logged, so
    // the update still counts as done.
    const QString program = state.ExeFolder + ApplicationExecutableName(state.AppName);
    if (!StartApplication(program))
        log(QStringLiteral("Cannot start %1 again").arg(program));
}

// The system's package manager updates such an installation: the user is
// offered the download page and the updater leaves, without writing even its
// own settings.
bool leftPackageManagedInstallation() {
    // The updater's own file is added only when a Qt application object exists, because
    // applicationFilePath needs one.
    QStringList files{state.ExeFolder + ApplicationExecutableName(state.AppName)};
    if (QCoreApplication::instance())
        files.append(QCoreApplication::applicationFilePath());
    if (!IsPackageManagedInstallation(state.ExeFolder, files))
        return false;
    QString text = Localized(QStringLiteral("package_managed"));
    // A missing localized text reads as empty, so the fixed English message stands in for it.
    if (text.isEmpty())
        text = QString::fromLatin1(PackageManagedMessage);
    if (AskUpdaterOkCancel(Localized(QStringLiteral("window_title")), text))
        OpenUpdaterUrl(state.DownloadPage);
    // Must come before _Terminate: with the path empty, _Terminate stores no check-box choice.
    state.UpdaterIniPath.clear();
    _Terminate();
    return true;
}

} // namespace

void SetUpdaterWindowHooks(UpdaterWindowHooks newHooks) {
    hooks = std::move(newHooks);
}

void SetUpdaterExit(std::function<void()> exit) {
    exitProgram = std::move(exit);
}

const UpdaterState& Updater() {
    return state;
}

// Clears hooks, exit function and every state flag, Left included, so the next StartUpdater in a
// test starts fresh.
void ResetUpdaterForTesting() {
    state = UpdaterState();
    hooks = UpdaterWindowHooks();
    exitProgram = nullptr;
}

QString Localized(const QString& key) {
    return state.Localization[key];
}

void SetCheckAutomatically(bool checked) {
    state.CheckAutomatically = checked;
}

bool StartUpdater(const QStringList& parameters, const QString& exeFolder) {
    // Backslashes become slashes and a final "/" is added, so names can be appended directly:
    // "C:\App" becomes "C:/App/". The leftovers below are removed from the current folder, not
    // from this one, and files that are not there are skipped.
    state.ExeFolder = QDir::fromNativeSeparators(exeFolder);
    if (!state.ExeFolder.endsWith(QLatin1Char('/')))
        state.ExeFolder += QLatin1Char('/');

    // Left in the current folder by an earlier update.
    for (const char* leftover : {"wusetup.exe", "updater.CAB", "core.CAB"})
        QFile::remove(QDir::current().filePath(QLatin1String(leftover)));

    const UpdaterCommandLine commandLine = ParseUpdaterCommandLine(parameters);
    if (!commandLine.Valid) {
        // An invalid command line leaves before _SetFolders, so in a fresh state _Terminate finds
        // the INI path empty and stores nothing.
        ShowUpdaterMessage(fixedCaption(), commandLine.Error);
        _Terminate();
        return false;
    }
    state.AppName = commandLine.AppName;
    state.LanguageCode = commandLine.LanguageCode;

    // Order matters: _SetFolders sets the INI path used by every later read, and _SetLanguage
    // loads the texts that the package-managed prompt and CheckForUpdates show.
    _SetFolders();
    _SetLanguage();
    if (leftPackageManagedInstallation())
        return false;

    // Armed once per start; UpdateOnBeforeInstall consumes it, so the application is ended at most
    // once.
    state.KillPending = true;
    // False comes after a failed check, after a refusal, and when there is nothing to offer; a
    // second _Terminate does nothing because Left is already set.
    if (!CheckForUpdates(commandLine.ForceWindowOpen)) {
        _Terminate();
        return false;
    }
    return true;
}

void _SetFolders() {
    state.UpdaterIniPath = UpdaterFilesFolder(state.ExeFolder) + QLatin1String(UpdaterIniFileName);

    bool portIsNumber = false;
    // Example: PORT "8080" gives 8080, while "0", "70000" or "abc" all fall back to 81.
    int port = iniValue(ServerSection, "PORT", QString::number(DefaultServerPort)).toInt(&portIsNumber);
    if (!portIsNumber || port < 1 || port > 65535)
        port = DefaultServerPort;
    const QString address = iniValue(ServerSection, "ADDRESS", QLatin1String(DefaultServerAddress));

    WebUpdateSettings& update = state.Update;
    // The settings are rebuilt from scratch, so nothing from an earlier call survives.
    update = WebUpdateSettings();
    update.ControlFileUrl = ControlFileAddress(address, port, state.AppName);
    update.AppName = state.AppName;
    update.InstallFolder = state.ExeFolder;
    update.InstalledVersion =
        iniValue(ReleaseSection, "VERSION", QStringLiteral(KELDAUPDATER_INSTALLED_VERSION));
    // The INI is read first, so a PUBLICKEY entry there replaces the built-in key.
    update.PublicKey =
        DecodeReleasePublicKey(iniValue(ServerSection, "PUBLICKEY", QStringLiteral(KELDAUPDATER_PUBLIC_KEY)));
    state.DownloadPage = QUrl(iniValue(ServerSection, "DOWNLOADPAGE", QLatin1String(DefaultDownloadPage)));
    // Lets the next CheckForUpdates ask the user about a newer release; that call clears the flag
    // again.
    state.FoldersSet = true;
}

void _SetLanguage() {
    state.Wizard = WizardTextSet(state.LanguageCode);
    // When the localization file cannot be loaded, the user is told in fixed English and the
    // built-in table is used instead.
    if (auto table = LoadLocalizationFile(LocalizationFileToRead(state.ExeFolder), state.LanguageCode)) {
        state.Localization = std::move(*table);
    } else {
        ShowUpdaterMessage(fixedCaption(), QString::fromLatin1(LocaleFileMessage));
        state.Localization = BuiltInLocalization();
    }
    // The window re-reads its captions in the new language.
    if (hooks.refresh)
        hooks.refresh();
}

bool CheckForUpdates(bool force) {
    // The "error" default marks a missing key. Any value other than "1" or "0" is repaired to "1",
    // so automatic checking is on by default.
    QString checkUpdate = iniValue(UpdateSection, "CHECKUPDATE", QStringLiteral("error"));
    if (checkUpdate != QLatin1String("1") && checkUpdate != QLatin1String("0")) {
        if (!WriteIniValue(state.UpdaterIniPath, UpdateSection, "CHECKUPDATE", QStringLiteral("1")))
            ShowUpdaterMessage(fixedCaption(), QString::fromLatin1(IniWriteFailedMessage));
        checkUpdate = QStringLiteral("1");
    }
    // The box shows the stored choice from here on, so that leaving after a
    // failed check stores that choice again rather than the box's start state.
    setCheckBox(checkUpdate == QLatin1String("1"));

    bool newer = false;
    try {
        // The server is asked even when CHECKUPDATE is "0"; the stored choice matters only after
        // the answer.
        newer = CWebUpdate(state.Update).NewVersionAvailable();
    } catch (const WebUpdateError& failure) {
        const QString detail = QString::fromStdString(failure.what());
        log(detail);
        ShowUpdaterMessage(fixedCaption(), QString::fromLatin1(CheckFailedMessage) + QLatin1Char(' ') +
                                               failureText(failure.failure(), {}, detail));
        // Returns without _Terminate; StartUpdater leaves on this false.
        return false;
    }

    // With automatic checks off, nothing is offered and HASNEWUPDATE stays untouched.
    if (checkUpdate == QLatin1String("0")) {
        setCheckBox(false);
        return false;
    }
    setCheckBox(true);
    // Only the first unforced call after _SetFolders asks. Once FoldersSet is cleared, a later
    // unforced call just records HASNEWUPDATE as 0.
    if (newer && state.FoldersSet && !force) {
        state.FoldersSet = false;
        if (!AskUpdaterYesNo(Localized(QStringLiteral("window_title")),
                             Localized(QStringLiteral("new_update_available")))) {
            _Terminate();
            return false;
        }
        showWindow();
        writeHasNewUpdate(true);
        return true;
    }
    if (!force) {
        writeHasNewUpdate(false);
        return false;
    }
    // A forced run always shows the window but returns whether a newer release exists, so
    // StartUpdater leaves when there is none.
    state.FoldersSet = false;
    showWindow();
    writeHasNewUpdate(newer);
    return newer;
}

void ButtonBeginOnClick() {
    // Ignores clicks while a run is in progress or once the updater is leaving.
    if (state.WizardRunning || state.Left)
        return;
    // The result is not checked: a failure shows its own message and the update is tried anyway.
    _RemoveReadOnlyProperties(state.ExeFolder);
    WriteIniValue(state.UpdaterIniPath, UpdateSection, "CHECKUPDATE",
                  state.CheckAutomatically ? QStringLiteral("1") : QStringLiteral("0"));

    state.WizardRunning = true;
    wizardStatus(state.Wizard.Checking);
    WebUpdateEvents events;
    events.OnStatus = UpdateOnStatus;
    events.OnGetFileList = UpdateOnGetFileList;
    events.OnBeforeDownload = [](const QString& file) {
        UpdateOnBeforeDownload(file);
        wizardStatus(state.Wizard.Downloading.arg(file));
    };
    // The OnBeforeInstall lambda keeps a reference to this local, which is read after Update
    // returns. It is true only if that event ended a running copy.
    bool applicationEnded = false;
    events.OnBeforeInstall = [&applicationEnded] { applicationEnded = UpdateOnBeforeInstall(); };
    events.OnSuccess = [] {
        wizardStatus(state.Wizard.Installing);
        UpdateOnSuccess();
    };
    const WebUpdateResult result = CWebUpdate(state.Update).Update(events);
    state.WizardRunning = false;
    // An event such as UpdateOnGetFileList may have left during the run; then no result is
    // reported.
    if (state.Left)
        return;

    switch (result.Result) {
    case WebUpdateResult::Outcome::Installed:
        // VERSION becomes the InstalledVersion that _SetFolders reads on the next start.
        if (!WriteIniValues(state.UpdaterIniPath, {{ReleaseSection, "VERSION", result.Release.Version},
                                                   {ReleaseSection, "DATE", result.Release.Date}}))
            log(QStringLiteral("Cannot record the installed release in %1").arg(state.UpdaterIniPath));
        restartApplication();
        wizardStatus(state.Wizard.Finished);
        break;
    case WebUpdateResult::Outcome::NoNewerRelease:
        wizardStatus(state.Wizard.NoNewerRelease);
        break;
    case WebUpdateResult::Outcome::Stopped:
        break;
    // Only Install failures restart the application: with RestoreFailed the old files are not all
    // back. applicationEnded stays false when no copy was stopped, so nothing is started that was
    // not running before.
    case WebUpdateResult::Outcome::Failed: {
        // The old files are back in place: so is the application.
        if (applicationEnded && result.Failure == WebUpdateFailure::Install)
            restartApplication();
        const QString text = failureText(result.Failure, result.File, result.Detail);
        log(result.Detail);
        wizardStatus(text);
        ShowUpdaterMessage(Localized(QStringLiteral("window_title")), text);
        break;
    }
    }
}

void ButtonCloseOnClick() {
    // Without a window hook, closing leaves directly.
    if (hooks.closeWindow)
        hooks.closeWindow();
    else
        FormClose();
}

void FormClose() {
    _Terminate();
}

void _Terminate() {
    // Left is set first, so any nested or later call, such as FormClose when the window closes,
    // returns at once and the choice is stored only once.
    if (state.Left)
        return;
    state.Left = true;
    // A failure to store the choice does not keep the program from ending.
    if (!state.UpdaterIniPath.isEmpty())
        WriteIniValue(state.UpdaterIniPath, UpdateSection, "CHECKUPDATE",
                      state.CheckAutomatically ? QStringLiteral("1") : QStringLiteral("0"));
    // When no exit function is set, only Left records the leave.
    if (exitProgram)
        exitProgram();
}

int _RemoveReadOnlyProperties(const QString& folder) {
    const ReadOnlyClearingResult cleared = ClearReadOnlyAttributes(folder);
    // Each failure kind picks its own localized message, and the path that failed is logged.
    const char* key = nullptr;
    switch (cleared.Result) {
    case ReadOnlyClearing::Done:
        return 0;
    case ReadOnlyClearing::FolderNotListed:
        key = "remove_readonly_error1";
        break;
    case ReadOnlyClearing::FileNotChanged:
        key = "remove_readonly_error2";
        break;
    case ReadOnlyClearing::ListingBroken:
        key = "remove_readonly_error3";
        break;
    }
    log(QStringLiteral("Cannot make the installation writable at %1").arg(cleared.Path));
    ShowUpdaterMessage(Localized(QStringLiteral("window_title")), Localized(QLatin1String(key)));
    // Returns the enum's numeric value for the failure.
    return static_cast<int>(cleared.Result);
}

bool _KillApplication() {
    const std::vector<qint64> running = FindApplicationProcesses(ApplicationExecutableName(state.AppName));
    if (!TerminateProcesses(running))
        ShowUpdaterMessage(Localized(QStringLiteral("window_title")),
                           Localized(QStringLiteral("terminate_process_fail")));
    // Reports whether any copy was running, even when ending one failed; that failure only shows a
    // message.
    return !running.empty();
}

void UpdateOnStatus(const QString&) {}

void UpdateOnBeforeDownload(const QString&) {}

bool UpdateOnBeforeInstall() {
    // One-shot: only the first install of a start ends the application. The return value says
    // whether a copy was running, so a failed install knows to restart it.
    if (!state.KillPending)
        return false;
    state.KillPending = false;
    return _KillApplication();
}

bool UpdateOnGetFileList(const QStringList& files) {
    // Any listed name containing "application" in any case, such as "Application.exe", makes the
    // updater close the wizard, offer the download page, leave and answer false.
    for (const QString& file : files) {
        if (!file.contains(QLatin1String("application"), Qt::CaseInsensitive))
            continue;
        if (hooks.closeWizard)
            hooks.closeWizard();
        if (AskUpdaterOkCancel(Localized(QStringLiteral("window_title")),
                               Localized(QStringLiteral("new_exe_available"))))
            OpenUpdaterUrl(state.DownloadPage);
        _Terminate();
        return false;
    }
    return true;
}

void UpdateOnSuccess() {
    // Only the application named Vantrel gets its language written after a successful install.
    if (state.AppName != QLatin1String("Vantrel"))
        return;
    // Vantrel reads its default.ini from its settings folder, not from the
    // updater's current folder.
    if (WriteVantrelLanguage(state.LanguageCode) == LanguageWrite::Failed)
        log(QStringLiteral("Cannot write the language into %1").arg(VantrelSettingsFilePath()));
}
