// The update session: one loaded firmware image, the model's parameters from
// the model table, what the instrument reported about itself, and the
// progress of the step under way. Each update step is one method and runs on
// the caller's thread; every wait goes through the session's clock, whose
// pump lets the host's window messages run. A progress thread (TUpdateThread)
// reports the progress fields to a host callback while the steps write them;
// those fields are atomics, so a report may mix two moments but never tears
// a value.
//
// The working driver carries the bootloader traffic (the serial driver for
// the serial models, the HID driver for the others); the serial driver always
// talks to the instrument in its application mode. The working driver's
// HID-mode flag decides which bootloader protocol a step speaks.
#pragma once

#include "BootloaderExchanges.h"
#include "BootloaderFrames.h"
#include "HardDrvInterface.h"
#include "HardDrvSerial.h"
#include "HexImage.h"
#include "PortListing.h"
#include "ReflashClock.h"
#include "ReflashDll.h"
#include "SerialPortRecords.h"
#include "TUpdateThread.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace reflash {

// The host's progress callback is the exported interface's ProgressCallback:
// user value, write progress in percent (0 to 100), step index, time left as
// a fraction of a day.
using ProgressCallback = ::ProgressCallback;

class TReflash {
public:
    // Identification waits and tries.
    static constexpr std::uint32_t IdentifyWaitMs = 15000;
    static constexpr int IdentifyTries = 3;
    // The session's own port table.
    static constexpr std::size_t PortTableSize = 10;
    // How long the bootloader request and the return to the application look
    // for the instrument after each command.
    static constexpr std::uint32_t ReappearLimitMs = 100000;
    static constexpr std::uint32_t PlainWaitSliceMs = 10;
    // Bootloaders from this version on take the extended commands.
    static constexpr std::uint16_t ExtendedBootloaderVersion = 110;

    TReflash(ReflashClock& clock, PortLister ports);
    ~TReflash();
    TReflash(const TReflash&) = delete;
    TReflash& operator=(const TReflash&) = delete;

    // ---- load (construction and reload)
    // Loads the firmware file for the model with these drivers; the error
    // code tells the outcome. Nothing escapes: a failure that raises sets 1.
    void Load(const std::string& path, std::uint16_t model, HardDrvInterface* working,
              HardDrvSerial* serial) noexcept;
    // Puts new drivers in place of released ones without reloading the file.
    void BindDrivers(HardDrvInterface* working, HardDrvSerial* serial);

    // ---- the update steps
    bool EnterBootloaderMode(std::int32_t firstValue, std::int32_t secondValue);
    bool InitBootloaderMode();
    bool EraseMemory();
    bool WriteMemory();
    bool WriteProgramSize();
    bool EnterAppMode();
    bool VerifyFirmwareUpdate();

    // ---- progress
    std::uint8_t ErrorCode() const { return error_; }
    std::uint8_t StepIndex() const { return step_; }
    std::uint8_t Attempt() const { return attempt_; }
    // The step's text with " n/3" while an attempt is counted; nothing in
    // Modbus mode before an image was read, or in HID mode before a header
    // record was found.
    std::optional<std::string> StepDescription() const;
    // Elapsed over expected time in percent (rounded; at most 100).
    std::int32_t WriteProgress() const;
    // Expected minus elapsed milliseconds as a fraction of a day; 0 once the
    // elapsed time has passed the expected time.
    double TimeLeft() const;
    std::uint32_t ElapsedMs() const { return elapsed_; }
    std::uint32_t ExpectedMs() const { return expected_; }

    // Starts or resumes the progress thread with this callback and user
    // value; Hide pauses it.
    void Show(ProgressCallback callback, void* user);
    void Hide();
    // Computes the progress and calls the host's callback once.
    void ReportProgress();

    // ---- what the session knows
    std::uint16_t Model() const { return model_; }
    std::uint16_t FirmwareVersion() const { return firmwareVersion_; }
    // The bootloader identifier the loaded file declares; 0 before a header
    // record was found (hex) or when nothing was read (Modbus image).
    std::uint16_t FileBootloader() const;
    HardDrvInterface* WorkingDriver() const { return working_; }
    HardDrvSerial* SerialDriver() const { return serial_; }
    std::uint8_t FrameAddress() const { return frameAddress_; }
    std::uint16_t BootloaderVersion() const { return bootloaderVersion_; }
    std::uint16_t ApplicationVersion() const { return applicationVersion_; }
    bool InBootloader() const { return inBootloader_; }
    bool Identified() const { return identified_; }
    const std::array<std::string, 4>& IdentificationTexts() const { return texts_; }
    // The texts of the last successful identification.
    Identification LastIdentification() const;
    std::uint16_t DeviceBootloader() const { return deviceBootloader_; }
    std::uint32_t TotalBlocks() const { return totalBlocks_; }
    std::uint32_t BlocksSent() const { return blocksSent_; }
    std::uint32_t ShortSettleMs() const { return shortSettle_; }
    std::uint32_t LongSettleMs() const { return longSettle_; }
    std::uint16_t ModelRegisterNumber() const;
    bool ImageHeld() const { return !image_.empty(); }
    bool LinesHeld() const { return !lines_.empty(); }

    // Identifies the instrument over the serial port (opening it for the
    // question when it is closed, and closing it again then) and returns the
    // bootloader identifier its product code names; 0 when it does not answer.
    std::uint16_t ReportedBootloader();

    // ---- shared operations
    // Records the wait start and the expected time, then waits.
    void TimedWait(std::uint32_t durationMs, std::uint32_t expectedMs);
    // Waits, pumping messages and updating the elapsed time on every turn.
    void PlainWait(std::uint32_t durationMs);
    // Identification over the serial driver: with wait, up to 3 tries each
    // after a plain wait of 15 s; without, one try.
    bool Identify(bool wait);
    // Exactly one listed port whose friendly name names a model expecting the
    // device's bootloader: error 0, true. None: 15; several: 16.
    bool PortCheck();
    // Looks for the instrument on every listed port. Nothing when it was
    // found on none (error 14 or 15); else whether it runs its bootloader.
    std::optional<bool> PortScan();
    // Checks the loaded file against the model and sets the error code.
    std::uint8_t Validate();

private:
    bool HidMode() const { return working_ && working_->hidMode; }
    bool PortNumberSet() const { return serial_ && serial_->HasPort(); }
    bool OpenSerial() { return serial_ && serial_->Open(); }
    bool CloseSerial() { return serial_ && serial_->Close(); }
    void SetStep(std::uint8_t step, std::uint8_t attempt);
    void ResetBlockProgress();
    void CountBlock();
    void FreeImage();
    void FreeLines();

    // Modbus protocol
    bool EnterBootloaderModbus(std::int32_t firstValue, std::int32_t secondValue);
    bool BootloaderRequest();
    bool WriteRequestValue(std::uint16_t value, bool awaitEcho);
    bool WriteModelRegister(RegisterLayout layout, std::uint8_t function, std::uint16_t value, int attempts,
                            bool awaitEcho);
    bool ExtendedCommand(const Frame& request);
    bool InitBootloaderModbus();
    bool EraseModbus();
    bool WriteExtendedBlocks();
    bool WriteLegacyBlocks();
    bool EnterAppModbus();
    bool FoundInApplication(bool portOpens);

    // HID protocol
    bool EnterBootloaderHid();
    bool InitBootloaderHid();
    bool WriteHidPackets();
    bool EnterAppHid();

    ReflashClock& clock_;
    PortLister ports_;

    std::unique_ptr<TUpdateThread> thread_;
    HardDrvInterface* working_ = nullptr;
    HardDrvSerial* serial_ = nullptr;
    std::array<std::uint8_t, HexHeaderSize> header_{};
    bool headerFound_ = false;
    std::uint32_t headerAddress_ = HexHeaderAddress;
    std::uint8_t error_ = 0;
    std::atomic<std::uint8_t> step_{0};
    std::atomic<std::uint8_t> attempt_{0};
    std::uint32_t totalBlocks_ = 0;
    std::uint32_t blocksSent_ = 0;
    std::uint32_t blockTime_ = 0;
    std::uint64_t blockNoted_ = 0;
    std::uint64_t waitStart_ = 0;
    std::uint32_t applicationStart_ = 0;
    std::uint16_t blockSize_ = 0;
    std::uint8_t addressUnit_ = 0;
    std::uint16_t model_ = 0;
    std::uint16_t deviceBootloader_ = 0;
    std::uint16_t fileBootloader_ = 0;
    std::uint16_t bootloaderVersion_ = 0;
    std::uint8_t frameAddress_ = 0;
    bool alternateEntry_ = false;
    bool inBootloader_ = false;
    std::uint32_t payloadLength_ = 0;
    std::uint16_t extendedAddress_ = 0;
    std::uint32_t currentAddress_ = 0;
    std::uint16_t applicationVersion_ = 0;
    bool identified_ = false;
    std::uint8_t objectCount_ = 0;
    std::array<std::string, 4> texts_;
    std::vector<SerialPortRecord> portTable_;
    std::atomic<std::uint32_t> elapsed_{0};
    std::atomic<std::uint32_t> expected_{1};
    std::uint32_t shortSettle_ = 3000;
    std::uint32_t longSettle_ = 10000;
    std::mutex callbackMutex_;
    ProgressCallback callback_ = nullptr;
    void* user_ = nullptr;
    std::uint16_t firmwareVersion_ = 0;
    std::vector<std::uint8_t> image_; // the Modbus image file as read
    std::uint32_t bytesRead_ = 0;
    std::vector<std::string> lines_; // the hex image's lines
};

} // namespace reflash
