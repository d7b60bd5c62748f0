/*
 * Runs the built instrument-sim as a child process and reads the first line it prints, which names
 * where to connect. The constructor waits at most 10 s for the start and 10 s for that line, and
 * leaves the endpoint empty on failure. The destructor stops a process that is still running.
 */
#include "BenchSimulator.h"

#include <QElapsedTimer>

#include <cstdio>

QString simulatorProgram() {
    return QStringLiteral(VANTREL_OUTPUT_DIR "/instrument-sim");
}

QString benchmarkDescriptionFile() {
    return QStringLiteral(VANTREL_DATA_SOURCE_DIR "/descriptors/km800_101.kdd");
}

BenchSimulator::BenchSimulator(const QStringList& arguments) {
    process_.setProgram(simulatorProgram());
    process_.setArguments(QStringList(arguments) << QStringLiteral("--exit-with-parent"));
    // Its notes on stderr are kept for errors(); its reports are not read.
    process_.start();
    // If the process has not started, the constructor returns here and the endpoint stays empty.
    if (!process_.waitForStarted(10000))
        return;
    QElapsedTimer waited;
    waited.start();
    // Each wait gets only the rest of the 10 s budget; for example, after 3 s it waits at most 7 s
    // more. The loop also ends if the process exits.
    while (!process_.canReadLine() && process_.state() == QProcess::Running && waited.elapsed() < 10000)
        process_.waitForReadyRead(static_cast<int>(10000 - waited.elapsed()));
    if (process_.canReadLine())
        endpoint_ = QString::fromUtf8(process_.readLine()).trimmed();
}

BenchSimulator::~BenchSimulator() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        // A process that ignores terminate is killed after 5 s.
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

// This drains standard error, so a second call returns only newer text. started() calls it when it
// fails.
QString BenchSimulator::errors() {
    return QString::fromUtf8(process_.readAllStandardError());
}

bool BenchSimulator::started() {
    if (!endpoint_.isEmpty())
        return true;
    std::fprintf(stderr, "instrument-sim did not start (%s): %s\n", qPrintable(simulatorProgram()),
                 qPrintable(errors()));
    return false;
}
