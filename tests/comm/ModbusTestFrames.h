// Building RTU frames in the link tests: a frame with its CRC, frames joined.
#pragma once

#include "ModbusCrc.h"

#include <cstdint>
#include <vector>

namespace ModbusTestFrames {

using Bytes = std::vector<std::uint8_t>;

inline Bytes withCrc(Bytes frame) {
    const std::uint16_t crc = ModbusCrc(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace ModbusTestFrames
