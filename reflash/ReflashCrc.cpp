/*
 * Computes the Modbus RTU CRC bit by bit, without a table, and appends it to or checks it against
 * frames with the low byte first.
 */
#include "ReflashCrc.h"

namespace reflash {

std::uint16_t FrameCrc(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

void AppendFrameCrc(std::vector<std::uint8_t>& frame) {
    const std::uint16_t crc = FrameCrc(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

bool HasValidFrameCrc(std::span<const std::uint8_t> frame) {
    // A frame needs at least one body byte besides its two CRC bytes.
    if (frame.size() < 3)
        return false;
    const std::size_t body = frame.size() - 2;
    const std::uint16_t crc = FrameCrc(frame.first(body));
    // Example: a CRC of 0x1234 must appear as 0x34 followed by 0x12.
    return frame[body] == (crc & 0xFF) && frame[body + 1] == (crc >> 8);
}

} // namespace reflash
