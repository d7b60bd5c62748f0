// One language file (XML, extension "ksl", document element "Strings"): the
// language it fills and its texts in identifier order.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct LanguageFile {
    int Language = 0;  // the "language" attribute; may lie outside 0 to 4
    QStringList Texts; // Texts[i] has the text identifier i + 1
};

// Reads a language file from its bytes. Gives nothing when they are not
// well-formed XML, when the document element is not "Strings", or when its
// "language" attribute is missing or not an integer.
//
// Every child element of the document element whose content is only text is
// an entry, numbered from 1 in document order; an empty element (<s/>) is an
// entry with the empty text, so that it holds its position. The text is the
// element's character data with CDATA sections taken as they stand; comments
// and processing instructions inside an entry are ignored. Children that are
// not entries (comments, elements holding other elements) are skipped and
// not counted.
std::optional<LanguageFile> readLanguageFile(const QByteArray& content);
std::optional<LanguageFile> readLanguageFileAt(const QString& fileName);
