// The USB HID bootloader's reports: 64 data bytes each, a command in the
// first byte. The HID driver puts report ID 0 in front and pads them to the
// device's output report length.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace reflash {

inline constexpr std::size_t HidReportSize = 64;
// Data bytes a packet can carry after its command, address and size.
inline constexpr std::size_t HidPacketMaxData = HidReportSize - 6;

using HidReport = std::vector<std::uint8_t>;

HidReport HidInfoRequest();          // 0x02; answered with one input report
HidReport HidEraseReport();          // 0x04
HidReport HidEndOfImageReport();     // 0x06
HidReport HidRunApplicationReport(); // 0x08

// 0x05, address (4 bytes, little-endian), block size, zeros, then the data
// in the last data.size() bytes of the 64. The data is one packet's worth
// (the model's block size), at most 58 bytes.
HidReport HidDataPacket(std::uint32_t address, std::span<const std::uint8_t> data);

struct HidBootloaderInfo {
    std::uint8_t blockSize = 0;
    std::uint8_t addressUnit = 0;
    std::uint32_t applicationStart = 0;
};

// The answer to the info request: byte 1 block size, byte 2 address unit,
// bytes 4 to 7 application start (little-endian). Nothing when the answer is
// shorter than 8 bytes.
std::optional<HidBootloaderInfo> ParseHidInfoReply(std::span<const std::uint8_t> reply);

} // namespace reflash
