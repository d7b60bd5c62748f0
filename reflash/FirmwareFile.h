// A firmware file loaded for a model the way the update session loads it:
// a serial model takes a ".cbin" Modbus image, every other model a hex image
// with its header. Nothing escapes as an exception: a failure of any kind
// ends in an error code.
#pragma once

#include "HexImage.h"
#include "ModbusImage.h"

#include <cstdint>
#include <string>

namespace reflash {

struct FirmwareFile {
    std::uint8_t error = 0;
    bool modbusImage = false; // which of the two images below was loaded
    ModbusImage modbus;
    HexImage hex;

    // What the file declares, as far as it could be read (0 otherwise).
    std::uint16_t DeclaredBootloader() const;
    std::uint16_t DeclaredFirmwareVersion() const;
};

FirmwareFile LoadFirmwareFile(const std::string& path, std::uint16_t model) noexcept;

} // namespace reflash
