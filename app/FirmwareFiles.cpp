/*
 * Locates firmware files and reads port numbers, using QDir, QFileInfo and a digit pattern.
 */
#include "FirmwareFiles.h"

#include "DataPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString DefaultFirmwareFolder() {
    // The trailing slash lets callers append a file name directly, as FirmwareFilePath does.
    return QString::fromStdString((DataPaths::dataDirectory() / "firmwares").string()) + QLatin1Char('/');
}

QStringList FirmwareFileNames(const QString& folder) {
    const QDir directory(folder);
    if (folder.isEmpty() || !directory.exists())
        return {};
    QStringList names;
    const QDir::Filters every = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // Sorted by name ignoring letter case, although the suffix test is case-sensitive.
    for (const QString& name : directory.entryList(every, QDir::Name | QDir::IgnoreCase))
        if (name.endsWith(QLatin1String("hex"), Qt::CaseSensitive))
            names.append(name);
    return names;
}

QString FirmwareFilePath(const QString& folder, const QString& fileName) {
    // No separator is inserted, so the folder must end with one: "/data/fw/" and "a.hex" give
    // "/data/fw/a.hex".
    const QString inFolder = folder + fileName;
    if (QFileInfo(inFolder).isFile())
        return inFolder;
    return DefaultFirmwareFolder() + fileName;
}

std::optional<int> SerialPortNumber(const QString& portSetting, QString* problem) {
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const QString found = digits.match(portSetting).captured();
    bool converted = false;
    // With no digits, or a run too long for an int, converted stays false.
    const int number = found.toInt(&converted);
    if (!converted) {
        if (problem)
            *problem = QStringLiteral("'%1' is not a valid integer value").arg(found);
        return std::nullopt;
    }
    // The library takes the number as a byte: a larger one would name
    // another port.
    if (number > 255) {
        if (problem)
            *problem = QStringLiteral("'%1' is not a valid port number").arg(found);
        return std::nullopt;
    }
    return number;
}
