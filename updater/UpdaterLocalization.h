// The updater's texts: an XML file with one element per key holding one
// element per language code, and built-in English texts for when the file
// cannot be opened.
#pragma once

#include <QString>

#include <map>
#include <optional>

// Key → text, ordered by key.
using LocalizationTable = std::map<QString, QString>;

// Relative to the current directory.
inline constexpr const char* LocalizationFilePath = "./updater/KeldaUpdaterLocalization.xml";
inline constexpr const char* LocaleFileMessage =
    "Could not open locale file. The updater will start in english.";

// The thirteen keys with their English texts.
LocalizationTable BuiltInLocalization();

// The language code whose texts stand in for those a language lacks.
inline constexpr const char* FallbackLanguageCode = "EN";

// For each element under the document element: its name → the text of its
// child element named `languageCode`; when that is missing or empty, the
// text of its "EN" child, else the built-in English text of the key. The
// built-in keys the file lacks keep their English texts. Comments and other
// non-element nodes are not keys. Nothing when the file cannot be read, is
// not in an encoding the updater decodes, or is not well-formed XML.
std::optional<LocalizationTable> LoadLocalizationFile(const QString& path, const QString& languageCode);
