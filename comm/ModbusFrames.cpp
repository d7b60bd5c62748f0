#include "ModbusFrames.h"

#include "ModbusCrc.h"

#include <algorithm>

namespace {

void appendWord(ModbusBytes& frame, std::uint16_t word) {
    frame.push_back(static_cast<std::uint8_t>(word >> 8));
    frame.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

void appendCrc(ModbusBytes& frame) {
    const std::uint16_t crc = ModbusCrc(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

// A byte of what arrived, or 0 past its end: the receive buffers are cleared
// before every answer, so a value that runs past the received bytes reads
// zeros there.
std::uint8_t byteAt(std::span<const std::uint8_t> bytes, std::size_t index) {
    return index < bytes.size() ? bytes[index] : 0;
}

std::int16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t index) {
    return static_cast<std::int16_t>((byteAt(bytes, index) << 8) | byteAt(bytes, index + 1));
}

bool isTcpRead(std::uint16_t functionCode) {
    return functionCode == 1 || functionCode == 2 || functionCode == 3 || functionCode == 70;
}

bool isTcpSingleWrite(std::uint16_t functionCode) {
    return functionCode == 6 || functionCode == 71;
}

// The PDU after the function code, shared by both TCP framings; false when
// the request cannot be built.
bool appendTcpPdu(ModbusBytes& frame, std::uint16_t functionCode, std::uint16_t startAddress,
                  std::uint16_t count, std::int16_t singleValue, std::span<const std::int16_t> values) {
    appendWord(frame, startAddress);
    if (isTcpRead(functionCode)) {
        appendWord(frame, count);
        return true;
    }
    if (isTcpSingleWrite(functionCode)) {
        appendWord(frame, static_cast<std::uint16_t>(singleValue));
        return true;
    }
    if (functionCode == 16) {
        // The byte count has one byte; the values come from the caller's buffer.
        if (2u * count > 0xFF || values.size() < count)
            return false;
        appendWord(frame, count);
        frame.push_back(static_cast<std::uint8_t>(2 * count));
        for (std::size_t i = 0; i < count; ++i)
            appendWord(frame, static_cast<std::uint16_t>(values[i]));
        return true;
    }
    return false;
}

// Stores ceil(byteCount / 2) values, high byte first, from data on.
void storeWords(std::span<const std::uint8_t> answer, std::size_t dataStart, std::size_t byteCount,
                std::span<std::int16_t> values) {
    const std::size_t stored = std::min((byteCount + 1) / 2, values.size());
    for (std::size_t i = 0; i < stored; ++i)
        values[i] = wordAt(answer, dataStart + 2 * i);
}

} // namespace

ModbusBytes BuildRtuRequest(std::uint8_t slaveAddress, std::uint32_t functionCode, std::uint16_t startAddress,
                            std::uint16_t count, std::int16_t value) {
    std::uint16_t last;
    switch (functionCode) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 70:
        last = count;
        break;
    case 5:
    case 6:
    case 71:
        last = static_cast<std::uint16_t>(value);
        break;
    default:
        return {};
    }
    ModbusBytes frame{slaveAddress, static_cast<std::uint8_t>(functionCode)};
    appendWord(frame, startAddress);
    appendWord(frame, last);
    appendCrc(frame);
    return frame;
}

std::size_t RtuExpectedLength(std::uint32_t functionCode, std::uint32_t count) {
    switch (functionCode) {
    case 1:
    case 2:
        return (std::size_t{count} + 7) / 8 + 5;
    case 3:
    case 4:
    case 70:
        return 2 * std::size_t{count} + 5;
    case 5:
    case 6:
    case 71:
        return 8;
    default:
        return 0;
    }
}

std::uint8_t ParseRtuAnswer(std::span<const std::uint8_t> received, std::uint32_t functionCode,
                            std::uint32_t count, std::span<std::int16_t> values) {
    const std::size_t expectedLength = RtuExpectedLength(functionCode, count);
    if (expectedLength == 0 || received.size() < expectedLength)
        return RtuAnswerTooShort;
    const auto frame = received.last(expectedLength);
    const std::uint16_t crc = ModbusCrc(frame.first(expectedLength - 2));
    if ((crc & 0xFF) != frame[expectedLength - 2] || (crc >> 8) != frame[expectedLength - 1])
        return RtuAnswerCrcMismatch;

    const auto data = frame.subspan(3, expectedLength - 5);
    switch (functionCode) {
    case 1:
    case 2: {
        const std::size_t stored = std::min(data.size(), values.size());
        for (std::size_t i = 0; i < stored; ++i)
            values[i] = data[i];
        break;
    }
    case 3:
    case 4:
    case 70:
        storeWords(data, 0, data.size(), values);
        break;
    default:
        break;
    }
    return RtuAnswerValid;
}

ModbusBytes BuildRtuOverTcpRequest(std::uint8_t unitIdentifier, std::uint16_t functionCode,
                                   std::uint16_t startAddress, std::uint16_t count, std::int16_t singleValue,
                                   std::span<const std::int16_t> values) {
    ModbusBytes frame{unitIdentifier, static_cast<std::uint8_t>(functionCode)};
    if (!appendTcpPdu(frame, functionCode, startAddress, count, singleValue, values))
        return {};
    appendCrc(frame);
    return frame;
}

bool IsModbusTcpWrite(std::uint16_t functionCode) {
    return isTcpSingleWrite(functionCode) || functionCode == 16;
}

std::size_t RtuOverTcpFirstPartLength(std::uint16_t functionCode) {
    return IsModbusTcpWrite(functionCode) ? 8 : 3;
}

std::optional<std::size_t> RtuOverTcpRestLength(std::span<const std::uint8_t> firstPart,
                                                std::uint16_t functionCode) {
    if (firstPart.size() < RtuOverTcpFirstPartLength(functionCode) || firstPart[1] > 128)
        return std::nullopt;
    if (IsModbusTcpWrite(functionCode))
        return 0;
    const std::size_t byteCount = firstPart[2];
    if (byteCount < 2)
        return std::nullopt;
    return byteCount + 2;
}

bool ParseRtuOverTcpAnswer(std::span<const std::uint8_t> answer, std::uint16_t functionCode,
                           std::span<std::int16_t> values) {
    const auto rest = RtuOverTcpRestLength(answer, functionCode);
    if (!rest || answer.size() < RtuOverTcpFirstPartLength(functionCode) + *rest)
        return false;
    if (!IsModbusTcpWrite(functionCode))
        storeWords(answer, 3, answer[2], values);
    return true;
}

ModbusBytes BuildModbusTcpRequest(std::uint16_t transactionIdentifier, std::uint8_t unitIdentifier,
                                  std::uint16_t functionCode, std::uint16_t startAddress, std::uint16_t count,
                                  std::int16_t singleValue, std::span<const std::int16_t> values) {
    ModbusBytes frame;
    appendWord(frame, transactionIdentifier);
    appendWord(frame, 0); // protocol identifier
    appendWord(frame, 0); // length, filled in below
    frame.push_back(unitIdentifier);
    frame.push_back(static_cast<std::uint8_t>(functionCode));
    if (!appendTcpPdu(frame, functionCode, startAddress, count, singleValue, values))
        return {};
    const std::size_t length = frame.size() - MbapHeaderLength;
    frame[4] = static_cast<std::uint8_t>(length >> 8);
    frame[5] = static_cast<std::uint8_t>(length & 0xFF);
    return frame;
}

std::optional<std::size_t> ModbusTcpBodyLength(std::span<const std::uint8_t> header,
                                               std::size_t maxBodyLength) {
    if (header.size() < MbapHeaderLength)
        return std::nullopt;
    const std::size_t length = (std::size_t{header[4]} << 8) | header[5];
    if (length > maxBodyLength)
        return std::nullopt;
    return length;
}

bool ParseModbusTcpBody(std::span<const std::uint8_t> body, std::uint16_t functionCode,
                        std::span<std::int16_t> values) {
    if (body.size() <= 2 || body[1] > 128)
        return false;
    if (IsModbusTcpWrite(functionCode))
        return true;
    const std::size_t byteCount = body[2];
    if (byteCount < 2 || byteCount > body.size() - 3)
        return false;
    storeWords(body, 3, byteCount, values);
    return true;
}

bool ParseModbusTcpAnswer(std::span<const std::uint8_t> answer, std::uint16_t functionCode,
                          std::span<std::int16_t> values, std::size_t maxBodyLength) {
    const auto length = ModbusTcpBodyLength(answer, maxBodyLength);
    if (!length || answer.size() - MbapHeaderLength < *length)
        return false;
    return ParseModbusTcpBody(answer.subspan(MbapHeaderLength, *length), functionCode, values);
}
