#include "DescriptionFiles.h"

#include "XmlValueAccess.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path nativePath(const QString& fileName) {
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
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

bool loadDescriptionDocument(pugi::xml_document& document, const QString& fileName, QString* failure) {
    const std::filesystem::path path = nativePath(fileName);
    std::error_code error;
    // Anything but a regular file (a FIFO could block the load for ever) is refused.
    if (!std::filesystem::is_regular_file(path, error)) {
        if (failure)
            *failure = QStringLiteral("not a readable file");
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > static_cast<std::uintmax_t>(MaxDescriptionFileSize)) {
        if (failure)
            *failure = error ? QStringLiteral("not a readable file") : QStringLiteral("file too large");
        return false;
    }
    const pugi::xml_parse_result result = document.load_file(path.c_str(), DescriptionParseOptions);
    if (!result) {
        if (failure)
            *failure = result.status == pugi::status_file_not_found || result.status == pugi::status_io_error
                           ? QStringLiteral("not a readable file")
                           : describe(result);
        return false;
    }
    return true;
}

bool loadDescriptionDocument(pugi::xml_document& document, const QByteArray& bytes, QString* failure) {
    const pugi::xml_parse_result result = document.load_buffer(
        bytes.constData(), static_cast<std::size_t>(bytes.size()), DescriptionParseOptions);
    if (!result) {
        if (failure)
            *failure = describe(result);
        return false;
    }
    return true;
}
