// The session's 8-bit error codes, read by the host with ReflashGetError.
// The library keeps no texts for them: the host shows its own message.
#pragma once

#include <cstdint>

namespace reflash {

enum ReflashErrorCode : std::uint8_t {
    ErrorNone = 0,
    // The file could not be opened, read or parsed, declares a length of 0,
    // fails its checksum, or loading raised.
    ErrorFileUnreadable = 1,
    // A hex line is malformed: bad checksum, a data record of other than 16 or
    // 32 bytes, or a record type above 5.
    ErrorHexLineMalformed = 2,
    // The hex file's line list could not be built.
    ErrorHexLineListMissing = 4,
    // No header record, or its first byte is not "Z".
    ErrorHexHeaderMissing = 7,
    // The header's model byte is not the low byte of the model identifier.
    ErrorHexHeaderModel = 8,
    // The header's first signature word is not 0x2044.
    ErrorHexHeaderVendor = 9,
    // The header's second signature word is not 0x0810.
    ErrorHexHeaderProduct = 10,
    // The file's bootloader identifier is not the one the model and the
    // file's firmware version call for.
    ErrorBootloaderMismatch = 11,
    // The serial port could not be opened, or a scan found the device on no port.
    ErrorPortOpenFailed = 14,
    // No serial port belongs to the device.
    ErrorNoDevicePort = 15,
    // More than one serial port belongs to the device.
    ErrorSeveralDevicePorts = 16,
};

} // namespace reflash
