/*
 * Finds and ends processes through /proc and signals. findByExecutableName scans the all-digit
 * folders of /proc. It keeps those whose real user, from the Uid line of status, matches the
 * caller's and whose exe link ends in the wanted file name. Both end requests go through
 * signalProcess, where ESRCH, meaning no such process, counts as success. hasEnded first probes
 * with signal 0, then reads the state letter in /proc/<pid>/stat so that a zombie counts as ended.
 */
#include "RunningProcesses.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace RunningProcesses {

namespace {

const fs::path ProcFolder = "/proc";

// The real user of a process, from /proc/<pid>/status; -1 when unknown.
long long processUser(const fs::path& folder) {
    std::ifstream status(folder / "status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Uid:", 0) != 0)
            continue;
        std::istringstream fields(line.substr(4));
        long long user = -1;
        // The first number after "Uid:" is the real user id; the ids after it are ignored.
        return fields >> user ? user : -1;
    }
    return -1;
}

// The executable's file name, without the mark of a replaced or removed file.
std::string executableFileName(const fs::path& folder) {
    std::error_code error;
    std::string executable = fs::read_symlink(folder / "exe", error).string();
    // An unreadable link, such as a kernel thread's, gives an empty name, which never matches
    // because an empty wanted name is refused.
    if (error)
        return {};
    const std::string deleted = " (deleted)";
    // The kernel appends " (deleted)" to a replaced executable, so "/opt/app/tool (deleted)" still
    // yields "tool".
    if (executable.size() > deleted.size() &&
        executable.compare(executable.size() - deleted.size(), deleted.size(), deleted) == 0)
        executable.resize(executable.size() - deleted.size());
    return fs::path(executable).filename().string();
}

bool signalProcess(ProcessId process, int signalNumber) {
    // Any other error, such as EPERM, gives false.
    return ::kill(static_cast<pid_t>(process), signalNumber) == 0 || errno == ESRCH;
}

} // namespace

std::vector<ProcessId> findByExecutableName(std::string_view executableName) {
    std::vector<ProcessId> found;
    if (executableName.empty())
        return found;
    const ProcessId self = ::getpid();
    const long long user = ::getuid();
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(ProcFolder, error)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names are process folders; "self" and the like are skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const ProcessId process = std::stoll(name);
        // A process that vanished meanwhile gives -1, which matches no user.
        if (process == self || processUser(entry.path()) != user)
            continue;
        if (executableFileName(entry.path()) == executableName)
            found.push_back(process);
    }
    return found;
}

bool requestEnd(ProcessId process) {
    return signalProcess(process, SIGTERM);
}

bool forceEnd(ProcessId process) {
    return signalProcess(process, SIGKILL);
}

bool hasEnded(ProcessId process) {
    // EPERM is not ESRCH, so a process that exists but may not be signalled goes on to the stat
    // check.
    if (::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH)
        return true;
    std::ifstream statFile(ProcFolder / std::to_string(process) / "stat");
    // The stat file is gone when the process vanished after the probe.
    if (!statFile)
        return true;
    const std::string content((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // "pid (name) S ...": the name may hold spaces and parentheses.
    const std::size_t close = content.rfind(')');
    // "42 (my) app) Z 1" gives 'Z': the letter sits two characters after the last ')'. Z (zombie)
    // and X (dead) count as ended; anything else, including '?', as running.
    const char state = close != std::string::npos && close + 2 < content.size() ? content[close + 2] : '?';
    return state == 'Z' || state == 'X';
}

} // namespace RunningProcesses
