/*
 * Finds description files in the descriptors folders and parses them with pugixml. Listing walks
 * each folder with std::filesystem, keeps non-directory entries whose names end in the extension,
 * and sorts them by name. Loading reads a whole file into a reused buffer, lets prepareXmlText
 * rewrite the text when needed, picks parse options from the final text and parses in place.
 * loadDescriptionDocument follows the same steps on bytes held in memory.
 */
#include "DescriptionFiles.h"

#include "DataPaths.h"
#include "RegularFile.h"
#include "XmlDocumentText.h"
#include "XmlValueAccess.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Converts between Qt names and filesystem paths: wide strings on Windows, elsewhere the local
// 8-bit file-name encoding through QFile, which pathText reverses.
std::filesystem::path nativePath(const QString& fileName) {
#ifdef Q_OS_WIN
    return std::filesystem::path(fileName.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
#endif
}

QString pathText(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

QString describe(const pugi::xml_parse_result& result) {
    return QStringLiteral("not an XML document: %1 at offset %2")
        .arg(QString::fromUtf8(result.description()))
        .arg(static_cast<qint64>(result.offset));
}

} // namespace

QStringList listDescriptionFiles(const QString& folder, const QString& extension) {
    const QString suffix = QLatin1Char('.') + extension;
    QStringList names;
    std::error_code error;
    std::filesystem::directory_iterator entries(nativePath(folder), error);
    // Any error ends the walk quietly and keeps what was gathered so far; a missing folder sets
    // error in the constructor, so nothing is listed.
    for (const std::filesystem::directory_iterator end; !error && entries != end; entries.increment(error)) {
        const QString name = pathText(entries->path().filename());
        if (!name.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        std::error_code statusError;
        // An entry whose status cannot be read counts as not a directory and is kept.
        if (entries->is_directory(statusError))
            continue;
        names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = QString::compare(a, b, Qt::CaseInsensitive);
        // Names that are equal apart from letter case fall back to exact order: "B.kdd" sorts
        // before "b.kdd" because 'B' is a lower code unit than 'b'.
        return order != 0 ? order < 0 : a < b;
    });
    QStringList paths;
    paths.reserve(names.size());
    // Adds a separator only when the folder lacks one, so "d/" and "d" give the same paths.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const QString& name : names)
        paths.append(prefix + name);
    return paths;
}

QStringList listDescriptionFiles(const QStringList& folders, const QString& extension) {
    QStringList paths;
    for (const QString& folder : folders)
        paths += listDescriptionFiles(folder, extension);
    return paths;
}

QStringList descriptionFolders() {
    QStringList folders;
    for (const std::filesystem::path& folder : DataPaths::dataFolders("descriptors"))
        folders.append(pathText(folder));
    return folders;
}

bool DescriptionDocumentLoader::load(const QString& fileName, QString* failure) {
    document_.reset(); // it points into the buffer about to be overwritten
    switch (RegularFile::readWhole(nativePath(fileName), buffer_, MaxDescriptionFileSize)) {
    case RegularFile::ReadResult::Complete:
        break;
    case RegularFile::ReadResult::TooLarge:
        if (failure)
            *failure = QStringLiteral("file too large");
        return false;
    case RegularFile::ReadResult::Unreadable:
        if (failure)
            *failure = QStringLiteral("not a readable file");
        return false;
    }
    PreparedXml prepared = prepareXmlText(std::string_view(buffer_.data(), buffer_.size()));
    if (!prepared.ok()) {
        if (failure)
            *failure = QString::fromStdString(prepared.failure);
        return false;
    }
    // A rewritten text replaces the file's bytes, so the in-place parse below works on what
    // prepareXmlText produced.
    if (prepared.rewritten)
        buffer_.assign(prepared.text.begin(), prepared.text.end());
    const unsigned int options = embeddingKeepsTextNodes(std::string_view(buffer_.data(), buffer_.size()))
                                     ? FastDescriptionParseOptions
                                     : DescriptionParseOptions;
    // Parsing in place makes the document's strings point into buffer_, which is why the next load
    // resets the document before it touches the buffer.
    const pugi::xml_parse_result result =
        document_.load_buffer_inplace(buffer_.data(), buffer_.size(), options, pugi::encoding_utf8);
    if (!result) {
        if (failure)
            *failure = describe(result);
        return false;
    }
    return true;
}

bool loadDescriptionDocument(pugi::xml_document& document, const QByteArray& bytes, QString* failure) {
    const std::string_view original(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const PreparedXml prepared = prepareXmlText(original);
    if (!prepared.ok()) {
        if (failure)
            *failure = QString::fromStdString(prepared.failure);
        return false;
    }
    const std::string_view text = prepared.textOf(original);
    // load_buffer copies the text, so the document needs neither bytes nor prepared once this
    // returns.
    const pugi::xml_parse_result result = document.load_buffer(
        text.data(), text.size(),
        embeddingKeepsTextNodes(text) ? FastDescriptionParseOptions : DescriptionParseOptions,
        pugi::encoding_utf8);
    if (!result) {
        if (failure)
            *failure = describe(result);
        return false;
    }
    return true;
}
