#include "SerialScanProber.h"

#include "ModbusFrames.h"

#include <algorithm>
#include <array>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Room for the answer behind what may precede it: the request's echo, noise,
// a late answer to the probe before.
constexpr std::size_t ReceiveCapacity = 512;
// What is kept when the room runs out while noise goes on: more than any
// probe's answer.
constexpr std::size_t KeptOnOverflow = 300;

SerialParity serialParityOf(int parityCode) {
    switch (parityCode) {
    case ParityCodeEven:
        return SerialParity::Even;
    case ParityCodeOdd:
        return SerialParity::Odd;
    case ParityCodeMark:
        return SerialParity::Mark;
    case ParityCodeSpace:
        return SerialParity::Space;
    default:
        return SerialParity::None;
    }
}

} // namespace

std::string SerialScanProber::open(const LineSetting& setting) {
    setting_ = setting;
    lineTimeouts_ = RtuTimeoutsForBaudRate(setting.baudRate, 0);
    SerialSettings settings;
    settings.baudRate = setting.baudRate;
    settings.dataBits = 8;
    settings.parity = serialParityOf(setting.parityCode);
    settings.stopBits = setting.stopBits == 2 ? SerialStopBits::Two : SerialStopBits::One;
    if (port_.open(portName_, settings))
        return port_.lastErrorText();
    port_.setDtr(true);
    port_.setRts(false);
    port_.purge();
    return {};
}

ProbeAnswer SerialScanProber::probe(std::uint8_t address, const ProbeRead& read, microseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    ProbeAnswer answer;
    const auto portFailed = [&] {
        answer.outcome = ProbeOutcome::PortFailed;
        answer.failure = port_.lastErrorText();
        return answer;
    };

    // A late answer to the probe before must not pass for this one's.
    if (port_.discardInput())
        return portFailed();
    const ModbusBytes request =
        BuildRtuRequest(address, static_cast<std::uint32_t>(read.functionCode), read.start, read.count, 0);
    port_.setRts(true);
    if (port_.write(request, std::chrono::ceil<milliseconds>(timeout)) || port_.waitUntilSent())
        return portFailed();
    std::this_thread::sleep_for(lineTimeouts_.waitBeforeRtsDrops);
    port_.setRts(false);

    // A pause of two characters ends a burst of bytes; the loop then judges
    // what came and waits on until the answer is whole or the time is up.
    const milliseconds silence =
        std::max(milliseconds(1), std::chrono::ceil<milliseconds>(2 * WireTime(1, setting_)));
    std::array<std::uint8_t, ReceiveCapacity> received{};
    std::size_t count = 0;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            break;
        // The port waits in whole milliseconds: the last fraction is slept,
        // then only what is there is taken.
        milliseconds left = std::chrono::floor<milliseconds>(deadline - now);
        if (left == milliseconds::zero())
            std::this_thread::sleep_until(deadline);
        if (count == received.size()) {
            std::copy(received.end() - KeptOnOverflow, received.end(), received.begin());
            count = KeptOnOverflow;
        }
        const SerialPort::ReadResult result =
            port_.read(std::span(received).subspan(count), 0, left, silence, left);
        if (result.error)
            return portFailed();
        count += result.count;
        const ProbeVerdict verdict = JudgeRtuProbeAnswer(std::span(received.data(), count), address, read,
                                                         answer.values, answer.exceptionCode);
        if (verdict == ProbeVerdict::Answer) {
            answer.outcome = ProbeOutcome::Answered;
            return answer;
        }
        if (verdict == ProbeVerdict::Exception) {
            answer.outcome = ProbeOutcome::Refused;
            return answer;
        }
        if (result.count == 0 && left == milliseconds::zero())
            break;
    }
    answer.outcome = ProbeOutcome::Absent;
    answer.noise = count > 0;
    return answer;
}

void SerialScanProber::close() {
    if (!port_.isOpen())
        return;
    port_.setRts(false);
    port_.purge();
    port_.close();
}
