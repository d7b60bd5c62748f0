// The wire formats of the two Modbus links, built and taken apart without any
// input/output: requests come out as bytes, answers go in as bytes. The links
// (CModBusRTU, CModBusTCP) only move these bytes and wait for them.
//
// Every parser takes exactly the bytes that arrived and never looks outside
// them, whatever the answer announces; values are stored only into the
// caller's span, never beyond its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using ModbusBytes = std::vector<std::uint8_t>;

// ---- Modbus RTU on the serial line --------------------------------------------

// Receive errors of an RTU answer on the serial line.
enum : std::uint8_t {
    RtuAnswerValid = 0,
    RtuAnswerTooShort = 1, // also: a function code the link does not handle
    RtuAnswerCrcMismatch = 2,
};

// Bytes that may come before the answer on the line (the echo of an 8-byte
// request on a two-wire adapter, or noise) and are skipped.
inline constexpr std::size_t RtuLeadingBytesSkipped = 8;

// The request frame with its CRC (low byte first): slave address, function
// code, start address, then the count (1, 2, 3, 4, 70) or the value (5, 6,
// 71), all high byte first. Empty for any other function code.
ModbusBytes BuildRtuRequest(std::uint8_t slaveAddress, std::uint32_t functionCode, std::uint16_t startAddress,
                            std::uint16_t count, std::int16_t value);

// Length of the answer expected for a request, CRC included: ceil(count / 8)
// + 5 for 1 and 2; 2 × count + 5 for 3, 4 and 70; 8 for 5, 6 and 71. 0 for a
// function code the serial link does not handle.
std::size_t RtuExpectedLength(std::uint32_t functionCode, std::uint32_t count);

// Takes the answer out of what the line delivered (the last expectedLength
// bytes), checks its length and CRC and, when valid, stores its values into
// values: one element per data byte for 1 and 2 (ceil(count / 8) of them),
// count values high byte first for 3, 4 and 70, nothing for writes. Neither
// the address nor the function code of the answer is compared with the
// request. Returns one of the receive errors above.
std::uint8_t ParseRtuAnswer(std::span<const std::uint8_t> received, std::uint32_t functionCode,
                            std::uint32_t count, std::span<std::int16_t> values);

// ---- Modbus RTU frames over TCP ------------------------------------------------

// The RTU request as sent over a TCP stream: address, function code, start
// address, then the count (1, 2, 3, 70), the single value (6, 71), or the
// count, a byte count of 2 × count and count values from values (16); then
// the CRC, low byte first. Empty for any other function code, and for a
// function 16 request whose values are missing or whose byte count does not
// fit in its byte.
ModbusBytes BuildRtuOverTcpRequest(std::uint8_t unitIdentifier, std::uint16_t functionCode,
                                   std::uint16_t startAddress, std::uint16_t count, std::int16_t singleValue,
                                   std::span<const std::int16_t> values);

// Whether the link treats the function code as a write (6, 16, 71): its
// answer's contents are not looked at.
bool IsModbusTcpWrite(std::uint16_t functionCode);

// How many bytes the link receives first: the whole 8-byte answer of a write,
// or address, function code and byte count of a read.
std::size_t RtuOverTcpFirstPartLength(std::uint16_t functionCode);

// After the first part: how many more bytes to receive (0 for a write; byte
// count + 2 for a read), or nothing when the answer has already failed (too
// short, an exception answer, a byte count below 2).
std::optional<std::size_t> RtuOverTcpRestLength(std::span<const std::uint8_t> firstPart,
                                                std::uint16_t functionCode);

// Checks a whole answer (first part and rest) and stores the values of a
// read: ceil(byte count / 2) values high byte first, at most values.size().
// Its CRC is not checked. False when the answer fails.
bool ParseRtuOverTcpAnswer(std::span<const std::uint8_t> answer, std::uint16_t functionCode,
                           std::span<std::int16_t> values);

// ---- Modbus TCP (MBAP header) --------------------------------------------------

inline constexpr std::size_t MbapHeaderLength = 6; // up to and including the length field

// The request with its MBAP header: transaction identifier, protocol 0, the
// length of what follows, unit identifier, function code, start address, then
// the count (1, 2, 3, 70), the single value (6, 71), or count, byte count and
// count values from values (16). Empty for any other function code and for a
// function 16 request whose values are missing or whose byte count does not
// fit in its byte.
ModbusBytes BuildModbusTcpRequest(std::uint16_t transactionIdentifier, std::uint8_t unitIdentifier,
                                  std::uint16_t functionCode, std::uint16_t startAddress, std::uint16_t count,
                                  std::int16_t singleValue, std::span<const std::int16_t> values);

// The length announced by an answer's header (the bytes after it), or nothing
// when fewer than six bytes arrived or the length exceeds maxBodyLength (what
// the receiver can hold).
std::optional<std::size_t> ModbusTcpBodyLength(std::span<const std::uint8_t> header,
                                               std::size_t maxBodyLength);

// Checks the part of an answer after the header (unit identifier first) and
// stores the values of a read: ceil(byte count / 2) values high byte first,
// at most values.size(). Fails when the body has 2 bytes or fewer, on an
// exception answer (function code byte above 128), and for a read when the
// byte count is below 2 or larger than the data that arrived. Transaction,
// protocol and unit identifiers are not checked.
bool ParseModbusTcpBody(std::span<const std::uint8_t> body, std::uint16_t functionCode,
                        std::span<std::int16_t> values);

// A whole answer, header and body, checked as the link checks it: the body is
// the announced number of bytes after the header (at most maxBodyLength);
// fewer fail, more are ignored.
bool ParseModbusTcpAnswer(std::span<const std::uint8_t> answer, std::uint16_t functionCode,
                          std::span<std::int16_t> values, std::size_t maxBodyLength);
