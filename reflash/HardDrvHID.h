// The USB HID driver: the bootloader of most models enumerates as a HID
// device (vendor 0x2044, product 0x0810, its bootloader identifier as version
// number) and takes 64-byte output reports. All traffic goes to the device
// chosen with SelectDevice; every Write and Read looks it up again, so a
// device that re-enumerated is found under its new handle.
#pragma once

#include "HardDrvInterface.h"
#include "HidController.h"
#include "ReflashClock.h"

#include <array>
#include <memory>
#include <vector>

namespace reflash {

class HardDrvHID : public HardDrvInterface {
public:
    static constexpr std::size_t InputBufferSize = 128; // longer input reports are cut to this
    static constexpr std::uint32_t ReadTimeoutMs = 5000;
    static constexpr std::uint32_t ChangeWaitTimeoutMs = 10000;
    static constexpr std::uint32_t PollIntervalMs = 50;

    // The driver over the system's HID devices (hidapi) and the real clock.
    HardDrvHID();
    // The driver over the given controller (null: no device is ever found),
    // waiting on clock.
    HardDrvHID(std::unique_ptr<HidController> controller, ReflashClock& clock);
    ~HardDrvHID() override;

    // One output report to the selected device: report ID 0, the bytes, zeros
    // up to the device's output report length. False when no selected device
    // is present, the bytes do not fit one report, or the write fails.
    bool Write(std::span<const std::uint8_t> data) override;
    // Waits up to 5 s (pumping messages) for the next input report of the
    // selected device and copies it; expected is not used, buffer.size() is
    // the capacity. False when none came, no device is selected, or the
    // report does not fit (it is then kept for the next Read).
    bool Read(std::span<std::uint8_t> buffer, std::size_t expected, std::size_t& received) override;
    bool Open() override { return false; }
    bool Close() override { return false; }
    bool IsOpen() override { return false; }
    // With the change-wait flag clear: true at once. Else looks at the
    // device list afresh every 50 ms, pumping messages, until the selected
    // device is listed or the count differs from the count at the start
    // (true), or 10 s have passed (false). A selected device listed at the
    // start (it enumerated during an earlier wait) ends the wait at once.
    bool WaitDeviceListChange() override;

    // The device all HID traffic goes to.
    void SelectDevice(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t versionNumber);

    // The HID devices present now (the list is rebuilt on every call).
    const std::vector<HidDeviceInfo>& DeviceRecords();

private:
    void Rebuild();
    bool SelectPresentDevice();
    bool SelectionMatches(const HidDeviceInfo& device) const;
    // Whether the records of the last look hold the selected device.
    bool SelectedDeviceListed() const;

    std::unique_ptr<HidController> controller_;
    ReflashClock& clock_;
    std::vector<HidDeviceInfo> records_;
    std::uint16_t selectedVendor_ = 0;
    std::uint16_t selectedProduct_ = 0;
    std::uint16_t selectedVersion_ = 0;
    std::array<std::uint8_t, InputBufferSize> input_{};
    std::size_t inputLength_ = 0;
    bool dataReceived_ = false;
};

// ---- the exported entry layout

inline constexpr std::size_t DeviceListEntrySize = 1026;

// Writes one 1026-byte entry: vendor ID, product ID and version number (16
// bits each, little-endian), then four zero-terminated 255-byte texts: serial
// number, product name, vendor name, and the model name found by taking the
// version number as a bootloader identifier (empty when unknown).
void WriteDeviceListEntry(const HidDeviceInfo& device, std::uint8_t* entry);

} // namespace reflash
