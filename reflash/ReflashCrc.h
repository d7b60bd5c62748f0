// The Modbus RTU CRC-16 (initial value 0xFFFF, reflected polynomial 0xA001)
// that closes every bootloader frame and checks ".cbin" payloads. The library
// keeps its own copy: it links nothing of the program's communication module.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace reflash {

std::uint16_t FrameCrc(std::span<const std::uint8_t> bytes);

// Appends the CRC of everything in frame, low byte first, as sent on the line.
void AppendFrameCrc(std::vector<std::uint8_t>& frame);

// Whether the last two bytes of frame are the CRC (low byte first) of the
// bytes before them. False for frames shorter than three bytes.
bool HasValidFrameCrc(std::span<const std::uint8_t> frame);

} // namespace reflash
