// Other running programs, found by their executable's file name and ended:
// what an updater needs before it replaces a program's files. How long to
// wait for an ending, and what to do meanwhile, is the caller's choice.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace RunningProcesses {

using ProcessId = std::int64_t;

// Processes whose executable's file name (UTF-8) equals executableName
// exactly, case included; never the calling process. On POSIX systems only
// the processes of the caller's real user, as /proc shows them (nothing where
// there is no /proc).
std::vector<ProcessId> findByExecutableName(std::string_view executableName);

// Asks the process to end: SIGTERM, which a program may handle to end
// tidily. Windows has no such request for a program without a window, so
// there the process is ended at once with exit code 0. True when the request
// went out or the process is already gone.
bool requestEnd(ProcessId process);

// Ends the process without asking (SIGKILL; TerminateProcess with exit
// code 0). True when done or the process is already gone.
bool forceEnd(ProcessId process);

// Whether the process is gone, or has ended and only waits for its parent to
// collect its exit status.
bool hasEnded(ProcessId process);

} // namespace RunningProcesses
