// The signals with which the system or the user ends a program: SIGTERM when
// the session ends or the machine shuts down, SIGINT from Ctrl+C, SIGHUP when
// its terminal goes away. They arrive at any moment, where almost nothing may
// be done; this turns them into a descriptor that becomes readable, so that
// the program's event loop ends the program the way closing its window does.
#pragma once

namespace TerminationSignals {

// Installs the handlers (once) and returns the descriptor to watch for
// reading; -1 when they could not be installed. Signals that arrive before
// anyone watches stay pending on it.
int watch();

// The signal that arrived (the last one when several did) and clears the
// descriptor; 0 when none is pending.
int take();

} // namespace TerminationSignals
