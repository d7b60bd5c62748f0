/*
 * Turns console Ctrl+C, Ctrl+Break and close events into a stop request, kept both as an atomic
 * flag for polling and as a manual-reset event for waiting. catchStopRequests creates the event,
 * then installs the handler. The handler's requestStop sets the flag before it signals, so a woken
 * waitUntil finds the flag set. clearStopRequest resets both.
 */
#include "Terminal.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <atomic>

namespace Terminal {
namespace {

std::atomic<bool> stopFlag{false};

// Manual-reset: every waiter sees the request until it is cleared.
HANDLE stopEvent() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

HANDLE streamHandle(Stream stream) {
    return GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        requestStop();
        // Returning TRUE marks the event handled, so for Ctrl+C and Ctrl+Break the default
        // handler, which ends the process, does not run.
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

bool isTerminal(Stream stream) {
    DWORD mode = 0;
    // A redirected or piped stream has no console mode, so GetConsoleMode fails and the result is
    // false.
    return GetConsoleMode(streamHandle(stream), &mode) != 0;
}

bool enableEscapeSequences(Stream stream) {
    const HANDLE handle = streamHandle(stream);
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode))
        return false;
    return SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void catchStopRequests() {
    stopEvent();
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void requestStop() {
    stopFlag = true;
    if (const HANDLE event = stopEvent())
        SetEvent(event);
}

bool stopRequested() {
    return stopFlag;
}

void clearStopRequest() {
    stopFlag = false;
    if (const HANDLE event = stopEvent())
        ResetEvent(event);
}

bool waitUntil(std::chrono::steady_clock::time_point deadline) {
    const HANDLE event = stopEvent();
    while (!stopRequested()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        const DWORD wait = static_cast<DWORD>(std::min<long long>(left.count(), 1 << 30));
        if (event)
            WaitForSingleObject(event, wait);
        else
            Sleep(std::min<DWORD>(wait, 50));
    }
    return false;
}

} // namespace Terminal
