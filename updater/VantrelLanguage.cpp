/*
 * Finds the main program's default.ini and stores the updater's language there as a number under
 * INTERFACE/LANGUAGE. WriteVantrelLanguage maps the code first, then looks up the path, then
 * writes through WriteIniValue.
 */
#include "VantrelLanguage.h"

#include "UpdaterIniFile.h"

#include <QDir>
#include <QStandardPaths>

#include <array>

namespace {

constexpr const char* SettingsFolderVariable = "VANTREL_SETTINGS_DIR";

} // namespace

QString VantrelSettingsFilePath() {
    QString folder;
    // qEnvironmentVariableIsEmpty is also true when the variable is unset, so an empty value falls
    // back to the standard location.
    if (!qEnvironmentVariableIsEmpty(SettingsFolderVariable)) {
        folder = QDir::cleanPath(qEnvironmentVariable(SettingsFolderVariable));
    } else {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            return {};
        folder = QDir::cleanPath(base + QStringLiteral("/Vantrel"));
    }
    return QDir(folder).filePath(QStringLiteral("default.ini"));
}

int VantrelLanguageIdentifier(const QString& languageCode) {
    // The position in this array is the identifier written. For example, "ES" gives 2. The
    // comparison is exact and case-sensitive, so "es" gives -1.
    static const std::array<const char*, 5> codes = {"PTBR", "EN", "ES", "GE", "PO"};
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (languageCode == QLatin1String(codes[i]))
            return static_cast<int>(i);
    return -1;
}

LanguageWrite WriteVantrelLanguage(const QString& languageCode) {
    const int identifier = VantrelLanguageIdentifier(languageCode);
    // An unknown code returns before any path is looked up, so the file is never touched.
    if (identifier < 0)
        return LanguageWrite::UnknownCode;
    const QString path = VantrelSettingsFilePath();
    // An empty path means the platform has no data folder, and this is reported as Failed, the
    // same as a write error.
    if (path.isEmpty() || !WriteIniValue(path, "INTERFACE", "LANGUAGE", QString::number(identifier)))
        return LanguageWrite::Failed;
    return LanguageWrite::Written;
}
