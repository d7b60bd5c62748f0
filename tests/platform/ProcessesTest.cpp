// Other running programs, found by their executable's file name and ended,
// and this process's peak memory, on every system the programs are built for
// (Linux here, Windows under Wine). The programs found are copies of
// IdleProgram.cpp under names of their own.
#include "ProcessMemory.h"
#include "RunningProcesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using RunningProcesses::ProcessId;

#ifdef _WIN32
// Added to the copied program names, because Windows executables carry .exe and the search
// compares whole file names.
const std::string ExecutableSuffix = ".exe";
#else
const std::string ExecutableSuffix;
#endif

// Whether the condition comes true within a generous time.
bool eventually(const std::function<bool()>& condition) {
    // Polls every 20 ms for up to 30 s. The condition is checked again after each sleep, so it can
    // still pass slightly after the deadline.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A started program, killed and collected at the end of the test whatever
// happened to it.
class StartedProgram {
public:
    // If the start fails, id_ stays -1. The test's checks catch this, and the destructor skips it.
    explicit StartedProgram(const fs::path& program) {
#ifdef _WIN32
        std::wstring commandLine = L"\"" + program.wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &process_)) {
            // Only the process handle is kept, for ending and waiting in the destructor; the
            // thread handle is closed at once.
            CloseHandle(process_.hThread);
            id_ = process_.dwProcessId;
        }
#else
        const std::string path = program.string();
        char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
        pid_t child = -1;
        // posix_spawn does not search PATH, so program must name the file by its path. The child
        // gets this process's environment.
        if (::posix_spawn(&child, path.c_str(), nullptr, nullptr, arguments, environ) == 0)
            id_ = child;
#endif
    }

    // Kills the process even if it has already ended, then waits for it. This way no copy keeps
    // running, and on POSIX none is left uncollected.
    ~StartedProgram() {
        if (id_ < 0)
            return;
#ifdef _WIN32
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 10000);
        CloseHandle(process_.hProcess);
#else
        ::kill(static_cast<pid_t>(id_), SIGKILL);
        ::waitpid(static_cast<pid_t>(id_), nullptr, 0);
#endif
    }

    // Copying is deleted because two copies would each kill and wait on the same process.
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    ProcessId id() const { return id_; }

private:
    ProcessId id_ = -1;
#ifdef _WIN32
    PROCESS_INFORMATION process_{};
#endif
};

TEST(RunningProcesses, AreFoundByTheirExactFileNameAndEnded) {
#ifdef _WIN32
    const std::string self = std::to_string(GetCurrentProcessId());
#else
    const std::string self = std::to_string(::getpid());
#endif
    const fs::path folder = fs::temp_directory_path() / "vantrel-platform-tests" / ("processes-" + self);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string name = "VantrelIdle" + self + ExecutableSuffix;
    // This name extends the target's name by one letter, so the search has to compare whole names
    // to return only the target.
    const std::string similar = "VantrelIdle" + self + "x" + ExecutableSuffix;
    fs::copy_file(VANTREL_IDLE_PROGRAM, folder / name);
    fs::copy_file(VANTREL_IDLE_PROGRAM, folder / similar);

    StartedProgram target(folder / name);
    StartedProgram other(folder / similar);
    ASSERT_GE(target.id(), 0);
    ASSERT_GE(other.id(), 0);

    std::vector<ProcessId> found;
    // A process that has just started may not be listed yet, so the search is repeated until it
    // finds something.
    EXPECT_TRUE(eventually([&] {
        found = RunningProcesses::findByExecutableName(name);
        return !found.empty();
    }));
    EXPECT_EQ(found, std::vector<ProcessId>{target.id()});
    std::string lowerCase = name;
    std::transform(lowerCase.begin(), lowerCase.end(), lowerCase.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_TRUE(RunningProcesses::findByExecutableName(lowerCase).empty()) << "the case counts";
    EXPECT_TRUE(RunningProcesses::findByExecutableName("").empty());

    // Ended but not yet collected by this test counts as ended.
    EXPECT_FALSE(RunningProcesses::hasEnded(target.id()));
    // requestEnd returns true once the request is made; the process then ends on its own, which
    // eventually waits for.
    EXPECT_TRUE(RunningProcesses::requestEnd(target.id()));
    EXPECT_TRUE(eventually([&] { return RunningProcesses::hasEnded(target.id()); }));
    // Once the process has ended, it is no longer found by name, although the destructor has not
    // yet collected it.
    EXPECT_TRUE(RunningProcesses::findByExecutableName(name).empty());
    EXPECT_TRUE(RunningProcesses::forceEnd(target.id())) << "an ended process counts as ended";
    EXPECT_TRUE(RunningProcesses::requestEnd(target.id())) << "an ended process counts as ended";

    EXPECT_FALSE(RunningProcesses::hasEnded(other.id())) << "only the one asked ends";
    EXPECT_TRUE(RunningProcesses::forceEnd(other.id()));
    EXPECT_TRUE(eventually([&] { return RunningProcesses::hasEnded(other.id()); }));
}

TEST(ProcessMemory, ThePeakCoversMemoryTouchedOnce) {
    constexpr std::size_t size = 64 * 1024 * 1024;
    const std::uint64_t before = ProcessMemory::peakResidentBytes();
    {
        auto block = std::make_unique<unsigned char[]>(size);
        std::memset(block.get(), 0xA5, size);
        // Read back, so that the writes are not left out.
        unsigned sum = 0;
        for (std::size_t at = 0; at < size; at += 4096)
            sum += block[at];
        // 16384 pages of 0xA5 add up to 2703360, well within the range of unsigned. One byte is
        // read from each 4096-byte page.
        ASSERT_EQ(sum, 0xA5u * (size / 4096));
    }
    // Measured after the block is freed. The peak does not go down, so it must still cover the 64
    // MiB that were touched.
    const std::uint64_t after = ProcessMemory::peakResidentBytes();
    EXPECT_GE(after, before);
    EXPECT_GE(after, size);
}

} // namespace
