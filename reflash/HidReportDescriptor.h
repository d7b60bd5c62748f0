// Reads a HID report descriptor far enough to know how long the device's
// output reports are, which the system's HID library does not tell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace reflash {

// Bytes of the longest output report the descriptor declares, report ID
// byte included (a device without numbered reports still takes report ID 0
// in front): 65 for 64 bytes of output data. 0 when it declares no output
// report or cannot be read.
std::size_t OutputReportLengthOf(std::span<const std::uint8_t> descriptor);

} // namespace reflash
