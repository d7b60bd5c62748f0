// The small platform services, through their portable interfaces, on every
// system the programs are built for (Linux here, Windows under Wine): the
// per-user data folder on Windows, whole-file reads of regular files only, page blocks,
// stop requests of the command-line programs, the executable's folder, and
// text in the system's code page.
#include "DataPaths.h"
#include "PageBlocks.h"
#include "RegularFile.h"
#include "SystemText.h"
#include "Terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <csignal>
#include <sys/stat.h>
#endif

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each call empties this folder under the shared vantrel-platform-tests directory, so leftovers
// from an earlier run cannot change results. The name keeps one test's files apart from another's.
fs::path freshFolder(const char* name) {
    const fs::path folder = fs::temp_directory_path() / "vantrel-platform-tests" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}


#ifdef _WIN32
// (The POSIX folder: DataPathsTest.cpp.)
TEST(LocalApplicationData, IsTheShellsKnownFolderThatTheEnvironmentNames) {
    const char* local = std::getenv("LOCALAPPDATA");
    ASSERT_NE(local, nullptr);
    // The folder reported must match LOCALAPPDATA exactly and must exist.
    EXPECT_EQ(DataPaths::localApplicationDataFolder(), fs::path(local));
    EXPECT_TRUE(fs::is_directory(DataPaths::localApplicationDataFolder()));
}
#endif

TEST(RegularFile, ReadsAWholeRegularFileAndRefusesEverythingElse) {
    const fs::path folder = freshFolder("regular-file");
    const fs::path file = folder / "description.kdd";
    const std::string content = std::string("<Device version=\"6\">") + std::string(5000, 'x') + "</Device>";
    // The file is 20 + 5000 + 9 = 5029 bytes. It is written in binary, so no line-ending
    // translation changes its size.
    std::ofstream(file, std::ios::binary) << content;

    // The buffer starts with other bytes, so the comparison below shows that a read replaces the
    // buffer's content instead of appending to it.
    std::vector<char> buffer{'o', 'l', 'd'};
    ASSERT_EQ(RegularFile::readWhole(file, buffer, 1 << 20), RegularFile::ReadResult::Complete);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), content);

    // The limit is inclusive: with 5028 the file is TooLarge, and with exactly 5029 it reads
    // Complete.
    EXPECT_EQ(RegularFile::readWhole(file, buffer, content.size() - 1), RegularFile::ReadResult::TooLarge);
    EXPECT_EQ(RegularFile::readWhole(file, buffer, content.size()), RegularFile::ReadResult::Complete);
    // A folder and a missing path both give Unreadable rather than an empty Complete read.
    EXPECT_EQ(RegularFile::readWhole(folder, buffer, 1 << 20), RegularFile::ReadResult::Unreadable);
    EXPECT_EQ(RegularFile::readWhole(folder / "missing.kdd", buffer, 1 << 20), RegularFile::ReadResult::Unreadable);

    const fs::path empty = folder / "empty.kdd";
    // Opening the stream creates the file with nothing in it.
    std::ofstream(empty, std::ios::binary).flush();
    ASSERT_EQ(RegularFile::readWhole(empty, buffer, 1 << 20), RegularFile::ReadResult::Complete);
    // An empty file reads Complete and leaves the buffer empty, although it held the 5029 bytes
    // read before.
    EXPECT_TRUE(buffer.empty());

    // A device or FIFO could block the reader for ever.
#ifdef _WIN32
    EXPECT_EQ(RegularFile::readWhole("NUL", buffer, 1 << 20), RegularFile::ReadResult::Unreadable);
#else
    const fs::path fifo = folder / "fifo.kdd";
    // The FIFO has no writer, so reading it could wait. readWhole has to turn it down as not being
    // a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(RegularFile::readWhole(fifo, buffer, 1 << 20), RegularFile::ReadResult::Unreadable);
#endif
}

TEST(PageBlocks, AreZeroFilledWritableAndReturned) {
    constexpr std::size_t size = 1024 * 1024;
    // Three rounds allocate and release the same size in turn. A block handed out after the
    // previous one was filled with 0xA5 must still read zero at its first, middle and last byte.
    for (int round = 0; round < 3; ++round) {
        auto* block = static_cast<unsigned char*>(PageBlocks::allocate(size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[size / 2], 0);
        EXPECT_EQ(block[size - 1], 0);
        std::memset(block, 0xA5, size);
        EXPECT_EQ(block[size - 1], 0xA5);
        // release is given the same size that allocate was given.
        PageBlocks::release(block, size);
    }
}

TEST(Terminal, AStopRequestEndsAWaitAndStaysUntilCleared) {
    // The stop request stays set across waits and across tests, so it is cleared first.
    Terminal::clearStopRequest();
    const auto start = std::chrono::steady_clock::now();
    // waitUntil returns true when the deadline passes and false when a stop is requested. Here
    // only the deadline can end it, after at least 30 ms.
    EXPECT_TRUE(Terminal::waitUntil(start + 30ms)) << "the deadline came first";
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);

    std::thread requester([] {
        std::this_thread::sleep_for(50ms);
        Terminal::requestStop();
    });
    // The other thread asks for a stop after about 50 ms. The wait must end then, well before its
    // 60 s deadline, which the 30 s bound below checks.
    EXPECT_FALSE(Terminal::waitUntil(std::chrono::steady_clock::now() + 60s));
    requester.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_TRUE(Terminal::stopRequested());
    EXPECT_FALSE(Terminal::waitUntil(std::chrono::steady_clock::now() + 60s)) << "requested before the wait";

    Terminal::clearStopRequest();
    EXPECT_FALSE(Terminal::stopRequested());
    // Once the request is cleared, waits run to their deadline again.
    EXPECT_TRUE(Terminal::waitUntil(std::chrono::steady_clock::now() + 10ms));
}

#ifndef _WIN32
TEST(Terminal, CaughtInterruptAndTerminateSignalsOnlyRequestAStop) {
    Terminal::clearStopRequest();
    // After catchStopRequests, SIGINT and SIGTERM set the stop request instead of ending the
    // process. raise runs the handler before it returns, so the flag can be checked at once.
    Terminal::catchStopRequests();
    for (const int signal : {SIGINT, SIGTERM}) {
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(Terminal::stopRequested()) << signal;
        EXPECT_FALSE(Terminal::waitUntil(std::chrono::steady_clock::now() + 60s));
        Terminal::clearStopRequest();
    }
    // The default actions are put back so that later tests and the runner do not keep these
    // handlers.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}
#endif

TEST(Terminal, ARedirectedStreamIsNoTerminal) {
    // The test runner collects the output through a pipe or file.
    if (Terminal::isTerminal(Terminal::Stream::Output))
        GTEST_SKIP() << "run on a terminal";
    // On a redirected stream, escape sequences cannot be turned on, and enableEscapeSequences
    // reports false.
    EXPECT_FALSE(Terminal::enableEscapeSequences(Terminal::Stream::Output));
}

TEST(DataPaths, TheExecutablesFolderHoldsThisProgram) {
    const fs::path folder = DataPaths::executableDirectory();
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    bool found = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        found = found || entry.path().filename().string().rfind("platform_tests", 0) == 0;
    EXPECT_TRUE(found) << folder;
}

TEST(SystemText, IsTheSystemsEightBitCodePage) {
    // Plain ASCII passes through unchanged on every system.
    EXPECT_EQ(SystemText::fromUtf8("KW-512 (COM7)"), "KW-512 (COM7)");
    const std::string medicao = "Medi\xC3\xA7\xC3\xA3o";
#ifdef _WIN32
    // The expected bytes hold only for code page 1252, so any other code page skips the rest of
    // the test.
    if (GetACP() != 1252)
        GTEST_SKIP() << "code page " << GetACP();
    EXPECT_EQ(SystemText::fromUtf8(medicao), "Medi\xE7\xE3o");
    EXPECT_EQ(SystemText::fromUtf8("\xE2\x82\xAC \xE6\xB8\xAC"), "\x80 ?") << "the euro sign, and a character cp1252 lacks";
#else
    // On POSIX the UTF-8 input is expected back unchanged.
    EXPECT_EQ(SystemText::fromUtf8(medicao), medicao);
#endif
}

} // namespace
