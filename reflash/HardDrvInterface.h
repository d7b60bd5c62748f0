// The common face of the firmware library's two transports: the serial
// driver (a COM port, Modbus frames) and the USB HID driver (bootloader
// reports). The update session talks to whichever it was given through this
// interface; the HID-mode flag tells it which bootloader protocol to speak.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace reflash {

class HardDrvInterface {
public:
    virtual ~HardDrvInterface() = default;

    // Sends the bytes as one frame or report. True when they went out.
    virtual bool Write(std::span<const std::uint8_t> data) = 0;

    // Receives into buffer and sets received to the number of bytes stored.
    // expected: the serial driver stops as soon as this many bytes arrived (0:
    // read until the line falls quiet); the HID driver ignores it. Neither
    // stores more than buffer.size() bytes. True when something arrived.
    virtual bool Read(std::span<std::uint8_t> buffer, std::size_t expected, std::size_t& received) = 0;

    // Receives one reply: like Read with no expected length, but a driver
    // that can tell may stop as soon as the bytes so far satisfy complete
    // (a whole frame) instead of waiting for the line to fall quiet. The
    // base reads until the line is quiet.
    virtual bool ReadReply(std::span<std::uint8_t> buffer, std::size_t& received,
                           const std::function<bool(std::span<const std::uint8_t>)>& complete) {
        (void)complete;
        return Read(buffer, 0, received);
    }

    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool IsOpen() = 0;

    // Waits for the list of devices to change (a device re-enumerating as its
    // bootloader); true when it did, or at once when no change is awaited.
    virtual bool WaitDeviceListChange() = 0;

    // WaitDeviceListChange really waits only while this is set.
    bool changeWait = false;
    // Set: the session speaks the USB HID bootloader protocol through this
    // driver; clear: the Modbus bootloader protocol.
    bool hidMode = false;

protected:
    HardDrvInterface() = default;
    HardDrvInterface(const HardDrvInterface&) = delete;
    HardDrvInterface& operator=(const HardDrvInterface&) = delete;
};

} // namespace reflash
