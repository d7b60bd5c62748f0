// A real HTTP server on loopback for the updater tests: Python's http.server
// serving a temporary folder, started on a free port and ended with the
// object.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class ReleaseServer {
public:
    ReleaseServer();
    ~ReleaseServer();
    ReleaseServer(const ReleaseServer&) = delete;
    ReleaseServer& operator=(const ReleaseServer&) = delete;

    // False when the server did not come up (the reason is in error()).
    bool running() const { return port_ > 0; }
    QString error() const { return error_; }
    // The served folder.
    QString root() const { return root_.path(); }
    // "http://127.0.0.1:<port>/".
    QString baseAddress() const;
    // Nothing answers at the address any more.
    void stop();

private:
    QTemporaryDir root_;
    QProcess process_;
    int port_ = 0;
    QString error_;
};

// A loopback address on which nothing listens.
QString UnreachableBaseAddress();
