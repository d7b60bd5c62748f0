/*
 * Both public calls share one GET that runs a local event loop until the reply finishes and hands
 * each arriving piece to a sink: DownloadBytes appends to memory, DownloadToFile writes to an open
 * file. The limit is checked against the announced Content-Length and against the running total,
 * and the first failure aborts the reply and is raised afterwards as a DownloadError with its
 * flags.
 */
#include "ReleaseDownload.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Runs one GET, handing each piece of the body to `sink` (false from the sink
// stops the transfer with its error).
void get(const QUrl& address, const DownloadOptions& options,
         const std::function<bool(const QByteArray&)>& sink) {
    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, options.Agent);
    request.setTransferTimeout(options.TimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    QNetworkReply* reply = manager.get(request);
    QString failure;
    bool tooLarge = false;
    bool notStored = false;
    qint64 received = 0;
    // Only the first reason is kept: abort() makes the reply finish with an error of its own,
    // which must not replace the real cause.
    auto stop = [&](const QString& why) {
        if (failure.isEmpty())
            failure = why;
        reply->abort();
    };
    // Also called once after the loop to take data left unread when the loop was skipped or quit;
    // after a stop it does nothing.
    auto takeData = [&] {
        if (!failure.isEmpty())
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Example: with MaxBytes 1000, a Content-Length of 5000 stops the transfer before any byte
        // is read, while a server that sends no length is stopped once the running total passes
        // 1000.
        if (length.isValid() && length.toLongLong() > options.MaxBytes) {
            tooLarge = true;
            stop(QStringLiteral("%1 announces more data than expected").arg(address.toString()));
            return;
        }
        const QByteArray piece = reply->readAll();
        received += piece.size();
        if (received > options.MaxBytes) {
            tooLarge = true;
            stop(QStringLiteral("%1 sends more data than expected").arg(address.toString()));
            return;
        }
        if (!sink(piece)) {
            notStored = true;
            stop(QStringLiteral("the data of %1 cannot be stored").arg(address.toString()));
            return;
        }
        if (options.Progress)
            options.Progress(received);
    };

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, takeData);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit finished again, so the loop, which only that
    // signal quits, is skipped.
    if (!reply->isFinished())
        loop.exec();
    takeData();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (failure.isEmpty() && reply->error() != QNetworkReply::NoError)
        failure = QStringLiteral("%1: %2").arg(address.toString(), reply->errorString());
    // A transfer that completed but carries a non-2xx status, or no status at all (0), still
    // fails.
    if (failure.isEmpty() && (status < 200 || status > 299))
        failure = QStringLiteral("%1: HTTP status %2").arg(address.toString()).arg(status);
    if (!failure.isEmpty())
        throw DownloadError(failure, tooLarge, notStored);
}

} // namespace

QByteArray DownloadBytes(const QUrl& address, const DownloadOptions& options) {
    QByteArray body;
    get(address, options, [&](const QByteArray& piece) {
        body += piece;
        return true;
    });
    return body;
}

void DownloadToFile(const QUrl& address, const QString& path, const DownloadOptions& options) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DownloadError(QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()), false,
                            true);
    get(address, options, [&](const QByteArray& piece) { return file.write(piece) == piece.size(); });
    // Flushing catches write errors still held in the buffer after the last piece.
    if (!file.flush())
        throw DownloadError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()), false, true);
}
