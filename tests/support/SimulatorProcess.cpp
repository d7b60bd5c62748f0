/*
 * Runs the built simulator as a QProcess for one test, reads its first output line as the
 * endpoint, collects later report lines within time limits, and kills the process at destruction
 * if it is still running. nextLine is the only reader of the output. It waits until a whole line
 * is buffered, the deadline passes or the process stops. The constructor and reportLines both read
 * through it, so they follow the same timeout rules.
 */
#include "SimulatorProcess.h"

using namespace std::chrono_literals;

QString simulatorProgram() {
    return QStringLiteral(VANTREL_OUTPUT_DIR "/instrument-sim");
}

SimulatorProcess::SimulatorProcess(const QStringList& arguments) {
    process_.setProgram(simulatorProgram());
    // The caller's list is copied into a new QStringList before --exit-with-parent is appended, so
    // the caller's arguments stay unchanged.
    process_.setArguments(QStringList(arguments) << QStringLiteral("--exit-with-parent"));
    process_.start();
    // If the program has not started within 10 s, endpoint_ stays empty, and endpoint() then
    // reports a failed start.
    if (process_.waitForStarted(10000))
        endpoint_ = nextLine(10s);
}

SimulatorProcess::~SimulatorProcess() {
    if (process_.state() != QProcess::NotRunning) {
        // Kill is followed by a wait of up to 5 s so that the exit is collected before the
        // QProcess is destroyed.
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString SimulatorProcess::nextLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!process_.canReadLine()) {
        // The remaining time is worked out again on each pass, so several partial chunks share one
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || process_.state() == QProcess::NotRunning ||
            !process_.waitForReadyRead(static_cast<int>(left.count())))
            break;
    }
    // Text that has no newline yet is left in the buffer, and the call returns an empty string.
    if (!process_.canReadLine())
        return {};
    return QString::fromUtf8(process_.readLine()).trimmed();
}

QStringList SimulatorProcess::reportLines(std::chrono::milliseconds wait) {
    QStringList lines;
    process_.waitForReadyRead(static_cast<int>(wait.count()));
    // The first read uses 0 ms because the wait above has already let data arrive. Each later line
    // gets 50 ms. The first empty result ends the list.
    for (QString line = nextLine(0ms); !line.isEmpty(); line = nextLine(50ms))
        lines.append(line);
    return lines;
}

QString SimulatorProcess::errors() {
    return QString::fromUtf8(process_.readAllStandardError());
}
