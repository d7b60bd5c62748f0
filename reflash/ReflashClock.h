// Time and waiting for the firmware library. Every wait of the drivers, the
// bootloader exchanges and the update session goes through one clock object,
// so that the production timings stay exact while tests fast-forward them.
// Waits that must keep the host's window alive call PumpMessages() on every
// turn; a headless host leaves the pump empty.
#pragma once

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
