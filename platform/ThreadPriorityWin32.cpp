/*
 * Lowers the calling thread to idle priority; a refused call is ignored.
 */
#include "ThreadPriority.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace ThreadPriority {

void makeCurrentThreadIdle() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
}

} // namespace ThreadPriority
