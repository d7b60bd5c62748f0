// Finding and loading the description files of a descriptors folder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

// Files larger than this are not descriptions (real ones are well under a
// megabyte); they are refused before being loaded.
inline constexpr qint64 MaxDescriptionFileSize = 64 * 1024 * 1024;

// The files of `folder` whose names end in "." + `extension`, the extension
// matched without regard to letter case (as on the system the descriptions
// are written on, where "X.KDD" is a description too). Directories are left
// out. Full paths, sorted by file name without regard to case (ties by exact
// name) so that the order is the same on every machine. A folder that does
// not exist gives an empty list.
QStringList listDescriptionFiles(const QString& folder, const QString& extension);

// Loads an XML document with DescriptionParseOptions. Only regular files up
// to MaxDescriptionFileSize are loaded. On failure returns false and, when
// asked, why.
bool loadDescriptionDocument(pugi::xml_document& document, const QString& fileName, QString* failure);
bool loadDescriptionDocument(pugi::xml_document& document, const QByteArray& bytes, QString* failure);
