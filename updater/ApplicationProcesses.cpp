#include "ApplicationProcesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <filesystem>

#ifdef _WIN32
#include <windows.h>

#include <tlhelp32.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// The real user of a process, from /proc/<pid>/status; -1 when unknown.
qint64 processUser(const QString& folder) {
    QFile status(folder + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files of /proc announce no size: read them whole, not up to atEnd().
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Uid:")) {
            const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
            bool ok = false;
            const qint64 user = fields.value(0).toLongLong(&ok);
            return ok ? user : -1;
        }
    }
    return -1;
}

// True once the process is gone or only waits for its parent to collect it.
bool hasEnded(qint64 process) {
    if (::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray content = stat.readAll();
    // "pid (name) S ...": the name may hold spaces and parentheses.
    const qsizetype close = content.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < content.size() ? content[close + 2] : '?';
    return state == 'Z' || state == 'X';
}

bool signalProcess(qint64 process, int signalNumber) {
    return ::kill(static_cast<pid_t>(process), signalNumber) == 0 || errno == ESRCH;
}

// Waits for every process to end, keeping the window alive meanwhile.
bool waitForEnd(const std::vector<qint64>& processes, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        bool allEnded = true;
        for (const qint64 process : processes)
            allEnded = allEnded && hasEnded(process);
        if (allEnded)
            return true;
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(20);
    }
}
#endif

} // namespace

QString ApplicationExecutableName(const QString& appName) {
#ifdef _WIN32
    return appName + QStringLiteral(".exe");
#else
    return appName;
#endif
}

#ifdef _WIN32

std::vector<qint64> FindApplicationProcesses(const QString& executableName) {
    std::vector<qint64> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    const DWORD self = GetCurrentProcessId();
    // The first entry is the system's idle process.
    if (Process32FirstW(snapshot, &entry)) {
        while (Process32NextW(snapshot, &entry)) {
            if (entry.th32ProcessID != self && QString::fromWCharArray(entry.szExeFile) == executableName)
                found.push_back(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return found;
}

bool TerminateProcesses(const std::vector<qint64>& processes) {
    bool all = true;
    for (const qint64 process : processes) {
        HANDLE handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(process));
        if (!handle) {
            all = false;
            continue;
        }
        if (!TerminateProcess(handle, 0) || WaitForSingleObject(handle, 5000) != WAIT_OBJECT_0)
            all = false;
        CloseHandle(handle);
    }
    return all;
}

#else

std::vector<qint64> FindApplicationProcesses(const QString& executableName) {
    std::vector<qint64> found;
    const qint64 self = ::getpid();
    const qint64 user = ::getuid();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 process = name.toLongLong(&numeric);
        if (!numeric || process == self)
            continue;
        const QString folder = proc.filePath(name);
        if (processUser(folder) != user)
            continue;
        std::error_code error;
        const std::filesystem::path link =
            std::filesystem::read_symlink((folder + QStringLiteral("/exe")).toStdString(), error);
        if (error)
            continue;
        QString executable = QString::fromStdString(link.string());
        // A running program whose file was replaced or removed.
        executable.remove(QRegularExpression(QStringLiteral(" \\(deleted\\)$")));
        if (!executable.isEmpty() && QFileInfo(executable).fileName() == executableName)
            found.push_back(process);
    }
    return found;
}

bool TerminateProcesses(const std::vector<qint64>& processes) {
    bool signalled = true;
    for (const qint64 process : processes)
        signalled = signalProcess(process, SIGTERM) && signalled;
    if (waitForEnd(processes, 5000))
        return signalled;
    for (const qint64 process : processes)
        if (!hasEnded(process))
            signalProcess(process, SIGKILL);
    return waitForEnd(processes, 2000) && signalled;
}

#endif

bool StartApplication(const QString& program) {
    const QFileInfo file(program);
    if (!file.isFile())
        return false;
    return QProcess::startDetached(file.absoluteFilePath(), {}, file.absolutePath());
}
