/*
 * Loads a firmware file for a model: IsSerialModel chooses between the Modbus image and the hex
 * image. The declared bootloader and firmware version are then read from whichever image the
 * modbusImage flag names, so that flag must match the image that was filled.
 */
#include "FirmwareFile.h"

#include "ModelTable.h"
#include "ReflashErrors.h"

namespace reflash {

std::uint16_t FirmwareFile::DeclaredBootloader() const {
    return modbusImage ? modbus.bootloader : hex.HeaderBootloader();
}

std::uint16_t FirmwareFile::DeclaredFirmwareVersion() const {
    return modbusImage ? modbus.firmwareVersion : hex.HeaderFirmwareVersion();
}

FirmwareFile LoadFirmwareFile(const std::string& path, std::uint16_t model) noexcept {
    FirmwareFile file;
    try {
        file.modbusImage = IsSerialModel(model);
        if (file.modbusImage) {
            file.modbus = LoadModbusImage(path, model);
            file.error = file.modbus.error;
        } else {
            file.hex = LoadHexImage(path, model);
            file.error = file.hex.error;
        }
    } catch (...) {
        // Anything thrown by the model check or by either loader becomes ErrorFileUnreadable. The
        // flag keeps whatever value it had when the throw happened.
        file.error = ErrorFileUnreadable;
    }
    return file;
}

} // namespace reflash
