#include "DescriptionFiles.h"

#include "DataPaths.h"
#include "XmlDocumentText.h"
#include "XmlValueAccess.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::filesystem::path nativePath(const QString& fileName) {
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
}

enum class FileRead { Complete, Unreadable, TooLarge };

// Reads a whole regular file into `buffer`, which takes its length. Anything
// but a regular file, or a file over the size limit, is refused before it is
// opened (a FIFO could block the load for ever); the file is also opened
// without blocking, in case it changed in between.
FileRead readRegularFile(const QByteArray& path, std::vector<char>& buffer) {
    struct stat status {};
    if (::stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return FileRead::Unreadable;
    if (status.st_size > MaxDescriptionFileSize)
        return FileRead::TooLarge;
    const int file = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return FileRead::Unreadable;
    const struct Closer {
        int file;
        ~Closer() { ::close(file); }
    } closer{file};
    const auto size = static_cast<std::size_t>(status.st_size);
    buffer.resize(size);
    for (std::size_t done = 0; done < size;) {
        const ssize_t count = ::read(file, buffer.data() + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) // an error, or the file shrank in between
            return FileRead::Unreadable;
        done += static_cast<std::size_t>(count);
    }
    return FileRead::Complete;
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
    for (const std::filesystem::directory_iterator end; !error && entries != end; entries.increment(error)) {
        const QString name =
            QFile::decodeName(QByteArray::fromStdString(entries->path().filename().native()));
        if (!name.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        std::error_code statusError;
        if (entries->is_directory(statusError))
            continue;
        names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = QString::compare(a, b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    QStringList paths;
    paths.reserve(names.size());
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
        folders.append(QFile::decodeName(QByteArray::fromStdString(folder.native())));
    return folders;
}

bool DescriptionDocumentLoader::load(const QString& fileName, QString* failure) {
    document_.reset(); // it points into the buffer about to be overwritten
    switch (readRegularFile(QFile::encodeName(fileName), buffer_)) {
    case FileRead::Complete:
        break;
    case FileRead::TooLarge:
        if (failure)
            *failure = QStringLiteral("file too large");
        return false;
    case FileRead::Unreadable:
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
    if (prepared.rewritten)
        buffer_.assign(prepared.text.begin(), prepared.text.end());
    const unsigned int options = embeddingKeepsTextNodes(std::string_view(buffer_.data(), buffer_.size()))
                                     ? FastDescriptionParseOptions
                                     : DescriptionParseOptions;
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
