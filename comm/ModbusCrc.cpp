/*
 * Computes the Modbus CRC-16 bit by bit, one byte at a time or over a whole frame.
 */
#include "ModbusCrc.h"

std::uint16_t ModbusCrcAdd(std::uint16_t crc, std::uint8_t byte) {
    crc ^= byte;
    // Each of the 8 shifts applies the polynomial when the low bit is 1.
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                        : static_cast<std::uint16_t>(crc >> 1);
    return crc;
}

std::uint16_t ModbusCrc(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = ModbusCrcInitial;
    for (const std::uint8_t byte : bytes)
        crc = ModbusCrcAdd(crc, byte);
    return crc;
}
