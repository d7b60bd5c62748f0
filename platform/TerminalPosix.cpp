#include "Terminal.h"

#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Terminal {
namespace {

// A stop request wakes waiters through this pipe: writing to a pipe is safe
// in a signal handler, signalling a condition variable is not.
int stopPipe[2] = {-1, -1};
volatile std::sig_atomic_t stopFlag = 0;

bool openStopPipe() {
    static const bool opened = ::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) == 0;
    return opened;
}

void onStopSignal(int) {
    requestStop();
}

} // namespace

bool isTerminal(Stream stream) {
    return ::isatty(stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO) != 0;
}

bool enableEscapeSequences(Stream stream) {
    return isTerminal(stream);
}

void catchStopRequests() {
    if (!openStopPipe())
        return; // the signals then end the program the default way
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM})
        ::sigaction(signal, &action, nullptr);
}

void requestStop() {
    stopFlag = 1;
    if (stopPipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
    }
}

bool stopRequested() {
    return stopFlag != 0;
}

void clearStopRequest() {
    stopFlag = 0;
    char bytes[64];
    if (stopPipe[0] >= 0)
        while (::read(stopPipe[0], bytes, sizeof bytes) > 0) {
        }
}

bool waitUntil(std::chrono::steady_clock::time_point deadline) {
    openStopPipe();
    while (!stopRequested()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd entry{stopPipe[0], POLLIN, 0};
        ::poll(&entry, stopPipe[0] >= 0 ? 1 : 0, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
    }
    return false;
}

} // namespace Terminal
