/*
 * Judges a probe's RTU bytes by looking only at their tail. It first tests for a whole normal
 * answer of the expected length, then for a five-byte exception answer. It gives Pending
 * otherwise, so the caller keeps reading.
 */
#include "ScanProber.h"

#include "ModbusCrc.h"
#include "ModbusFrames.h"

namespace {

// Address, function code with the top bit set, exception code and two CRC bytes.
constexpr std::size_t ExceptionAnswerLength = 5;

bool crcHolds(std::span<const std::uint8_t> frame) {
    const std::uint16_t crc = ModbusCrc(frame.first(frame.size() - 2));
    // The CRC goes low byte first: a CRC of 0x1234 must end the frame with 0x34 and then 0x12.
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

} // namespace

ProbeVerdict JudgeRtuProbeAnswer(std::span<const std::uint8_t> received, std::uint8_t address,
                                 const ProbeRead& read, std::vector<std::int16_t>& values,
                                 std::uint8_t& exceptionCode) {
    const auto functionCode = static_cast<std::uint8_t>(read.functionCode);
    const std::size_t answerLength = RtuExpectedLength(functionCode, read.count);
    // A zero length from RtuExpectedLength skips the normal answer and goes straight to the
    // exception check.
    if (answerLength > 0 && received.size() >= answerLength) {
        const auto frame = received.last(answerLength);
        if (frame[0] == address && frame[1] == functionCode && frame[2] == 2 * read.count &&
            crcHolds(frame)) {
            values.clear();
            for (std::size_t i = 0; i < read.count; ++i)
                values.push_back(static_cast<std::int16_t>((frame[3 + 2 * i] << 8) | frame[4 + 2 * i]));
            return ProbeVerdict::Answer;
        }
    }
    if (received.size() >= ExceptionAnswerLength) {
        const auto frame = received.last(ExceptionAnswerLength);
        if (frame[0] == address && frame[1] == (functionCode | 0x80) && crcHolds(frame)) {
            exceptionCode = frame[2];
            return ProbeVerdict::Exception;
        }
    }
    return ProbeVerdict::Pending;
}
