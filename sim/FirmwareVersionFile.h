// The file through which a firmware update done by another program (the
// demo's re-flash through the firmware library) tells the simulated
// instrument which firmware its application now runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The firmware version the file holds: one decimal number from 0 to 65535,
// blanks around it allowed. None when the file is missing, unreadable or
// holds anything else.
std::optional<std::uint16_t> readFirmwareVersionFile(const std::string& path);
