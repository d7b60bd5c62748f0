// The translation controller: the texts of every language file, looked up by
// text identifier in the current language (the settings' "LANGUAGE"), and the
// translation of description texts that are also language texts. Filled once
// at start-up; window thread only.
#pragma once

#include "StringsList.h"

#include <QString>
#include <QStringList>

// Languages 0 (Portuguese) to 4 have tables.
inline constexpr int LanguageCount = 5;

// Reads every "*.ksl" file of the "strings" folder in the data folder, in
// name order, then those of the user's own "strings" folder; a later file
// for the same language replaces the earlier one, so a user's file replaces
// the shipped one of its language. Files that are not well-formed, have
// another document element or a language outside 0 to 4 fill nothing.
// Starts from empty tables.
void LoadLanguages();
// The same for other folders, read in the order given (tests, tools).
void LoadLanguages(const QString& folder);
void LoadLanguages(const QStringList& folders);

// The "*.ksl" files of a folder (any file, hidden ones too; no folders), in
// the order LoadLanguages reads them: by name ignoring case, then exactly.
QStringList listLanguageFiles(const QString& folder);

// English: the texts a language lacks are taken from it.
inline constexpr int FallbackLanguage = 1;

// The text in the current language. Where that language has no text for
// the identifier (no file of its own, a shorter or a blank entry), the text
// in English, else in language 0; empty for 0 or an identifier no language
// knows.
QString GetText(StringsList::String identifier);
// The text in the given language; empty for 0, an unknown identifier or a
// language outside 0 to 4.
QString GetTextIn(StringsList::String identifier, int language);

// The identifier of a text (exact match) among languages 0 to 3: within a
// language the lowest identifier holding it, and of the languages holding it
// the last one. 0 when none does; the empty text is never a known text.
StringsList::String FindTextIdentifier(const QString& text);

// A description text in the current language when it is a known language
// text, else unchanged.
QString TranslateKnownText(const QString& text);
// A description text in language 0 when it is a known language text, else
// unchanged.
QString TranslateKnownTextToBase(const QString& text);
