// Finding and loading the description files of a descriptors folder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <vector>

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
// The same for several folders, folder after folder.
QStringList listDescriptionFiles(const QStringList& folders, const QString& extension);

// The folders the program reads descriptions from, in reading order: the
// data folder's "descriptors", then the user's own (where a technician adds
// a model without root).
QStringList descriptionFolders();

// Loads description documents one after another: each file is read into
// the memory the previous one used and parsed in place, so a folder pass
// allocates its file buffer once. Documents are parsed with
// FastDescriptionParseOptions where embeddingKeepsTextNodes allows it, else
// with DescriptionParseOptions. Only regular files up to
// MaxDescriptionFileSize are loaded. A document lives until the next load:
// it points into the loader's buffer.
class DescriptionDocumentLoader {
public:
    // On failure returns false and, when asked, why; the document is empty then.
    bool load(const QString& fileName, QString* failure);
    const pugi::xml_document& document() const { return document_; }

private:
    std::vector<char> buffer_;
    pugi::xml_document document_;
};

// Loads an XML document held in memory (the bytes are copied), with the
// same options.
bool loadDescriptionDocument(pugi::xml_document& document, const QByteArray& bytes, QString* failure);
