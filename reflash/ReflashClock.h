// Time and waiting for the firmware library. Every wait of the drivers, the
// bootloader exchanges and the update session goes through one clock object,
// so that the production timings stay exact while tests fast-forward them.
// Waits that must keep the host's window alive call PumpMessages() on every
// turn; a headless host leaves the pump empty.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace reflash {

class ReflashClock {
public:
    virtual ~ReflashClock() = default;

    // Milliseconds on a steady clock; only differences mean anything.
    virtual std::uint64_t NowMs() = 0;
    // Blocks the calling thread for the given time.
    virtual void SleepMs(std::uint32_t milliseconds) = 0;
    // Lets the calling thread's pending window messages run.
    virtual void PumpMessages() = 0;
};

// The real clock: steady time, real sleeps, and a pump set by the host.
class SystemClock : public ReflashClock {
public:
    std::uint64_t NowMs() override;
    void SleepMs(std::uint32_t milliseconds) override;
    void PumpMessages() override;

    // The function that runs the host's pending messages; empty: nothing to pump.
    void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }

private:
    std::function<void()> pump_;
};

// The process-wide real clock the drivers use unless they are given another.
SystemClock& DefaultClock();

// Real time run faster by a factor, for tests and demonstrations against a
// simulated instrument: a sleep of n ms takes n / scale real milliseconds,
// and the time read advances scale milliseconds per real one, so that every
// wait and time-out of the update passes `scale` times sooner while replies
// that arrive within the serial driver's own read window still count. A
// scale of 1 is the real clock. Safe to read from several threads.
class ScaledClock : public ReflashClock {
public:
    explicit ScaledClock(double scale);
    std::uint64_t NowMs() override;
    void SleepMs(std::uint32_t milliseconds) override;
    void PumpMessages() override;

    double Scale() const { return scale_; }
    // Changes the scale; the time read starts again from 0.
    void SetScale(double scale);
    void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }

private:
    std::atomic<double> scale_;
    std::atomic<std::uint64_t> originMs_;
    std::function<void()> pump_;
};

// The time scale asked for by the environment variable REFLASH_TIME_SCALE (a
// number above 1, e.g. 100); 1 when it is not set or not such a number.
double TimeScaleFromEnvironment();

// A clock for tests: time moves only when someone sleeps on it or calls
// Advance(), so a 10-second wait passes at once. Single-threaded use.
class ManualClock : public ReflashClock {
public:
    std::uint64_t NowMs() override { return now_; }
    void SleepMs(std::uint32_t milliseconds) override { now_ += milliseconds; }
    void PumpMessages() override { ++pumps_; }

    void Advance(std::uint64_t milliseconds) { now_ += milliseconds; }
    // How often a wait pumped messages.
    std::uint64_t PumpCount() const { return pumps_; }

private:
    std::uint64_t now_ = 0;
    std::uint64_t pumps_ = 0;
};

} // namespace reflash
