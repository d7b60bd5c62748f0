// Releases as the maker publishes them, for the tests: a test key pair,
// signed control files, and packages written with libarchive.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

// One key pair per test run.
QString TestPublicKeyBase64();
QByteArray SignWithTestKey(const QByteArray& message);
// A valid key that signed nothing of this run.
QString OtherPublicKeyBase64();

struct PublishedFile {
    QString Name;
    QByteArray Content;
};

struct ReleaseHeader {
    QString Application = QStringLiteral("Vantrel");
    QString Version = QStringLiteral("2.0.0.0");
    QString Date = QStringLiteral("25/03/2024");
};

// The control file's text before its signature, listing each file with its
// size and SHA-256.
QByteArray ControlFileBody(const ReleaseHeader& header, const std::vector<PublishedFile>& files);
// `body` followed by its signature section, signed with the test key.
QByteArray SignedControlFile(const QByteArray& body);

// Writes the files and `controlFile` into <root>/<app>/ as the server holds
// them.
void PublishRelease(const QString& root, const QString& app, const QByteArray& controlFile,
                    const std::vector<PublishedFile>& files);
// A correctly signed release of `files`.
void PublishRelease(const QString& root, const ReleaseHeader& header,
                    const std::vector<PublishedFile>& files);

struct PackageEntry {
    std::string Path;
    QByteArray Content;
    int Mode = 0644;
    // Set for a symbolic link.
    std::string LinkTarget;
};

enum class PackageFormat { Zip, TarGz };
QByteArray MakePackage(PackageFormat format, const std::vector<PackageEntry>& entries);
