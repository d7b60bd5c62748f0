/*
 * Builds the bootloader's 64-byte command reports, each zero-filled with the command in byte 0,
 * and decodes the reply to the info request.
 */
#include "HidReports.h"

#include <algorithm>
#include <stdexcept>

namespace reflash {

namespace {

HidReport Command(std::uint8_t command) {
    HidReport report(HidReportSize, 0);
    report[0] = command;
    return report;
}

} // namespace

HidReport HidInfoRequest() {
    return Command(0x02);
}

HidReport HidEraseReport() {
    return Command(0x04);
}

HidReport HidEndOfImageReport() {
    return Command(0x06);
}

HidReport HidRunApplicationReport() {
    return Command(0x08);
}

HidReport HidDataPacket(std::uint32_t address, std::span<const std::uint8_t> data) {
    if (data.size() > HidPacketMaxData)
        throw std::invalid_argument("HID packet data longer than a report holds");
    HidReport report = Command(0x05);
    for (int i = 0; i < 4; ++i)
        report[1 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    report[5] = static_cast<std::uint8_t>(data.size());
    // The data is right-aligned. With 32 data bytes, they fill bytes 32 to 63 and bytes 6 to 31
    // stay zero.
    std::copy(data.begin(), data.end(), report.end() - static_cast<std::ptrdiff_t>(data.size()));
    return report;
}

std::optional<HidBootloaderInfo> ParseHidInfoReply(std::span<const std::uint8_t> reply) {
    if (reply.size() < 8)
        return std::nullopt;
    HidBootloaderInfo info;
    // Byte 3 of the reply is not read.
    info.blockSize = reply[1];
    info.addressUnit = reply[2];
    for (int i = 0; i < 4; ++i)
        info.applicationStart |= static_cast<std::uint32_t>(reply[4 + i]) << (8 * i);
    return info;
}

} // namespace reflash
