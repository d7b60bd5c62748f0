/*
 * Builds the releases that the updater tests serve: an Ed25519 key pair from libsodium, control
 * files, and packages written by libarchive into memory. A control file body lists each file with
 * its byte count and SHA-256, and SignedControlFile appends a signature section over exactly that
 * body. PublishRelease lays the result out as <root>/<app>/<app>.INF plus one file per entry; the
 * overload that takes a header chains ControlFileBody, SignedControlFile and that writer.
 * libsodium is initialised in KeyPair's constructor, so every key or signing call first goes
 * through testKeys() or another KeyPair.
 */
#include "ReleaseMaking.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <array>
#include <stdexcept>

namespace {

// Arrays are sized by libsodium's constants; the constructor initialises the library (a negative
// result means failure) before generating, so a constructed pair is always usable.
struct KeyPair {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> Public{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> Secret{};
    KeyPair() {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium");
        crypto_sign_keypair(Public.data(), Secret.data());
    }
};

// A function-local static: the pair is made on first use, and the same one signs and verifies for
// the whole test run.
const KeyPair& testKeys() {
    static const KeyPair keys;
    return keys;
}

// Base64 output is plain ASCII, so converting it as Latin-1 leaves it unchanged.
QString base64(const unsigned char* data, std::size_t size) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).toBase64());
}

// Throws when the file cannot be opened or fewer bytes than the content were written, so a failed
// publication stops the test at once.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

// libarchive write callback: the client data is the QByteArray given to archive_write_open, and
// returning size tells libarchive that the whole block was taken.
la_ssize_t appendToArray(archive*, void* buffer, const void* data, size_t size) {
    static_cast<QByteArray*>(buffer)->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    return static_cast<la_ssize_t>(size);
}

} // namespace

QString TestPublicKeyBase64() {
    return base64(testKeys().Public.data(), testKeys().Public.size());
}

QString OtherPublicKeyBase64() {
    // A second static pair, separate from testKeys(); its public key is valid, but its secret key
    // never signs anything, so verifying with it fails.
    static const KeyPair other;
    return base64(other.Public.data(), other.Public.size());
}

QByteArray SignWithTestKey(const QByteArray& message) {
    // A detached signature of crypto_sign_BYTES over the message alone; the length out-parameter
    // is null because that size is fixed.
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()), testKeys().Secret.data());
    return signature;
}

QByteArray ControlFileBody(const ReleaseHeader& header, const std::vector<PublishedFile>& files) {
    QByteArray body = "[RELEASE]\n";
    body += "APPLICATION=" + header.Application.toUtf8() + "\n";
    body += "VERSION=" + header.Version.toUtf8() + "\n";
    body += "DATE=" + header.Date.toUtf8() + "\n";
    body += "\n[FILES]\n";
    // Each file adds "name=size,hex": "readme.txt" holding "new read me" gives "readme.txt=11,"
    // followed by the 64 hex digits of its SHA-256.
    for (const PublishedFile& file : files)
        body += file.Name.toUtf8() + "=" + QByteArray::number(file.Content.size()) + "," +
                QCryptographicHash::hash(file.Content, QCryptographicHash::Sha256).toHex() + "\n";
    return body;
}

QByteArray SignedControlFile(const QByteArray& body) {
    // The signature covers exactly body, so any later edit to body, such as a changed VERSION
    // line, no longer verifies.
    return body + "[SIGNATURE]\nED25519=" + SignWithTestKey(body).toBase64() + "\n";
}

void PublishRelease(const QString& root, const QString& app, const QByteArray& controlFile,
                    const std::vector<PublishedFile>& files) {
    QDir folder(root);
    // mkpath creates <root>/<app> if it is absent, and cd then moves into it, where the control
    // file is named <app>.INF.
    folder.mkpath(app);
    folder.cd(app);
    writeFile(folder.filePath(app + QStringLiteral(".INF")), controlFile);
    for (const PublishedFile& file : files)
        writeFile(folder.filePath(file.Name), file.Content);
}

void PublishRelease(const QString& root, const ReleaseHeader& header,
                    const std::vector<PublishedFile>& files) {
    PublishRelease(root, header.Application, SignedControlFile(ControlFileBody(header, files)), files);
}

QByteArray MakePackage(PackageFormat format, const std::vector<PackageEntry>& entries) {
    QByteArray result;
    archive* writer = archive_write_new();
    if (format == PackageFormat::Zip) {
        archive_write_set_format_zip(writer);
    } else {
        // The non-zip format: restricted pax tar, compressed with gzip.
        archive_write_set_format_pax_restricted(writer);
        archive_write_add_filter_gzip(writer);
    }
    // No open or close callbacks are given; every block the writer produces goes through
    // appendToArray into result.
    archive_write_open(writer, &result, nullptr, appendToArray, nullptr);
    for (const PackageEntry& item : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.Path.c_str());
        archive_entry_set_perm(entry, static_cast<__LA_MODE_T>(item.Mode));
        // Every entry gets the same fixed modification time rather than the clock.
        archive_entry_set_mtime(entry, 1700000000, 0);
        // A non-empty LinkTarget makes a symlink entry with no data, and Content is ignored.
        if (!item.LinkTarget.empty()) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.LinkTarget.c_str());
            archive_write_header(writer, entry);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, item.Content.size());
            archive_write_header(writer, entry);
            archive_write_data(writer, item.Content.constData(), static_cast<size_t>(item.Content.size()));
        }
        archive_entry_free(entry);
    }
    // Closing flushes the remaining buffered blocks into result, so result is complete only after
    // this call.
    archive_write_close(writer);
    archive_write_free(writer);
    return result;
}
