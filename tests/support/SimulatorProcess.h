// The built instrument-sim run as a child process for one test: started with
// the given arguments, its first line (where to connect) read at once, its
// report lines ("write ADDR=VALUE", "access-code N") read on demand, killed at
// the end.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>

class SimulatorProcess {
public:
    explicit SimulatorProcess(const QStringList& arguments);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // The first line: "HOST:PORT" or the pseudo-terminal's path; empty when
    // the program did not start.
    const QString& endpoint() const { return endpoint_; }
    QString host() const { return endpoint_.section(QLatin1Char(':'), 0, 0); }
    int port() const { return endpoint_.section(QLatin1Char(':'), -1).toInt(); }

    // The report lines that arrived within the wait (all lines so far when
    // the wait is 0).
    QStringList reportLines(std::chrono::milliseconds wait = std::chrono::milliseconds(200));
    QString errors();

private:
    QString nextLine(std::chrono::milliseconds timeout);

    QProcess process_;
    QString endpoint_;
};

// The path of the built simulator.
QString simulatorProgram();
