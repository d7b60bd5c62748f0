#include "RunningProcesses.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <tlhelp32.h>

#include <filesystem>
#include <string>

namespace RunningProcesses {

namespace {

// Ends the process with exit code 0 (no request exists that a program
// without a window would see).
bool terminate(ProcessId process) {
    HANDLE handle = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(process));
    if (!handle)
        return GetLastError() == ERROR_INVALID_PARAMETER; // no such process any more
    // A process that is already ending refuses termination with "access denied".
    const bool ended = TerminateProcess(handle, 0) || (GetLastError() == ERROR_ACCESS_DENIED && hasEnded(process));
    CloseHandle(handle);
    return ended;
}

} // namespace

std::vector<ProcessId> findByExecutableName(std::string_view executableName) {
    std::vector<ProcessId> found;
    if (executableName.empty())
        return found;
    const std::wstring wanted =
        std::filesystem::path(std::u8string(executableName.begin(), executableName.end())).wstring();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    const DWORD self = GetCurrentProcessId();
    // The first entry is the system's idle process.
    if (Process32FirstW(snapshot, &entry)) {
        while (Process32NextW(snapshot, &entry)) {
            if (entry.th32ProcessID != self && wanted == entry.szExeFile)
                found.push_back(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return found;
}

bool requestEnd(ProcessId process) {
    return terminate(process);
}

bool forceEnd(ProcessId process) {
    return terminate(process);
}

bool hasEnded(ProcessId process) {
    HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process));
    if (!handle)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    CloseHandle(handle);
    return ended;
}

} // namespace RunningProcesses
