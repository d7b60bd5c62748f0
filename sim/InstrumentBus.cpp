/*
 * Routes each request from the server to the simulated instruments on one bus by unit address. RTU
 * requests first pass a line check that compares the instrument's serial settings with the
 * client's, and a mismatch gives silence or noise of a plausible length. Broadcasts reach every
 * member and get no answer. Modbus TCP requests for a unit no member holds go to the first member,
 * or, in gateway mode, get a gateway exception. Events of members other than the first are
 * collected together with their addresses.
 */
#include "InstrumentBus.h"

#include "ModbusCrc.h"

#include <algorithm>

namespace {

constexpr std::uint8_t BroadcastAddress = 0;
constexpr std::uint8_t HighestUnitBehindGateway = 247;
constexpr std::uint8_t GatewayPathUnavailable = 0x0A;
constexpr std::size_t MbapUnitOffset = 6;
constexpr std::size_t MbapFunctionOffset = 7;
constexpr std::size_t MaximumGarbledLength = 256;

// A frame needs at least an address, a function code and two CRC bytes; the CRC is stored low byte
// first.
bool crcHolds(std::span<const std::uint8_t> frame) {
    if (frame.size() < 4)
        return false;
    const std::uint16_t crc = ModbusCrc(frame.first(frame.size() - 2));
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

// Whether some tail of the bytes reads as a whole RTU frame.
bool endsInFrame(std::span<const std::uint8_t> bytes) {
    // Tries every tail from 4 bytes up to the whole buffer, so each check costs one CRC per
    // possible length.
    for (std::size_t length = 4; length <= bytes.size(); ++length) {
        if (crcHolds(bytes.last(length)))
            return true;
    }
    return false;
}

} // namespace

void InstrumentBus::setLine(LineSettings line, std::function<std::optional<LineSettings>()> observeClient) {
    line_ = line;
    observeClient_ = std::move(observeClient);
}

SimulatedInstrument* InstrumentBus::memberAt(std::uint8_t address) const {
    // Addresses are looked up anew for every request: a write of the
    // address register moves an instrument at once.
    const auto found = std::find_if(members_.begin(), members_.end(), [address](SimulatedInstrument* member) {
        return member->modbusAddress() == address;
    });
    return found == members_.end() ? nullptr : *found;
}

ModbusBytes InstrumentBus::answer(Framing framing, std::span<const std::uint8_t> request) {
    return framing == Framing::ModbusTcp ? answerModbusTcp(request) : answerRtu(request);
}

ModbusBytes InstrumentBus::answerRtu(std::span<const std::uint8_t> request) {
    if (request.empty())
        return {};
    if (line_) {
        // With no observer, or when it reports no settings, the line is taken as carried.
        const std::optional<LineSettings> client = observeClient_ ? observeClient_() : std::nullopt;
        const LineVerdict verdict = client ? judgeLine(*line_, *client) : LineVerdict::Carried;
        if (verdict == LineVerdict::Silent)
            return {};
        if (verdict == LineVerdict::Garbled) {
            // Noise comes only from an address that would have answered; broadcasts and unknown
            // units stay silent.
            if (request[0] == BroadcastAddress || !memberAt(request[0]))
                return {};
            // Seeding with the request's CRC makes the same request give the same noise each time.
            return garbledAnswer(rtuAnswerLength(request), line_->baudRate, client->baudRate,
                                 ModbusCrc(request));
        }
    }
    if (request[0] == BroadcastAddress) {
        // Every member carries out the broadcast, but all their answers are discarded.
        for (SimulatedInstrument* member : members_)
            answerRtuRequest(*member, request);
        return {};
    }
    SimulatedInstrument* member = memberAt(request[0]);
    return member ? answerRtuRequest(*member, request) : ModbusBytes{};
}

ModbusBytes InstrumentBus::answerModbusTcp(std::span<const std::uint8_t> request) {
    // A request must hold the 7-byte MBAP header and a function code; anything shorter gets no
    // answer.
    if (request.size() <= MbapFunctionOffset)
        return {};
    const std::uint8_t unit = request[MbapUnitOffset];
    if (unit == BroadcastAddress) {
        for (SimulatedInstrument* member : members_)
            answerModbusTcpRequest(*member, request);
        return {};
    }
    if (SimulatedInstrument* member = memberAt(unit))
        return answerModbusTcpRequest(*member, request);
    // Outside gateway mode the first member answers for any unknown unit identifier, and an empty
    // bus stays silent.
    if (!gateway_)
        return members_.empty() ? ModbusBytes{} : answerModbusTcpRequest(*members_.front(), request);
    // Units up to 247 that no member holds report that the target failed to respond; higher unit
    // numbers report that the path is unavailable.
    const std::uint8_t code =
        unit > HighestUnitBehindGateway ? GatewayPathUnavailable : std::uint8_t{GatewayTargetFailedToRespond};
    return frameModbusTcpAnswer(request, exceptionAnswer(request[MbapFunctionOffset], code));
}

std::vector<std::pair<std::uint8_t, InstrumentEvent>> InstrumentBus::takeOtherEvents() {
    std::vector<std::pair<std::uint8_t, InstrumentEvent>> events;
    // Starts at index 1, so the first member's events are left with it; each other member's events
    // are paired with its current address.
    for (std::size_t i = 1; i < members_.size(); ++i) {
        for (const InstrumentEvent& event : members_[i]->takeEvents())
            events.emplace_back(members_[i]->modbusAddress(), event);
    }
    return events;
}

ModbusBytes garbledAnswer(std::size_t answerLength, int instrumentBaud, int clientBaud, std::uint32_t seed) {
    // An 8-byte answer sent at 9600 baud and heard at 19200 gives 16 bytes; the result is clamped
    // to 1 to 256, and a zero instrument baud rate is treated as 1.
    const double scaled = static_cast<double>(answerLength) * clientBaud / std::max(instrumentBaud, 1);
    const std::size_t length =
        std::clamp<std::size_t>(static_cast<std::size_t>(scaled), 1, MaximumGarbledLength);
    ModbusBytes bytes(length);
    // A fixed linear congruential sequence derived from the seed; each byte is the top 8 bits of
    // the next state.
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    // Noise that happened to end in a valid frame would be an answer. Some
    // value of the last byte spoils every CRC long before the values run out.
    for (int tries = 0; tries < 256 && endsInFrame(bytes); ++tries)
        ++bytes.back();
    return bytes;
}

// The length of the RTU answer a request would get, by function code. Reads of type 3 or 4 take 2
// bytes per register, capped at 125 registers, plus 5 (address, function, byte count, CRC): 10
// registers give 25. Codes 5, 6, 15, 16 and 71 give 8 bytes, code 70 gives 7, and every other code
// or a request too short to say gives 5.
std::size_t rtuAnswerLength(std::span<const std::uint8_t> request) {
    if (request.size() < 2)
        return 5;
    switch (request[1]) {
    case 3:
    case 4:
        if (request.size() >= 6) {
            const std::size_t count = (std::size_t(request[4]) << 8) | request[5];
            return 2 * std::min<std::size_t>(count, 125) + 5;
        }
        return 5;
    case 5:
    case 6:
    case 15:
    case 16:
    case 71:
        return 8;
    case 70:
        return 7;
    default:
        return 5;
    }
}
