#include "ReleaseServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>

ReleaseServer::ReleaseServer() {
    // Debian's interpreter first: another python3 on PATH may start slowly.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(python, {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                            QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("--directory"), root_.path()});
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(python, process_.errorString());
        return;
    }
    // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
    static const QRegularExpression announced(QStringLiteral("port (\\d+)"));
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    // Output is gathered in waits of 200 ms for up to 10 s, since the announcement may arrive in
    // pieces; the loop ends early if the interpreter has exited.
    while (timer.elapsed() < 10000) {
        process_.waitForReadyRead(200);
        output += process_.readAllStandardOutput();
        const QRegularExpressionMatch match = announced.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            port_ = match.captured(1).toInt();
            return;
        }
        if (process_.state() == QProcess::NotRunning)
            break;
    }
    error_ = QStringLiteral("http.server did not announce its port: %1").arg(QString::fromUtf8(output));
}

ReleaseServer::~ReleaseServer() {
    stop();
}

void ReleaseServer::stop() {
    process_.kill();
    process_.waitForFinished(5000);
}

QString ReleaseServer::baseAddress() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(port_);
}

QString UnreachableBaseAddress() {
    // The port the system just handed out is closed again, so nothing listens on it afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}
