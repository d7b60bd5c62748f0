// The Modbus CRC-16 that closes every RTU frame, on the serial line and over
// TCP alike; the firmware library and the simulator frame with it too.
#pragma once

#include <cstdint>
#include <span>

inline constexpr std::uint16_t ModbusCrcInitial = 0xFFFF;

// Folds one byte into a running CRC (reflected polynomial 0xA001).
std::uint16_t ModbusCrcAdd(std::uint16_t crc, std::uint8_t byte);

// The CRC of a whole frame, starting from 0xFFFF. It is sent low byte first.
std::uint16_t ModbusCrc(std::span<const std::uint8_t> bytes);
