// What the USB HID driver needs from the system's HID access: the present
// devices, one opened device selected by its vendor ID, product ID and
// version number, output reports written to it and input reports read from
// it. One implementation uses hidapi, one Windows' own HID stack; a
// simulated bootloader device stands in for the hardware in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace reflash {

struct HidDeviceInfo {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0; // a bootloader reports its bootloader identifier here
    std::string serialNumber;        // UTF-8; empty when the device has none
    std::string productName;
    std::string vendorName;
};

class HidController {
public:
    virtual ~HidController() = default;

    // The HID devices present now, in the system's order.
    virtual std::vector<HidDeviceInfo> Enumerate() = 0;

    // Opens the first present device with these three numbers for reading
    // and writing, releasing any device opened before. False when there is
    // none or it cannot be opened.
    virtual bool Open(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t versionNumber) = 0;
    // The numbers of the opened device; nothing when none is open.
    virtual std::optional<HidDeviceInfo> OpenedDevice() const = 0;

    // Bytes of one output report of the opened device, report ID included
    // (65 for a device with 64-byte reports).
    virtual std::size_t OutputReportLength() const = 0;

    // Writes one output report: report ID in the first byte, then its data.
    virtual bool WriteOutputReport(std::span<const std::uint8_t> report) = 0;

    // The data of the next input report (without report ID 0), waiting at
    // most timeout for it; nothing when none came or the device failed.
    virtual std::optional<std::vector<std::uint8_t>> ReadInputReport(std::chrono::milliseconds timeout) = 0;

    // Closes the opened device, if any.
    virtual void Release() = 0;
};

// The controller over the system's HID devices: hidapi, or on Windows the
// system's own HID stack. Null when it cannot be initialised.
std::unique_ptr<HidController> MakeSystemHidController();

} // namespace reflash
