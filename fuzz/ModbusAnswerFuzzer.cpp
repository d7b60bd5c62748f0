// Drives whole exchanges through the answer checks of both Modbus links: a
// request, an answer crafted from the input, the verdict. Whatever comes
// back, judging must end without reading or writing outside the answer or
// the caller's buffer, and an accepted answer must be the very answer a
// well-behaved instrument gives to that request with the values taken, to
// the byte.
//
// Input: byte 0 chooses the framing and the way the answer is made, bytes 1
// to 6 the request (function code, count, address, transaction, value) and
// how the stream is cut into pieces; the rest makes the answer. Made answers
// are a stream of whole frames, some for this request with the
// instrument's true values, others for other transactions, units or
// function codes with other values: whatever is accepted must carry the true
// values.
#include "ModbusFrames.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

constexpr std::uint16_t FunctionCodes[] = {1, 2, 3, 4, 5, 6, 16, 70, 71};
constexpr std::int16_t Untouched = 0x5A5A;

void require(bool condition) {
    if (!condition)
        std::abort();
}

bool isRead(ModbusFraming framing, std::uint16_t functionCode) {
    if (framing == ModbusFraming::SerialRtu)
        return functionCode <= 4 || functionCode == 70;
    return functionCode <= 3 || functionCode == 70;
}

// The instrument's true value of the i-th register asked for.
std::int16_t trueValue(const ModbusRequest& request, std::size_t i) {
    return static_cast<std::int16_t>(0x3000 + request.startAddress * 7 + i);
}

// Judges a stream the way the link of the framing does; returns the verdict
// and how many bytes the judging took.
AnswerVerdict judge(ModbusFraming framing, const ModbusRequest& request, std::span<const std::uint8_t> stream,
                    std::size_t piece, std::span<std::int16_t> values, std::size_t& taken) {
    if (framing == ModbusFraming::SerialRtu) {
        // The serial link reads at most the answer and the bytes it skips.
        const std::size_t received = std::min(
            stream.size(), RtuExpectedLength(request.functionCode, request.count) + RtuLeadingBytesSkipped);
        taken = received;
        return CheckSerialRtuAnswer(stream.first(received), request, values);
    }
    ModbusAnswerReader reader(framing, request, values);
    taken = 0;
    while (!reader.judged() && taken < stream.size()) {
        const std::size_t step = std::min({reader.wanted(), piece, stream.size() - taken});
        require(step > 0);
        reader.take(stream.subspan(taken, step));
        taken += step;
    }
    if (!reader.judged())
        return AnswerVerdict{AnswerFault::Missing, 0, "no answer"};
    return reader.verdict();
}

// One frame of a made stream: for this request with the true values, or
// for another transaction, unit or function code with other values.
void appendFrame(std::vector<std::uint8_t>& stream, ModbusFraming framing, const ModbusRequest& request,
                 std::uint8_t choice) {
    ModbusRequest other = request;
    std::vector<std::int16_t> values(request.count);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = trueValue(request, i);
    switch (choice % 4) {
    case 0:
        break;
    case 1:
        other.transaction = static_cast<std::uint16_t>(request.transaction - 1 - (choice >> 2));
        break;
    case 2:
        other.address = static_cast<std::uint8_t>(request.address + 1 + (choice >> 2));
        break;
    default:
        other.functionCode = FunctionCodes[(choice >> 2) % std::size(FunctionCodes)];
        break;
    }
    // RTU frames carry no transaction: only address and function code tell
    // answers apart there.
    const bool sameTransaction =
        framing != ModbusFraming::ModbusTcp || other.transaction == request.transaction;
    const bool same =
        sameTransaction && other.address == request.address && other.functionCode == request.functionCode;
    if (!same) {
        for (std::int16_t& value : values)
            value = static_cast<std::int16_t>(~value);
        // A write carries its value in the echo.
        other.singleValue = static_cast<std::int16_t>(~request.singleValue);
    }
    const ModbusBytes frame = BuildModbusAnswer(framing, other, values);
    stream.insert(stream.end(), frame.begin(), frame.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7)
        return 0;
    const ModbusFraming framing = static_cast<ModbusFraming>(data[0] % 3);
    const bool made = (data[0] / 3) % 2 == 1;
    ModbusRequest request;
    request.functionCode = data[1] < 240 ? FunctionCodes[data[1] % std::size(FunctionCodes)] : data[1];
    request.count = static_cast<std::uint16_t>(1 + data[2] % 8);
    request.address = static_cast<std::uint8_t>(1 + data[3] % 247);
    request.transaction = static_cast<std::uint16_t>(data[4] << 8 | data[3]);
    request.startAddress = static_cast<std::uint16_t>(data[4] * 3);
    request.singleValue = static_cast<std::int16_t>(data[5] << 8 | data[4]);
    const std::size_t piece = 1 + data[6] % 16;
    const std::span<const std::uint8_t> rest(data + 7, size - 7);

    std::vector<std::uint8_t> stream;
    if (made) {
        for (const std::uint8_t choice : rest)
            appendFrame(stream, framing, request, choice);
    } else {
        stream.assign(rest.begin(), rest.end());
    }

    // Exactly count elements, so that a store past the caller's buffer is caught.
    std::vector<std::int16_t> values(request.count, Untouched);
    std::size_t taken = 0;
    const AnswerVerdict verdict = judge(framing, request, stream, piece, values, taken);
    require(taken <= stream.size());
    if (!verdict.accepted()) {
        require(!verdict.reason.empty());
        for (const std::int16_t value : values)
            require(value == Untouched);
        return 0;
    }

    // Accepted: the answer taken is the well-behaved one, byte for byte.
    const ModbusBytes expected = BuildModbusAnswer(framing, request, values);
    require(!expected.empty() && taken >= expected.size());
    const auto tail = std::span<const std::uint8_t>(stream).subspan(taken - expected.size(), expected.size());
    require(std::equal(tail.begin(), tail.end(), expected.begin()));
    if (made && isRead(framing, request.functionCode)) {
        const bool bits = framing == ModbusFraming::SerialRtu && request.functionCode <= 2;
        for (std::size_t i = 0; i < (bits ? (request.count + 7u) / 8u : values.size()); ++i)
            require(values[i] ==
                    (bits ? static_cast<std::uint8_t>(trueValue(request, i)) : trueValue(request, i)));
    }
    return 0;
}
