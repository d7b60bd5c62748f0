#include "ReflashClock.h"

#include <chrono>
#include <thread>

namespace reflash {

std::uint64_t SystemClock::NowMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SystemClock::SleepMs(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SystemClock::PumpMessages() {
    if (pump_)
        pump_();
}

SystemClock& DefaultClock() {
    static SystemClock clock;
    return clock;
}

} // namespace reflash
