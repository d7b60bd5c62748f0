/*
 * Derives the updater's files folder from the data folder resolved for the executable's folder,
 * and picks the localization file there unless one exists relative to the current directory.
 */
#include "UpdaterFiles.h"

#include "DataPaths.h"
#include "UpdaterLocalization.h"

#include <QDir>
#include <QFileInfo>

QString UpdaterFilesFolder(const QString& exeFolder) {
    const std::filesystem::path folder =
        DataPaths::dataDirectoryFor(std::filesystem::path(QDir::toNativeSeparators(exeFolder).toStdU16String()));
    return QDir::cleanPath(QString::fromStdU16String(folder.u16string()) + QStringLiteral("/updater")) +
           QLatin1Char('/');
}

QString LocalizationFileToRead(const QString& exeFolder) {
    const QString inCurrentFolder = QLatin1String(LocalizationFilePath);
    if (QFileInfo::exists(inCurrentFolder))
        return inCurrentFolder;
    return UpdaterFilesFolder(exeFolder) + QFileInfo(inCurrentFolder).fileName();
}
