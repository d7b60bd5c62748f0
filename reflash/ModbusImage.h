// Firmware for the Modbus bootloaders of the serial models: a binary ".cbin"
// file of at most 512 KiB (the rest of a longer file is not read) made of a
// 12-byte header and the payload:
//   0  payload length, 4 bytes big-endian, not 0
//   4  Modbus CRC-16 of the payload, high byte first
//   6  bootloader identifier, four ASCII hexadecimal digits
//   10 firmware version, 2 bytes big-endian
//   12 payload, written to the device from offset 0
// Older bootloaders are sent the whole file as read, newer ones the payload.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace reflash {

inline constexpr std::size_t ModbusImageMaxBytes = 524288;
inline constexpr std::size_t ModbusImageHeaderSize = 12;

struct ModbusImage {
    std::uint8_t error = 0;
    // The file as read; emptied when the load fails.
    std::vector<std::uint8_t> bytes;
    std::uint32_t bytesRead = 0;
    // What the header declares, as far as it could be read.
    std::uint32_t payloadLength = 0;
    std::uint16_t bootloader = 0;
    std::uint16_t firmwareVersion = 0;

    // The payload within bytes; empty after a failed load.
    std::span<const std::uint8_t> Payload() const;
};

// Loads a ".cbin" file for the model. Every defect of the file gives error 1:
// a name not ending in ".cbin" (case-sensitive), a file that cannot be read,
// one shorter than its header, a payload length of 0 or beyond the bytes
// read, an identifier that is not four hexadecimal digits, a CRC mismatch.
// An identifier other than the one expected for the model and the file's
// firmware version gives error 11.
ModbusImage LoadModbusImage(const std::string& path, std::uint16_t model);
// The same for the bytes of a file whose name was accepted; at most the
// first 512 KiB are used.
ModbusImage LoadModbusImageFromBytes(std::span<const std::uint8_t> contents, std::uint16_t model);

// The bootloader identifier that bytes 6 to 9 of a file spell; 0 when the
// file is shorter or they are not four hexadecimal digits.
std::uint16_t ModbusImageBootloader(std::span<const std::uint8_t> contents);

// Whether path names a ".cbin" file (case-sensitive).
bool HasModbusImageExtension(const std::string& path);

} // namespace reflash
