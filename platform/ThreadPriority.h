// Running a helper thread only when nothing else wants the processor, so
// that work such as progress reports never takes time from the work itself.
#pragma once

namespace ThreadPriority {

// Lowers the calling thread to the system's idle class (best effort).
void makeCurrentThreadIdle();

} // namespace ThreadPriority
