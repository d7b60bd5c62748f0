/*
 * Moves the calling thread to SCHED_IDLE on Linux; elsewhere, or when the change is refused,
 * nothing happens.
 */
#include "ThreadPriority.h"

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace ThreadPriority {

void makeCurrentThreadIdle() {
#ifdef __linux__
    const sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
#endif
}

} // namespace ThreadPriority
