// Vantrel's language setting, written by the updater after an update so the
// restarted program speaks the language the updater was started with.
#pragma once

#include <QString>

// Where Vantrel keeps default.ini, found the way Vantrel finds it: the folder
// named by VANTREL_SETTINGS_DIR when set and not empty, else the per-user
// local application-data folder followed by "Vantrel". Empty when the
// platform knows no such folder.
QString VantrelSettingsFilePath();

// "PTBR" 0, "EN" 1, "ES" 2, "GE" 3, "PO" 4; -1 for any other code.
int VantrelLanguageIdentifier(const QString& languageCode);

enum class LanguageWrite { Written, UnknownCode, Failed };

// Writes "INTERFACE" "LANGUAGE" into Vantrel's default.ini, keeping the rest
// of the file. An unknown code writes nothing.
LanguageWrite WriteVantrelLanguage(const QString& languageCode);
