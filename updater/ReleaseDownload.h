// HTTP downloads of the control file and the release files. Each call waits
// for its answer while the thread's events keep running (the window stays
// alive) and refuses more data than the caller allows.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <stdexcept>

class DownloadError : public std::runtime_error {
public:
    explicit DownloadError(const QString& message, bool tooLarge = false, bool notStored = false)
        : std::runtime_error(message.toStdString()), tooLarge_(tooLarge), notStored_(notStored) {}
    // The server offered more data than allowed.
    bool tooLarge() const { return tooLarge_; }
    // The transfer went well but the data could not be written here.
    bool notStored() const { return notStored_; }

private:
    bool tooLarge_;
    bool notStored_;
};

struct DownloadOptions {
    // Sent as the User-Agent header.
    QString Agent;
    // Without any data moving for this long the transfer is abandoned.
    int TimeoutMs = 30000;
    // More data than this fails the download.
    qint64 MaxBytes = 0;
    // Bytes received so far.
    std::function<void(qint64)> Progress;
};

// The whole body of a successful (2xx) answer. Raises DownloadError.
QByteArray DownloadBytes(const QUrl& address, const DownloadOptions& options);

// Writes the body into `path` (created or truncated). Raises DownloadError;
// the file may then hold part of the body.
void DownloadToFile(const QUrl& address, const QString& path, const DownloadOptions& options);
