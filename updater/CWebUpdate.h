// The web-update component: reads the signed release control file from the
// update server, compares its version with the installed one, downloads the
// listed files into a temporary folder inside the installation, verifies
// them, unpacks the packages and swaps the files in, raising its events on
// the way. Everything that can refuse a release (signature, free space,
// sizes, checksums, every package entry) is done before OnBeforeInstall,
// the one point after which the installation itself changes.
#pragma once

#include "ReleaseControlFile.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <stdexcept>

// The control file's address: the base address (a "/" added when missing),
// AppName, "/", AppName, ".INF"; `port` when the base address names none.
QUrl ControlFileAddress(const QString& baseAddress, int port, const QString& appName);

struct WebUpdateSettings {
    QUrl ControlFileUrl;
    // Must match the control file's APPLICATION (case aside).
    QString AppName;
    // The files of a release land here.
    QString InstallFolder;
    QString InstalledVersion;
    // The maker's Ed25519 public key (32 bytes).
    QByteArray PublicKey;
    QString Agent = QStringLiteral("TWebUpdate");
    int TimeoutMs = 30000;
};

enum class WebUpdateFailure {
    None,
    // The server did not answer, or answered with an error.
    Connection,
    // The control file carries no signature, or one that does not verify.
    NotSigned,
    // Signed, but not a valid release for this application.
    ControlFile,
    // A downloaded file's size or SHA-256 differs from the control file.
    FileMismatch,
    // A package entry would land outside the installation folder.
    UnsafePackage,
    // A package cannot be read.
    DamagedPackage,
    // The installation folder has not enough free space for the release.
    NoSpace,
    // Putting the files in place failed; the installation was restored.
    Install,
    // As Install, but restoring failed too.
    RestoreFailed,
};

class WebUpdateError : public std::runtime_error {
public:
    WebUpdateError(WebUpdateFailure failure, const QString& message)
        : std::runtime_error(message.toStdString()), failure_(failure) {}
    WebUpdateFailure failure() const { return failure_; }

private:
    WebUpdateFailure failure_;
};

struct WebUpdateEvents {
    // The component's stage, as text for a log.
    std::function<void(const QString& status)> OnStatus;
    // The names of the release's files, before anything is downloaded;
    // false stops the update.
    std::function<bool(const QStringList& files)> OnGetFileList;
    // Each file, just before it is downloaded.
    std::function<void(const QString& file)> OnBeforeDownload;
    // Every file is downloaded, verified and unpacked: the files are about
    // to be put in place. Nothing before this changes the installation.
    std::function<void()> OnBeforeInstall;
    // After every file is in place.
    std::function<void()> OnSuccess;
};

struct WebUpdateResult {
    enum class Outcome { Installed, NoNewerRelease, Stopped, Failed };
    Outcome Result = Outcome::Failed;
    WebUpdateFailure Failure = WebUpdateFailure::None;
    // The release file concerned by a failure, when there is one.
    QString File;
    QString Detail;
    ReleaseDescription Release;
};

class CWebUpdate {
public:
    explicit CWebUpdate(WebUpdateSettings settings);

    // Fetches and checks the control file; true when its version is newer
    // than the installed one. Raises WebUpdateError.
    bool NewVersionAvailable();

    // Fetches the control file again and, when it offers a newer release,
    // downloads, verifies and installs it. Nothing is installed unless every
    // file verified and every package unpacked safely.
    WebUpdateResult Update(const WebUpdateEvents& events);

private:
    ReleaseDescription fetchRelease();
    bool isNewer(const ReleaseDescription& release) const;

    WebUpdateSettings settings_;
};
