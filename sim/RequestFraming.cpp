#include "RequestFraming.h"

#include "ModbusCrc.h"

namespace {

constexpr std::uint8_t BroadcastAddress = 0;
constexpr std::size_t MinimumRtuFrame = 4;   // address, function code, CRC
constexpr std::size_t MaximumRtuFrame = 256; // the longest Modbus RTU frame
constexpr std::size_t MbapHeaderLength = 7;  // up to and including the unit identifier
constexpr std::size_t MaximumTcpPduLength = 253;

bool crcHolds(std::span<const std::uint8_t> frame) {
    if (frame.size() < MinimumRtuFrame)
        return false;
    const std::uint16_t crc = ModbusCrc(frame.first(frame.size() - 2));
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

} // namespace

void appendModbusCrc(ModbusBytes& frame) {
    const std::uint16_t crc = ModbusCrc(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

std::optional<std::size_t> rtuRequestLength(std::span<const std::uint8_t> start) {
    if (start.size() < 2)
        return 0;
    switch (start[1]) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 70:
        return 8;
    case 71:
        // Two layouts share 0x47: a single register (8 bytes), and the
        // bootloader request of models 99 and 100 with the layout of
        // function 16 (11 bytes). The shorter one counts when its CRC holds.
        if (start.size() < 8)
            return 0;
        if (crcHolds(start.first(8)))
            return 8;
        return start.size() < 11 ? 0 : 11;
    case 72: // legacy bootloader block: offset (4), length n (2), n data bytes
        return start.size() < 8 ? 0 : 10 + (std::size_t(start[6]) << 8 | start[7]);
    case 101: // preparation for the bootloader: 1, 1, two 4-byte values
        return 14;
    case 17:
        return 4;
    case 15:
    case 16:
        return start.size() < 7 ? 0 : 9 + std::size_t(start[6]);
    case 43:
        if (start.size() < 3)
            return 0;
        if (start[2] == 0x0E)
            return 7;
        if (start[2] == 0x80) // bootloader command: L counts from the sub-command on
            return start.size() < 4 ? 0 : 6 + std::size_t(start[3]);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

void RtuRequestStream::append(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<ModbusBytes> RtuRequestStream::next() {
    while (!buffer_.empty()) {
        const std::span<const std::uint8_t> held(buffer_);
        const std::optional<std::size_t> length = rtuRequestLength(held);
        if (length && *length <= MaximumRtuFrame) {
            if (*length == 0 || held.size() < *length)
                return std::nullopt;
            if (crcHolds(held.first(*length)))
                return take(*length);
            if (keepBrokenFrames_ && held.size() <= MaximumRtuFrame)
                return std::nullopt; // judged whole when the line goes quiet
        } else if (!length && held.size() <= MaximumRtuFrame) {
            return std::nullopt; // its end is the silence after it
        }
        buffer_.erase(buffer_.begin()); // not the start of a request: skip one byte
    }
    return std::nullopt;
}

std::optional<ModbusBytes> RtuRequestStream::nextAtSilence() {
    while (!buffer_.empty()) {
        if (std::optional<ModbusBytes> request = next())
            return request;
        if (buffer_.empty())
            break;
        // Nothing more comes: a request whose length its function code does
        // not tell ends here, and so does, when broken frames are kept, a
        // frame whose length field does not fit what was sent.
        if ((keepBrokenFrames_ || !rtuRequestLength(buffer_)) && buffer_.size() <= MaximumRtuFrame &&
            crcHolds(buffer_))
            return take(buffer_.size());
        buffer_.erase(buffer_.begin());
    }
    return std::nullopt;
}

ModbusBytes RtuRequestStream::take(std::size_t count) {
    ModbusBytes frame(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
    return frame;
}

ModbusBytes answerRtuRequest(SimulatedInstrument& instrument, std::span<const std::uint8_t> request) {
    if (!crcHolds(request))
        return {};
    const std::uint8_t address = request[0];
    if (address != BroadcastAddress && address != instrument.modbusAddress())
        return {};
    const ModbusPdu answerPdu = instrument.handleRequest(request.subspan(1, request.size() - 3));
    if (address == BroadcastAddress || answerPdu.empty())
        return {};
    // The answer carries the address the request was sent to, also when the
    // request has just moved the instrument to another address.
    ModbusBytes frame;
    frame.reserve(answerPdu.size() + 3);
    frame.push_back(address);
    frame.insert(frame.end(), answerPdu.begin(), answerPdu.end());
    appendModbusCrc(frame);
    return frame;
}

void ModbusTcpRequestStream::append(std::span<const std::uint8_t> bytes) {
    if (!broken_)
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<ModbusBytes> ModbusTcpRequestStream::next() {
    if (broken_ || buffer_.size() < 6)
        return std::nullopt;
    const std::size_t protocol = std::size_t(buffer_[2]) << 8 | buffer_[3];
    const std::size_t length = std::size_t(buffer_[4]) << 8 | buffer_[5];
    if (protocol != 0 || length < 2 || length > MaximumTcpPduLength + 1) {
        broken_ = true;
        buffer_.clear();
        return std::nullopt;
    }
    if (buffer_.size() < 6 + length)
        return std::nullopt;
    ModbusBytes request(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(6 + length));
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(6 + length));
    return request;
}

ModbusBytes answerModbusTcpRequest(SimulatedInstrument& instrument, std::span<const std::uint8_t> request) {
    if (request.size() < MbapHeaderLength + 1)
        return {};
    const std::uint8_t unit = request[6];
    ModbusPdu answerPdu;
    if (unit == BroadcastAddress) {
        instrument.handleRequest(request.subspan(MbapHeaderLength));
        return {};
    }
    if (unit == instrument.modbusAddress())
        answerPdu = instrument.handleRequest(request.subspan(MbapHeaderLength));
    else
        answerPdu = exceptionAnswer(request[MbapHeaderLength], GatewayTargetFailedToRespond);
    return frameModbusTcpAnswer(request, answerPdu);
}

ModbusBytes frameModbusTcpAnswer(std::span<const std::uint8_t> request,
                                 std::span<const std::uint8_t> answerPdu) {
    if (request.size() < MbapHeaderLength || answerPdu.empty())
        return {};
    const std::size_t length = answerPdu.size() + 1;
    ModbusBytes answer;
    answer.reserve(MbapHeaderLength + answerPdu.size());
    for (const std::uint8_t byte :
         {request[0], request[1], std::uint8_t(0), std::uint8_t(0), static_cast<std::uint8_t>(length >> 8),
          static_cast<std::uint8_t>(length & 0xFF), request[6]})
        answer.push_back(byte);
    answer.insert(answer.end(), answerPdu.begin(), answerPdu.end());
    return answer;
}
