/*
 * Implements the real clock and the scaled clock, and reads the time scale from the environment.
 * ScaledClock builds on DefaultClock. It measures real time from an origin taken at construction
 * or in SetScale, multiplies that by the scale, and divides its sleeps by the scale, so reads and
 * waits stay consistent with each other.
 */
#include "ReflashClock.h"

#include <chrono>
#include <cstdlib>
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

ScaledClock::ScaledClock(double scale)
    : scale_(scale >= 1.0 ? scale : 1.0), originMs_(DefaultClock().NowMs()) {}

void ScaledClock::SetScale(double scale) {
    scale_ = scale >= 1.0 ? scale : 1.0;
    originMs_ = DefaultClock().NowMs();
}

std::uint64_t ScaledClock::NowMs() {
    // Example: 50 real ms after the origin at scale 100 reads as 5000 ms.
    return static_cast<std::uint64_t>(static_cast<double>(DefaultClock().NowMs() - originMs_) * scale_);
}

void ScaledClock::SleepMs(std::uint32_t milliseconds) {
    // Example: a 2000 ms sleep at scale 100 takes 20000 µs, which is 20 real ms. Microseconds keep
    // short sleeps from rounding to 0; 5 ms becomes 50 µs.
    const double realMicroseconds = milliseconds * 1000.0 / scale_;
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<std::int64_t>(realMicroseconds)));
}

void ScaledClock::PumpMessages() {
    if (pump_)
        pump_();
}

double TimeScaleFromEnvironment() {
    const char* text = std::getenv("REFLASH_TIME_SCALE");
    if (!text || !*text)
        return 1.0;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    // Rejects text with trailing characters such as "100x", values of 1 or less, NaN, and scales
    // above a million.
    if (end == text || *end != '\0' || !(scale > 1.0) || scale > 1e6)
        return 1.0;
    return scale;
}

SystemClock& DefaultClock() {
    static SystemClock clock;
    return clock;
}

} // namespace reflash
