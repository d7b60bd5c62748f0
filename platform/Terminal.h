// The command-line programs' terminal: whether output goes to one (to redraw
// in place or draw a progress bar), escape sequences for redrawing, and
// Ctrl+C taken as a request to stop a command that runs until stopped
// (vantrel-cli monitor) rather than as the end of the process.
#pragma once

#include <chrono>

namespace Terminal {

enum class Stream { Output, Error };

// Whether the stream goes to an interactive terminal (a console on Windows).
bool isTerminal(Stream stream);

// Makes the terminal act on escape sequences such as "\x1b[H\x1b[2J"
// (cursor home, erase): Windows consoles do only when asked. False when the
// stream is no terminal or refuses.
bool enableEscapeSequences(Stream stream);

// From now on Ctrl+C (and a request to end the process: SIGTERM, closing the
// console window) only records a stop request. Without it they end the
// process the default way.
void catchStopRequests();

// Records a stop request as Ctrl+C does, from any thread.
void requestStop();
bool stopRequested();
// Forgets a recorded request (tests run several commands in one process).
void clearStopRequest();

// Waits until deadline or a stop request, whichever comes first. False when
// a stop was requested (before the call or during the wait).
bool waitUntil(std::chrono::steady_clock::time_point deadline);

} // namespace Terminal
