// A USB HID bootloader in software, for tests and demonstrations without the
// hardware: it enumerates like the instruments' bootloader, answers the info
// request, and records everything it is sent (erase, data packets, end of
// image, run application) as the raw reports and as the image it received.
// Its presence and its waits follow the clock it is given, so a test can let
// it appear after a delay without waiting for real.
#pragma once

#include "HidController.h"
#include "ReflashClock.h"

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace reflash {

class SimulatedHidBootloader : public HidController {
public:
    struct Settings {
        HidDeviceInfo identity{0x2044, 0x0810, 48, "SIM0001", "Kelda Bootloader", "Kelda"};
        std::size_t outputReportLength = 65; // report ID included
        std::size_t inputReportLength = 64;  // length of its answers
        // What the info request answers.
        std::uint8_t blockSize = 32;
        std::uint8_t addressUnit = 2;
        std::uint32_t applicationStart = 0x2000;
    };

    // One data packet as the device took it apart.
    struct Packet {
        std::uint32_t address = 0;
        std::uint8_t blockSize = 0;
        std::vector<std::uint8_t> data; // the last blockSize bytes of the 64
    };

    SimulatedHidBootloader(ReflashClock& clock, Settings settings);
    explicit SimulatedHidBootloader(ReflashClock& clock) : SimulatedHidBootloader(clock, Settings{}) {}

    // ---- HidController
    std::vector<HidDeviceInfo> Enumerate() override;
    bool Open(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t versionNumber) override;
    std::optional<HidDeviceInfo> OpenedDevice() const override;
    std::size_t OutputReportLength() const override;
    bool WriteOutputReport(std::span<const std::uint8_t> report) override;
    std::optional<std::vector<std::uint8_t>> ReadInputReport(std::chrono::milliseconds timeout) override;
    void Release() override;

    // ---- staging
    // The bootloader is listed only from `from` until `until` (clock time in
    // ms); by default always. Leaving the list closes it.
    void SetPresence(std::uint64_t from, std::uint64_t until);
    // Other HID devices listed before the bootloader (a keyboard, a mouse).
    void AddOtherDevice(const HidDeviceInfo& device) { others_.push_back(device); }
    // Queues an input report as if the device had sent it unasked.
    void QueueInputReport(std::vector<std::uint8_t> report) { pending_.push_back(std::move(report)); }
    // Makes every following write fail.
    void SetWritesFail(bool fail) { writesFail_ = fail; }
    // Makes the device ignore info requests.
    void SetSilent(bool silent) { silent_ = silent; }

    // ---- what it was sent
    const std::vector<std::vector<std::uint8_t>>& OutputReports() const { return reports_; }
    int InfoRequests() const { return infoRequests_; }
    int Erases() const { return erases_; }
    const std::vector<Packet>& Packets() const { return packets_; }
    bool EndOfImage() const { return endOfImage_; }
    bool RunApplication() const { return runApplication_; }
    // Reports whose command byte it does not know.
    int UnknownReports() const { return unknownReports_; }
    // The packets' data since the last erase, by the address each carried.
    const std::map<std::uint32_t, std::vector<std::uint8_t>>& ImageByAddress() const { return image_; }

private:
    bool Present() const;
    void Take(std::span<const std::uint8_t> data);

    ReflashClock& clock_;
    Settings settings_;
    std::uint64_t presentFrom_ = 0;
    std::uint64_t presentUntil_ = UINT64_MAX;
    std::vector<HidDeviceInfo> others_;
    bool opened_ = false;
    bool writesFail_ = false;
    bool silent_ = false;
    std::deque<std::vector<std::uint8_t>> pending_;
    std::vector<std::vector<std::uint8_t>> reports_;
    int infoRequests_ = 0;
    int erases_ = 0;
    int unknownReports_ = 0;
    bool endOfImage_ = false;
    bool runApplication_ = false;
    std::vector<Packet> packets_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> image_;
};

} // namespace reflash
