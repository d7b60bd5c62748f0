// Deadlines of the serial port's waits, alike on every system.
#pragma once

#include <chrono>

namespace SerialDeadline {

using Clock = std::chrono::steady_clock;

// The moment timeout after from; a time-out too long to represent (Unlimited
// among them) never comes. Negative time-outs count as zero.
inline Clock::time_point after(Clock::time_point from, std::chrono::milliseconds timeout) {
    using std::chrono::milliseconds;
    if (timeout < milliseconds::zero())
        timeout = milliseconds::zero();
    if (timeout >= std::chrono::duration_cast<milliseconds>(Clock::time_point::max() - from))
        return Clock::time_point::max();
    return from + timeout;
}

} // namespace SerialDeadline
