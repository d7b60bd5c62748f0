// A USB HID bootloader in software, for tests and demonstrations without the
// hardware: it enumerates like the instruments' bootloader, answers the info
// request, and records everything it is sent (erase, data packets, end of
// image, run application) as the raw reports and as the image it received.
// Its presence and its waits follow the clock it is given, so a test can let
// it appear after a delay without waiting for real.
//
// Given an application, it is the whole instrument of a HID model: it starts
// in its application, which answers Modbus on the serial side (the
// identification, the serial number, the bootloader entry frame) and is not
// listed as a HID device. The entry frame with the right entry code makes it
// jump into the bootloader, which is listed an enumeration delay after the
// entry, as a real one enumerates on its own time; the serial side is then
// silent. The run-application report ends the bootloader and brings the
// application back, reporting the firmware version of the header record it
// received. The serial side (AnswerSerial) may run on another thread than
// the HID side; everything else is for one thread.
#pragma once

#include "HidController.h"
#include "ReflashClock.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace reflash {

class SimulatedHidBootloader : public HidController {
public:
    // The instrument's application on the serial side.
    struct Application {
        std::uint8_t frameAddress = 1;
        // Identification objects 0 to 3.
        std::string vendorName = "Kelda";
        std::string productCode;
        std::string revision = "V1.00";
        std::string fourthText;
        std::uint32_t serialNumber = 0;
        // The entry code it obeys (0x64, or 0x55 for the alternate entry).
        std::uint8_t entryCode = 0x64;
        // Clock time from the entry frame until the bootloader is listed.
        std::uint32_t enumerationDelayMs = 1000;
    };

    struct Settings {
        HidDeviceInfo identity{0x2044, 0x0810, 48, "SIM0001", "Kelda Bootloader", "Kelda"};
        std::size_t outputReportLength = 65; // report ID included
        std::size_t inputReportLength = 64;  // length of its answers
        // What the info request answers.
        std::uint8_t blockSize = 32;
        std::uint8_t addressUnit = 2;
        std::uint32_t applicationStart = 0x2000;
        // None: the device is only the bootloader, listed as SetPresence says.
        std::optional<Application> application;
    };

    // The settings of an instrument of the model table running this firmware
    // version in its application: the bootloader the model has with that
    // version (its HID version number), the model's block size, address unit
    // and application start; the product code that names the bootloader
    // ("KX-48" for model 48, "0021" with the fourth text "144" for model 144,
    // else the identifier as four hexadecimal digits), the revision
    // "V<version/100>.<two digits>", the entry code 0x55 for model 48 and
    // for model 19 with firmware 4.00, 0x64 otherwise.
    static Settings ForModel(std::uint16_t model, std::uint16_t firmwareVersion);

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

    // ---- the application's serial side (thread-safe)
    // Takes the bytes a request burst brought (one or more Modbus frames)
    // and returns the answers; nothing for frames with a wrong CRC or
    // address, for the entry frame and the serial number writes (the library
    // reads no answer to them), and while the application is not running.
    std::vector<std::uint8_t> AnswerSerial(std::span<const std::uint8_t> bytes);
    bool ApplicationRunning() const;
    int BootloaderEntries() const;
    std::uint32_t SerialNumber() const;
    std::string Revision() const;
    // The packets' data since the last erase, by the address each carried.
    const std::map<std::uint32_t, std::vector<std::uint8_t>>& ImageByAddress() const { return image_; }

private:
    bool Present() const;
    void Take(std::span<const std::uint8_t> data);
    void ReturnToApplication();
    std::optional<std::uint16_t> ReceivedFirmwareVersion() const;
    std::vector<std::uint8_t> AnswerApplication(std::span<const std::uint8_t> frame);

    ReflashClock& clock_;
    Settings settings_;
    // Set by SetPresence, or by an entry; guarded by applicationMutex_ (the
    // entry comes on the serial side's thread).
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
    std::size_t packetsBeforeErase_ = 0;
    std::map<std::uint32_t, std::vector<std::uint8_t>> image_;

    // The application's state, shared with the serial side.
    mutable std::mutex applicationMutex_;
    std::optional<Application> application_;
    bool applicationRunning_ = false;
    int entries_ = 0;
};

} // namespace reflash
