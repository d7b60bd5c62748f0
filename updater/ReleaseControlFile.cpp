/*
 * Reads a signed release control file in a fixed order. It finds the first "[SIGNATURE]" line and
 * takes its ED25519 value, verifies the bytes before that line with the key, and only then parses
 * those same bytes as INI. The release section must name an application, a version that
 * ParseReleaseVersion accepts and a valid date, and each FILES entry must appear once with a plain
 * name, a size and a SHA-256. Each rejection is a ControlFileError whose kind separates an
 * unsigned file, a bad signature and a malformed one.
 */
#include "ReleaseControlFile.h"

#include "ReleaseSignature.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include <SimpleIni.h>

namespace {

constexpr const char* SignatureHeader = "[SIGNATURE]";
constexpr const char* ReleaseSection = "RELEASE";
constexpr const char* FilesSection = "FILES";

[[noreturn]] void malformed(const QString& why) {
    throw ControlFileError(ControlFileError::Kind::Malformed,
                           QStringLiteral("Invalid release control file: ") + why);
}

// Lines may end in CRLF; dropping the trailing CR lets "[SIGNATURE]\r" count as the header.
QByteArray withoutCarriageReturn(QByteArray line) {
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Offset of the first line that reads "[SIGNATURE]", or -1.
qsizetype signatureHeaderOffset(const QByteArray& content) {
    // Compares whole lines only, so "[SIGNATURE]" inside a value or with leading spaces is not the
    // header. Example: for "A=1\n[SIGNATURE]\n..." the second line starts at offset 4, which is
    // returned.
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        if (withoutCarriageReturn(content.mid(start, end - start)) == SignatureHeader)
            return start;
        start = end + 1;
    }
    return -1;
}

// Takes the first line whose key reads ED25519 in any case, with spaces allowed around key and
// value; invalid base64 gives an empty result, which the caller treats as no signature, and later
// ED25519 lines are ignored.
QByteArray signatureFromSection(const QByteArray& section) {
    for (const QByteArray& rawLine : section.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed().toUpper() != "ED25519")
            continue;
        const auto decoded = QByteArray::fromBase64Encoding(line.mid(equals + 1).trimmed(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? *decoded : QByteArray();
    }
    return {};
}

ReleaseFile readFileLine(const QString& name, const QString& value) {
    // A name starts with a letter, digit, _, + or -, never a dot, and is at most 255 characters
    // long, so no separator, "." or ".." passes. The value is up to 15 decimal digits, which stays
    // within qint64, then a comma and 64 hex digits, which decode to 32 bytes.
    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9_+-][A-Za-z0-9._+-]{0,254}$"));
    static const QRegularExpression sizeAndHash(
        QStringLiteral("^\\s*([0-9]{1,15})\\s*,\\s*([0-9A-Fa-f]{64})\\s*$"));
    if (!safeName.match(name).hasMatch())
        malformed(QStringLiteral("the file name \"%1\" is not a plain file name").arg(name));
    const QRegularExpressionMatch match = sizeAndHash.match(value);
    if (!match.hasMatch())
        malformed(QStringLiteral("the line of \"%1\" does not hold a size and a SHA-256").arg(name));
    return {name, match.captured(1).toLongLong(), QByteArray::fromHex(match.captured(2).toLatin1())};
}

} // namespace

std::optional<ReleaseVersion> ParseReleaseVersion(const QString& text) {
    // One to four dot-separated parts of up to nine digits each; nine digits always fit in
    // quint32, so toUInt cannot overflow. Example: "1.2" gives {1, 2, 0, 0}.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    if (!pattern.match(text.trimmed()).hasMatch())
        return std::nullopt;
    ReleaseVersion version{};
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < parts.size(); ++i)
        version[static_cast<std::size_t>(i)] = parts[i].toUInt();
    return version;
}

ReleaseDescription ReadReleaseControlFile(const QByteArray& content, const QByteArray& publicKey) {
    const qsizetype header = signatureHeaderOffset(content);
    if (header < 0)
        throw ControlFileError(ControlFileError::Kind::NotSigned,
                               QStringLiteral("The release control file carries no signature"));
    // The signed part stops just before the header line, so the line break ending the last signed
    // line is part of what is verified.
    const QByteArray signedPart = content.left(header);
    const QByteArray signature =
        signatureFromSection(content.mid(header + qsizetype(qstrlen(SignatureHeader))));
    if (signature.isEmpty())
        throw ControlFileError(ControlFileError::Kind::NotSigned,
                               QStringLiteral("The release control file carries no readable signature"));
    if (!VerifyReleaseSignature(signedPart, signature, publicKey))
        throw ControlFileError(ControlFileError::Kind::BadSignature,
                               QStringLiteral("The signature of the release control file does not match the "
                                              "maker's key"));

    // Multi-key mode so that a file named twice is seen, not silently merged.
    CSimpleIniA ini(false, true);
    if (ini.LoadData(signedPart.constData(), static_cast<std::size_t>(signedPart.size())) < 0)
        malformed(QStringLiteral("it cannot be read"));

    ReleaseDescription release;
    release.Application = QString::fromUtf8(ini.GetValue(ReleaseSection, "APPLICATION", "")).trimmed();
    release.Version = QString::fromUtf8(ini.GetValue(ReleaseSection, "VERSION", "")).trimmed();
    release.Date = QString::fromUtf8(ini.GetValue(ReleaseSection, "DATE", "")).trimmed();
    if (release.Application.isEmpty())
        malformed(QStringLiteral("it names no application"));
    if (!ParseReleaseVersion(release.Version))
        malformed(QStringLiteral("the version \"%1\" is not a version number").arg(release.Version));
    if (!QDate::fromString(release.Date, QStringLiteral("dd/MM/yyyy")).isValid())
        malformed(QStringLiteral("the date \"%1\" is not a dd/mm/yyyy date").arg(release.Date));

    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys(FilesSection, keys);
    // GetAllKeys returns the keys in no useful order; sorting by load order keeps the files in the
    // order the control file lists them.
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    for (const CSimpleIniA::Entry& key : keys) {
        const QString name = QString::fromUtf8(key.pItem);
        // Names are compared without case, as the installation folder of a
        // Windows machine does.
        CSimpleIniA::TNamesDepend values;
        ini.GetAllValues(FilesSection, key.pItem, values);
        if (values.size() != 1)
            malformed(QStringLiteral("the file \"%1\" is listed twice").arg(name));
        release.Files.push_back(
            readFileLine(name, QString::fromUtf8(ini.GetValue(FilesSection, key.pItem, ""))));
    }
    if (release.Files.empty())
        malformed(QStringLiteral("it lists no file"));
    return release;
}
