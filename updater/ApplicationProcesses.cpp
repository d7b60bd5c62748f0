/*
 * Finds, ends and restarts copies of the application through RunningProcesses. TerminateProcesses
 * first asks every process to end and waits up to 5 seconds. It then forces any that remain and
 * waits up to 2 seconds more. Both waits go through waitForEnd, which polls every 20 ms and keeps
 * handling Qt events in the meantime.
 */
#include "ApplicationProcesses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <RunningProcesses.h>

namespace {

// Waits for every process to end, keeping the window alive meanwhile.
bool waitForEnd(const std::vector<qint64>& processes, int milliseconds) {
    // Returns true as soon as a round finds every process ended, so an empty list returns true at
    // once. Returns false once the elapsed time passes the limit. User input is left out of the
    // event handling, so clicks cannot start another action during the wait.
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        bool allEnded = true;
        for (const qint64 process : processes)
            allEnded = allEnded && RunningProcesses::hasEnded(process);
        if (allEnded)
            return true;
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(20);
    }
}

} // namespace

QString ApplicationExecutableName(const QString& appName) {
#ifdef _WIN32
    return appName + QStringLiteral(".exe");
#else
    return appName;
#endif
}

std::vector<qint64> FindApplicationProcesses(const QString& executableName) {
    const std::vector<RunningProcesses::ProcessId> found =
        RunningProcesses::findByExecutableName(executableName.toStdString());
    return {found.begin(), found.end()};
}

bool TerminateProcesses(const std::vector<qint64>& processes) {
    bool asked = true;
    for (const qint64 process : processes)
        asked = RunningProcesses::requestEnd(process) && asked;
    if (waitForEnd(processes, 5000))
        return asked;
    for (const qint64 process : processes)
        if (!RunningProcesses::hasEnded(process))
            RunningProcesses::forceEnd(process);
    // False when any request failed or any process outlived the forced end.
    return waitForEnd(processes, 2000) && asked;
}

bool StartApplication(const QString& program) {
    const QFileInfo file(program);
    if (!file.isFile())
        return false;
    // Starts with no arguments and with the program's own folder as the working directory.
    return QProcess::startDetached(file.absoluteFilePath(), {}, file.absolutePath());
}
