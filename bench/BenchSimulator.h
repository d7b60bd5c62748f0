// The built instrument-sim run as a child process of a benchmark: started
// with the given arguments (and --exit-with-parent, so that it never outlives
// a benchmark that crashes), its first line (where to connect) read at once,
// stopped when the object goes away.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class BenchSimulator {
public:
    explicit BenchSimulator(const QStringList& arguments);
    ~BenchSimulator();
    BenchSimulator(const BenchSimulator&) = delete;
    BenchSimulator& operator=(const BenchSimulator&) = delete;

    // "HOST:PORT" or the pseudo-terminal's path; empty when the program did
    // not start (errors() tells why).
    const QString& endpoint() const { return endpoint_; }
    QString host() const { return endpoint_.section(QLatin1Char(':'), 0, 0); }
    int port() const { return endpoint_.section(QLatin1Char(':'), -1).toInt(); }
    QString errors();
    // Whether it started; if not, says why on stderr.
    bool started();

private:
    QProcess process_;
    QString endpoint_;
};

// The simulator program of this build and the KM-800 description that both
// the simulator and the benchmark use.
QString simulatorProgram();
QString benchmarkDescriptionFile();
