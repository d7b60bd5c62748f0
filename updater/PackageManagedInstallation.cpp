#include "PackageManagedInstallation.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// Runs a package-system query that exits with 0 when it owns the file.
bool queryAnswersYes(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    QProcess query;
    query.setProcessChannelMode(QProcess::MergedChannels);
    query.start(path, arguments);
    // dpkg-query reads every package's file list: a second or two on a
    // loaded machine.
    if (!query.waitForFinished(30000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0;
}

bool ownedByPackageSystem(const QString& file) {
    // The packages record the real path, not the one of a link to it.
    const QString real = QFileInfo(file).canonicalFilePath();
    if (real.isEmpty())
        return false;
    return queryAnswersYes(QStringLiteral("dpkg-query"), {QStringLiteral("-S"), real}) ||
           queryAnswersYes(QStringLiteral("rpm"), {QStringLiteral("-qf"), real});
}

PackageOwnershipQuery& ownershipQuery() {
    static PackageOwnershipQuery query;
    return query;
}

} // namespace

void SetPackageOwnershipQuery(PackageOwnershipQuery query) {
    ownershipQuery() = std::move(query);
}

bool FolderIsWritable(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".keldaupdater-probe-XXXXXX")));
    return probe.open();
}

bool IsPackageManagedInstallation(const QString& installFolder, const QStringList& files) {
    const PackageOwnershipQuery& query = ownershipQuery();
    for (const QString& file : files) {
        if (!QFileInfo::exists(file))
            continue;
        if (query ? query(file) : ownedByPackageSystem(file))
            return true;
    }
    return !FolderIsWritable(installFolder);
}
