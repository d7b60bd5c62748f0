/*
 * Wraps the frames of BootloaderFrames in send-and-wait exchanges over a HardDrvInterface, timed
 * by a ReflashClock. Most commands go through SendAwaitingReply, which writes a frame up to a
 * given number of times. After each successful write, AwaitReply takes a check that picks the
 * reply out of whatever arrives. Identify and ExtendedExchange instead read until the first data
 * and judge it afterwards, and commands that expect no reply only retry the write. The register
 * commands refuse a driver in HID mode or with its port closed.
 */
#include "BootloaderExchanges.h"

#include <array>
#include <vector>

namespace reflash {

namespace {

// Room for the longest Modbus reply; a chattering line never writes further.
constexpr std::size_t ReplyCapacity = 256;
// Sends per command where the caller gives no count; with a 5 s wait each, a read can take up to
// 15 s.
constexpr int StandardAttempts = 3;

// Pumping calls the clock's PumpMessages after each read that did not end the wait; Quiet only
// reads.
enum class EchoWait { Pumping, Quiet };

// Whether a reply is the one the request waits for.
using ReplyCheck = bool (*)(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply);

bool IsRegisterReply(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply) {
    return RegisterValueOfReply(request, reply).has_value();
}

bool IsSerialNumberReply(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply) {
    return SerialNumberOfReply(request, reply).has_value();
}

// Reads after a send until the reply the check accepts arrives (true, reply
// filled), an exception reply to the request arrives, or the time-out
// passes. Whatever else arrives (another instrument, noise, a stale reply)
// is passed over.
bool AwaitReply(HardDrvInterface& driver, ReflashClock& clock, std::span<const std::uint8_t> request,
                std::size_t replyLength, EchoWait wait, ReplyCheck check, std::vector<std::uint8_t>* reply) {
    std::array<std::uint8_t, ReplyCapacity> buffer{};
    const std::uint64_t start = clock.NowMs();
    for (;;) {
        std::size_t received = 0;
        // A failed read does not end the wait: the loop goes on to the time-out check and reads
        // again.
        if (driver.Read(buffer, replyLength, received)) {
            const std::span<const std::uint8_t> answer(buffer.data(), received);
            if (check(request, answer)) {
                if (reply)
                    reply->assign(answer.begin(), answer.end());
                return true;
            }
            if (IsExceptionReplyTo(request, answer))
                return false;
        }
        // The time-out counts from the start of this wait, not from the last frame, so stray
        // traffic cannot stretch it.
        if (clock.NowMs() - start >= EchoTimeoutMs)
            return false;
        if (wait == EchoWait::Pumping)
            clock.PumpMessages();
    }
}

// Up to `attempts` sends, each followed by a wait for the reply.
bool SendAwaitingReply(HardDrvInterface& driver, ReflashClock& clock, std::span<const std::uint8_t> frame,
                       std::size_t replyLength, int attempts, EchoWait wait, ReplyCheck check,
                       std::vector<std::uint8_t>* reply) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // A failed write uses up an attempt without waiting; each successful write gets its own
        // full 5 s wait.
        if (!driver.Write(frame))
            continue;
        if (AwaitReply(driver, clock, frame, replyLength, wait, check, reply))
            return true;
    }
    return false;
}

bool SendUntilSent(HardDrvInterface& driver, std::span<const std::uint8_t> frame) {
    for (int attempt = 0; attempt < StandardAttempts; ++attempt)
        if (driver.Write(frame))
            return true;
    return false;
}

bool CarriesModbus(HardDrvInterface& driver) {
    return !driver.hidMode && driver.IsOpen();
}

} // namespace

std::optional<Identification> Identify(HardDrvInterface& serial, ReflashClock& clock, std::uint8_t address) {
    const Frame request = IdentificationRequest(address);
    if (!serial.Write(request))
        return std::nullopt;
    std::array<std::uint8_t, ReplyCapacity> buffer{};
    const std::uint64_t start = clock.NowMs();
    std::size_t received = 0;
    // Reads with a wanted length of 0 and stops at the first successful read that returns any
    // bytes; only that read's bytes are parsed.
    while (!serial.Read(buffer, 0, received) || received == 0) {
        if (clock.NowMs() - start >= IdentificationTimeoutMs)
            return std::nullopt;
    }
    // Only the instrument asked may identify itself.
    if (buffer[0] != address)
        return std::nullopt;
    return ParseIdentificationReply(std::span<const std::uint8_t>(buffer.data(), received));
}

bool WriteRegister(HardDrvInterface& working, ReflashClock& clock, std::uint8_t address,
                   RegisterLayout layout, std::uint8_t function, std::uint16_t reg, std::uint16_t value,
                   int attempts, bool awaitEcho) {
    if (!CarriesModbus(working))
        return false;
    const Frame frame = layout == RegisterLayout::Single
                            ? WriteSingleRegister(address, function, reg, value)
                            : WriteMultipleRegisters(address, function, reg, value);
    if (!awaitEcho) {
        // Without the echo, every attempt writes the frame whatever the write returns; with 3
        // attempts it is sent three times.
        for (int attempt = 0; attempt < attempts; ++attempt)
            working.Write(frame);
        return false;
    }
    // The echo of either layout is 8 bytes: address, function, register and the next field, then
    // the CRC; for Multiple that field is the register count.
    return SendAwaitingReply(working, clock, frame, 8, attempts, EchoWait::Pumping, IsEchoReplyTo, nullptr);
}

std::optional<std::uint16_t> ReadRegister(HardDrvInterface& working, ReflashClock& clock,
                                          std::uint8_t address, std::uint16_t reg) {
    if (!CarriesModbus(working))
        return std::nullopt;
    const Frame frame = ReadRegisterRequest(address, reg);
    std::vector<std::uint8_t> reply;
    if (!SendAwaitingReply(working, clock, frame, RegisterReplyLength, StandardAttempts, EchoWait::Pumping,
                           IsRegisterReply, &reply))
        return std::nullopt;
    return RegisterValueOfReply(frame, reply);
}

std::optional<std::uint32_t> ReadSerialNumber(HardDrvSerial& serial, ReflashClock& clock,
                                              std::uint8_t address) {
    if (!serial.HasPort() || !serial.Open())
        return std::nullopt;
    const Frame frame = ReadSerialNumberRequest(address);
    std::vector<std::uint8_t> reply;
    std::optional<std::uint32_t> serialNumber;
    if (SendAwaitingReply(serial, clock, frame, SerialNumberReplyLength, StandardAttempts, EchoWait::Quiet,
                          IsSerialNumberReply, &reply))
        serialNumber = SerialNumberOfReply(frame, reply);
    // Reached after any successful Open, so the port is closed whether or not a reply came.
    serial.Close();
    return serialNumber;
}

bool WriteSerialNumber(HardDrvInterface& serial, std::uint8_t address, std::uint32_t serialNumber) {
    // Both halves are always tried; a failed high half does not stop the low half, and the result
    // is false if either failed.
    const bool high = SendUntilSent(serial, WriteSerialNumberHigh(address, serialNumber));
    const bool low = SendUntilSent(serial, WriteSerialNumberLow(address, serialNumber));
    return high && low;
}

bool SendBootloaderEntry(HardDrvInterface& serial, std::uint8_t address, std::uint8_t entryCode) {
    return SendUntilSent(serial, BootloaderEntry(address, entryCode));
}

bool SendPreparation(HardDrvSerial& serial, ReflashClock& clock, std::uint8_t address,
                     std::int32_t firstValue, std::int32_t secondValue) {
    if (!serial.HasPort() || !serial.Open())
        return false;
    // Unlike ReadSerialNumber, the port stays open on return.
    return SendAwaitingReply(serial, clock, Preparation(address, firstValue, secondValue), 6,
                             StandardAttempts, EchoWait::Quiet, IsEchoReplyTo, nullptr);
}

bool SendLegacyBlock(HardDrvInterface& driver, ReflashClock& clock, std::uint8_t address,
                     std::uint32_t offset, std::span<const std::uint8_t> data) {
    // One attempt only: a block without an echo within 5 s, or with an exception reply, fails
    // here, and the caller decides what follows.
    return SendAwaitingReply(driver, clock, LegacyBlock(address, offset, data), 10, 1, EchoWait::Pumping,
                             IsEchoReplyTo, nullptr);
}

ExtendedOutcome ExtendedExchange(HardDrvInterface& serial, ReflashClock& clock,
                                 std::span<const std::uint8_t> request, std::uint32_t timeoutMs) {
    if (!serial.Write(request))
        return ExtendedOutcome::NoAnswer;
    std::array<std::uint8_t, ReplyCapacity> buffer{};
    const std::uint64_t start = clock.NowMs();
    std::size_t received = 0;
    // A checked reply is whole: no need to wait for the line to fall quiet
    // after it (a block's exchange would otherwise wait longer than it lasts).
    const auto whole = [](std::span<const std::uint8_t> reply) {
        return reply.size() >= 7 && IsCheckedReply(reply); // up to the sub-command, and the CRC
    };
    // Loops until a read returns bytes or timeoutMs passes after the write. The reply is judged
    // only afterwards, so a reply to another sub-command comes back as OtherSubCommand.
    while (!serial.ReadReply(buffer, received, whole) || received == 0) {
        if (clock.NowMs() - start >= timeoutMs)
            return ExtendedOutcome::NoAnswer;
    }
    return ExtendedReplyOutcome(request, std::span<const std::uint8_t>(buffer.data(), received));
}

} // namespace reflash
