// Where default.ini lives and how it is read and written (LoadSettings and
// SaveSettings are declared with the rest of the store in Settings.h).
#pragma once

#include <QString>
#include <QStringList>

#include <ios>
#include <system_error>

// Names another folder to hold default.ini in place of the per-user one
// (tests, the demo). The updater follows the same rule.
inline constexpr const char* SettingsFolderVariable = "VANTREL_SETTINGS_DIR";

// The folder that holds default.ini: VANTREL_SETTINGS_DIR when set and not
// empty, else the per-user local application-data folder followed by
// "Vantrel" (~/.local/share/Vantrel, %LOCALAPPDATA%\Vantrel).
QString SettingsFolderPath();
// SettingsFolderPath() followed by "default.ini". Both are empty when the
// platform knows no per-user data folder.
QString SettingsFilePath();

// Raised by SaveSettings when the settings folder cannot be created or the
// file cannot be written; the message names the path and the cause. Nothing
// was changed on disk when it is raised.
class SettingsFileError : public std::ios_base::failure {
public:
    SettingsFileError(const QString& message, std::error_code cause)
        : std::ios_base::failure(message.toStdString(), cause) {}
};

// What the last LoadSettings had to adjust, for the window and vantrel-cli to
// show: a serial port name cut to the 255 characters its field holds, a
// Modbus address outside 1 to 247 or a negative time-out replaced by the
// default, a default.ini that is not a regular file (not opened: the
// defaults are used). Empty when the file was taken as it stands.
QStringList SettingsWarnings();
void clearSettingsWarnings();
