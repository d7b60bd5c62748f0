// The release control file ("<AppName>.INF" on the update server): an INI
// file naming the release and its files, signed by the maker.
//
//   [RELEASE]
//   APPLICATION=Vantrel
//   VERSION=1.2.0.0
//   DATE=25/03/2024
//   [FILES]
//   core.tar.gz=183422,9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08
//   [SIGNATURE]
//   ED25519=<base64 of the 64-byte signature>
//
// The signature covers every byte before the "[SIGNATURE]" line, exactly as
// served; only those bytes are read for the release.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

struct ReleaseFile {
    // A plain file name, also its name on the server.
    QString Name;
    qint64 Size = 0;
    // 32 bytes.
    QByteArray Sha256;
};

struct ReleaseDescription {
    QString Application;
    QString Version;
    // "dd/mm/yyyy".
    QString Date;
    std::vector<ReleaseFile> Files;
};

class ControlFileError : public std::runtime_error {
public:
    enum class Kind { NotSigned, BadSignature, Malformed };
    ControlFileError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString()), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Checks the signature with `publicKey` (32 bytes), then reads the signed
// part. Raises ControlFileError when the file carries no signature, when it
// does not verify, or when the signed part is not a valid release.
ReleaseDescription ReadReleaseControlFile(const QByteArray& content, const QByteArray& publicKey);

// "1", "1.2", "1.2.3" or "1.2.3.4"; missing parts are 0.
using ReleaseVersion = std::array<quint32, 4>;
std::optional<ReleaseVersion> ParseReleaseVersion(const QString& text);
