// Small INI access for the updater's own file and for Vantrel's default.ini:
// one value read with a default, values written in place.
#pragma once

#include <QString>

#include <vector>

// The value of section/key; `defaultValue` when the file, the section or the
// key is missing or the file cannot be read.
QString ReadIniValue(const QString& path, const char* section, const char* key, const QString& defaultValue);

struct IniValue {
    const char* Section;
    const char* Key;
    QString Value;
};

// Sets the values, keeping every other section, key and comment of the file.
// Missing folders are created; the text is written beside the file and
// renamed over it, so a failure leaves the previous file whole. Returns
// false when the file cannot be written.
bool WriteIniValues(const QString& path, const std::vector<IniValue>& values);
bool WriteIniValue(const QString& path, const char* section, const char* key, const QString& value);
