/*
 * Update runs the release stages in a fixed order and turns each failure into a WebUpdateResult
 * through failed(). First, fetchRelease reads the control file, capped at 1 MiB, and checks its
 * signature and application. Next, isNewer compares versions and lackOfSpace checks free space.
 * Each listed file is then downloaded into a temporary work folder inside the installation and
 * checked for size and SHA-256. Packages are unpacked into the work folder's staging subfolder and
 * plain files are moved there. Finally InstallStagedFiles swaps the staged files in.
 * NewVersionAvailable shares fetchRelease and isNewer but lets WebUpdateError reach its caller.
 */
#include "CWebUpdate.h"

#include "InstallationSwap.h"
#include "PackageExtraction.h"
#include "ReleaseDownload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A control file is a few lines per file; anything near this is not one.
constexpr qint64 ControlFileMaxBytes = 1024 * 1024;

// Built from UTF-16, so std::filesystem converts non-ASCII names itself instead of going through a
// narrow encoding.
fs::path toPath(const QString& path) {
    return fs::path(path.toStdU16String());
}

// Every event is optional; an unset one is skipped.
void status(const WebUpdateEvents& events, const QString& text) {
    if (events.OnStatus)
        events.OnStatus(text);
}

// Size and SHA-256 of a downloaded file against the control file.
bool matchesRelease(const QString& path, const ReleaseFile& expected) {
    QFile file(path);
    // The size is compared first, so a file of the wrong length is never hashed. addData returns
    // false when the file cannot be read to the end.
    if (!file.open(QIODevice::ReadOnly) || file.size() != expected.Size)
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return hash.addData(&file) && hash.result() == expected.Sha256;
}

constexpr double Megabyte = 1024.0 * 1024.0;

// The free space of the installation's file system, when it is below what
// is needed: the detail of a NoSpace failure; empty when there is enough.
QString lackOfSpace(const QString& folder, qint64 needed) {
    QStorageInfo storage(folder);
    // refresh() makes the figures current. An invalid or unknown free space (negative) counts as
    // enough, so the check never blocks an update on a volume it cannot measure. Example: needed
    // 150 MiB with 100 MiB free gives "150.0 MB needed, 100.0 MB free".
    storage.refresh();
    const qint64 available = storage.bytesAvailable();
    if (!storage.isValid() || available < 0 || available >= needed)
        return {};
    return QStringLiteral("%1 MB needed, %2 MB free")
        .arg(needed / Megabyte, 0, 'f', 1)
        .arg(available / Megabyte, 0, 'f', 1);
}

WebUpdateResult failed(WebUpdateFailure failure, const QString& file, const QString& detail,
                       const ReleaseDescription& release) {
    WebUpdateResult result;
    result.Result = WebUpdateResult::Outcome::Failed;
    result.Failure = failure;
    result.File = file;
    result.Detail = detail;
    // The release read so far goes with the failure, so the caller can tell which release failed.
    // It is empty when the control file itself failed.
    result.Release = release;
    return result;
}

} // namespace

QUrl ControlFileAddress(const QString& baseAddress, int port, const QString& appName) {
    QString base = baseAddress.trimmed();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QUrl address(base + appName + QLatin1Char('/') + appName + QStringLiteral(".INF"));
    if (address.port() < 0)
        address.setPort(port);
    return address;
}

CWebUpdate::CWebUpdate(WebUpdateSettings settings) : settings_(std::move(settings)) {}

ReleaseDescription CWebUpdate::fetchRelease() {
    QByteArray content;
    try {
        content = DownloadBytes(settings_.ControlFileUrl,
                                {settings_.Agent, settings_.TimeoutMs, ControlFileMaxBytes, {}});
    } catch (const DownloadError& failure) {
        throw WebUpdateError(WebUpdateFailure::Connection, QString::fromStdString(failure.what()));
    }
    ReleaseDescription release;
    try {
        release = ReadReleaseControlFile(content, settings_.PublicKey);
    } catch (const ControlFileError& failure) {
        // Only a Malformed file counts as a bad control file. Every other kind of refusal is
        // reported as a signature failure.
        throw WebUpdateError(failure.kind() == ControlFileError::Kind::Malformed
                                 ? WebUpdateFailure::ControlFile
                                 : WebUpdateFailure::NotSigned,
                             QString::fromStdString(failure.what()));
    }
    // A correctly signed control file for a different application is still refused.
    if (release.Application.compare(settings_.AppName, Qt::CaseInsensitive) != 0)
        throw WebUpdateError(WebUpdateFailure::ControlFile,
                             QStringLiteral("the release is one of \"%1\", not of \"%2\"")
                                 .arg(release.Application, settings_.AppName));
    return release;
}

bool CWebUpdate::isNewer(const ReleaseDescription& release) const {
    // An installed version that cannot be read counts as the oldest.
    const ReleaseVersion installed =
        ParseReleaseVersion(settings_.InstalledVersion).value_or(ReleaseVersion{});
    return *ParseReleaseVersion(release.Version) > installed;
}

bool CWebUpdate::NewVersionAvailable() {
    return isNewer(fetchRelease());
}

WebUpdateResult CWebUpdate::Update(const WebUpdateEvents& events) {
    WebUpdateResult result;
    status(events, QStringLiteral("Reading %1").arg(settings_.ControlFileUrl.toString()));
    try {
        result.Release = fetchRelease();
    } catch (const WebUpdateError& failure) {
        // A control-file failure carries no release, because none was read.
        return failed(failure.failure(), {}, QString::fromStdString(failure.what()), {});
    }
    const ReleaseDescription& release = result.Release;
    if (!isNewer(release)) {
        result.Result = WebUpdateResult::Outcome::NoNewerRelease;
        return result;
    }

    QStringList names;
    for (const ReleaseFile& file : release.Files)
        names << file.Name;
    // The callback may stop the update before anything is downloaded. The Stopped result still
    // carries the release.
    if (events.OnGetFileList && !events.OnGetFileList(names)) {
        result.Result = WebUpdateResult::Outcome::Stopped;
        return result;
    }

    // The downloads, and at least as much again for the unpacked packages.
    // Files that are no packages are moved, not copied.
    qint64 needed = 0;
    for (const ReleaseFile& file : release.Files)
        needed += IsReleasePackage(file.Name) ? 2 * file.Size : file.Size;
    if (const QString lack = lackOfSpace(settings_.InstallFolder, needed); !lack.isEmpty())
        return failed(WebUpdateFailure::NoSpace, {}, lack, release);

    // Inside the installation folder, so that the final renames stay on one
    // file system; removed with everything in it at the end.
    QTemporaryDir work(QDir(settings_.InstallFolder).filePath(QStringLiteral(".keldaupdater-XXXXXX")));
    if (!work.isValid())
        return failed(WebUpdateFailure::Install, {}, work.errorString(), release);
    const QDir workFolder(work.path());
    for (const char* folder : {"downloads", "staging", "backup"})
        if (!workFolder.mkdir(QLatin1String(folder)))
            return failed(WebUpdateFailure::Install, {}, QStringLiteral("cannot create %1").arg(work.path()),
                          release);
    const QString downloads = workFolder.filePath(QStringLiteral("downloads"));
    const QString staging = workFolder.filePath(QStringLiteral("staging"));

    for (const ReleaseFile& file : release.Files) {
        if (events.OnBeforeDownload)
            events.OnBeforeDownload(file.Name);
        status(events, QStringLiteral("Downloading %1").arg(file.Name));
        const QString target = QDir(downloads).filePath(file.Name);
        try {
            // One byte more than listed is enough to know the file differs.
            DownloadToFile(settings_.ControlFileUrl.resolved(QUrl(file.Name)), target,
                           {settings_.Agent, settings_.TimeoutMs, file.Size + 1, {}});
        } catch (const DownloadError& failure) {
            const QString detail = QString::fromStdString(failure.what());
            // The download failed while storing the file. A fresh space check decides whether this
            // is NoSpace or an Install failure.
            if (failure.notStored()) {
                const QString lack = lackOfSpace(settings_.InstallFolder, file.Size);
                return lack.isEmpty() ? failed(WebUpdateFailure::Install, file.Name, detail, release)
                                      : failed(WebUpdateFailure::NoSpace, file.Name, lack, release);
            }
            // More bytes than listed means the server's file differs from the release, not that
            // the connection failed.
            return failed(failure.tooLarge() ? WebUpdateFailure::FileMismatch : WebUpdateFailure::Connection,
                          file.Name, detail, release);
        }
        // This catches files shorter than listed and files whose content differs.
        if (!matchesRelease(target, file))
            return failed(WebUpdateFailure::FileMismatch, file.Name,
                          QStringLiteral("%1 differs from the release").arg(file.Name), release);
    }

    status(events, QStringLiteral("Unpacking"));
    for (const ReleaseFile& file : release.Files) {
        const QString downloaded = QDir(downloads).filePath(file.Name);
        if (!IsReleasePackage(file.Name)) {
            // QFile::rename does not replace an existing file, and a package unpacked earlier may
            // already have put a file of this name in staging.
            QFile::remove(QDir(staging).filePath(file.Name));
            if (!QFile::rename(downloaded, QDir(staging).filePath(file.Name)))
                return failed(WebUpdateFailure::Install, file.Name,
                              QStringLiteral("cannot stage %1").arg(file.Name), release);
            continue;
        }
        try {
            ExtractReleasePackage(toPath(downloaded), toPath(staging));
        } catch (const PackageError& failure) {
            // An entry that would land outside the installation is refused as unsafe. Any other
            // unpacking failure is checked against free space before it is called damage.
            if (failure.kind() == PackageError::Kind::Unsafe)
                return failed(WebUpdateFailure::UnsafePackage, file.Name,
                              QString::fromStdString(failure.what()), release);
            // A package that stops unpacking on a full disk is not damaged.
            if (const QString lack = lackOfSpace(settings_.InstallFolder, file.Size); !lack.isEmpty())
                return failed(WebUpdateFailure::NoSpace, file.Name, lack, release);
            return failed(WebUpdateFailure::DamagedPackage, file.Name, QString::fromStdString(failure.what()),
                          release);
        }
    }

    // Every download, check and unpacking has passed by now. Only InstallStagedFiles below changes
    // the installation.
    if (events.OnBeforeInstall)
        events.OnBeforeInstall();
    status(events, QStringLiteral("Installing"));
    try {
        InstallStagedFiles(toPath(staging), toPath(settings_.InstallFolder),
                           toPath(workFolder.filePath(QStringLiteral("backup"))));
    } catch (const InstallError& failure) {
        // restored() tells whether InstallStagedFiles managed to put the old files back, which
        // separates Install from RestoreFailed.
        return failed(failure.restored() ? WebUpdateFailure::Install : WebUpdateFailure::RestoreFailed, {},
                      QString::fromStdString(failure.what()), release);
    }
    if (events.OnSuccess)
        events.OnSuccess();
    result.Result = WebUpdateResult::Outcome::Installed;
    return result;
}
