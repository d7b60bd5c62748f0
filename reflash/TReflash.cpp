// The session's load, progress and the operations its steps share: waits,
// identification, the port check and the port scan.
#include "TReflash.h"

#include "FirmwareFile.h"
#include "ModelTable.h"
#include "ReflashErrors.h"
#include "UpdateStepTexts.h"

#include <algorithm>
#include <cstdio>

namespace reflash {

namespace {

// TimeLeft divides by this to turn seconds into a fraction of a day.
constexpr double SecondsPerDay = 86400.0;

struct SettleTimes {
    std::uint32_t shortMs;
    std::uint32_t longMs;
};

// How long an instrument needs to come back after leaving or entering its
// bootloader.
SettleTimes SettleTimesOf(std::uint16_t model) {
    // A model not listed here gets {3000, 10000}, which are the same values that shortSettle_ and
    // longSettle_ start with.
    switch (model) {
    case 512:
    case 544:
    case 577:
        return {15000, 70000};
    case 768:
        return {5000, 5000};
    case 176:
    case 177:
        return {3000, 3000};
    default:
        return {3000, 10000};
    }
}

} // namespace

TReflash::TReflash(ReflashClock& clock, PortLister ports) : clock_(clock), ports_(std::move(ports)) {}

// CloseSerial does nothing when no serial driver is bound.
TReflash::~TReflash() {
    CloseSerial();
    // The thread waits on a condition while paused, so ending it needs no resume.
    thread_.reset();
}

void TReflash::BindDrivers(HardDrvInterface* working, HardDrvSerial* serial) {
    working_ = working;
    serial_ = serial;
}

// Every per-session field is reset before the file is read, so a reload cannot keep values from
// the previous image. A model missing from the table leaves the block size, address unit, frame
// address and application start at 0.
void TReflash::Load(const std::string& path, std::uint16_t model, HardDrvInterface* working,
                    HardDrvSerial* serial) noexcept {
    try {
        BindDrivers(working, serial);
        bytesRead_ = 0;
        firmwareVersion_ = 0;
        extendedAddress_ = 0;
        currentAddress_ = 0;
        totalBlocks_ = 0;
        blocksSent_ = 0;
        blockTime_ = 0;
        headerFound_ = false;
        identified_ = false;
        step_ = StepIdentifying;
        attempt_ = 0;
        elapsed_ = 0;
        inBootloader_ = false;
        error_ = ErrorNone;
        expected_ = 1;
        headerAddress_ = HexHeaderAddress;
        FreeImage();
        FreeLines();
        fileBootloader_ = 0;
        payloadLength_ = 0;

        model_ = model;
        const ModelEntry* row = FindModel(model);
        applicationStart_ = row ? row->applicationStart : 0;
        blockSize_ = row ? row->blockSize : 0;
        addressUnit_ = row ? row->addressUnit : 0;
        frameAddress_ = row ? row->frameAddress : 0;
        const SettleTimes settle = SettleTimesOf(model);
        shortSettle_ = settle.shortMs;
        longSettle_ = settle.longMs;

        FirmwareFile file = LoadFirmwareFile(path, model);
        error_ = file.error;
        if (file.modbusImage) {
            bytesRead_ = file.modbus.bytesRead;
            payloadLength_ = file.modbus.payloadLength;
            fileBootloader_ = file.modbus.bootloader;
            firmwareVersion_ = file.modbus.firmwareVersion;
            image_ = std::move(file.modbus.bytes);
            // max guards against a zero block size from an unknown model. For example, 1000 bytes
            // in 256-byte blocks give 3 + 1 = 4 blocks, and 1024 bytes give 5.
            totalBlocks_ = bytesRead_ / std::max<std::uint16_t>(blockSize_, 1) + 1;
        } else {
            lines_ = std::move(file.hex.lines);
            headerFound_ = file.hex.headerFound;
            header_ = file.hex.header;
            firmwareVersion_ = file.hex.firmwareVersion;
            // A hex image counts one block per data record.
            totalBlocks_ = file.hex.dataRecords;
        }
    } catch (...) {
        error_ = ErrorFileUnreadable;
    }
}

// The choice depends on the model's kind, not on the driver's HID flag. Header bytes 6 and 7 are
// read little-endian: 0x34 and 0x12 give 0x1234.
std::uint16_t TReflash::FileBootloader() const {
    if (!IsSerialModel(model_))
        return headerFound_ ? static_cast<std::uint16_t>(header_[6] | header_[7] << 8) : 0;
    return bytesRead_ > 0 ? fileBootloader_ : 0;
}

Identification TReflash::LastIdentification() const {
    Identification identification;
    identification.objectCount = objectCount_;
    identification.texts = texts_;
    return identification;
}

std::uint16_t TReflash::ModelRegisterNumber() const {
    return ModelRegister(model_);
}

// HID mode checks the header record; the other mode compares the bootloader the model and firmware
// expect with the one the file declares.
std::uint8_t TReflash::Validate() {
    if (HidMode()) {
        error_ = ValidateHexHeader(header_, model_, firmwareVersion_);
        return error_;
    }
    error_ =
        ExpectedBootloader(model_, firmwareVersion_) == fileBootloader_ ? ErrorNone : ErrorBootloaderMismatch;
    return error_;
}

// ---- progress

void TReflash::SetStep(std::uint8_t step, std::uint8_t attempt) {
    step_ = step;
    attempt_ = attempt;
}

// attempt_ is read once, so the text shows one value even if a step changes it meanwhile. With
// attempt 2 the text gets " 2/3"; the 3 is fixed.
std::optional<std::string> TReflash::StepDescription() const {
    const std::string text = UpdateStepText(step_);
    if (HidMode())
        return headerFound_ ? std::optional<std::string>(text) : std::nullopt;
    if (bytesRead_ == 0)
        return std::nullopt;
    const unsigned attempt = attempt_;
    if (attempt == 0)
        return text;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, " %u/%u", attempt, 3u);
    return text + suffix;
}

// The expected time is raised to at least 1 so the division never divides by zero. Example:
// elapsed 1234 and expected 5000 give 24.68 + 0.5, which becomes 25.
std::int32_t TReflash::WriteProgress() const {
    const double expected = std::max<std::uint32_t>(expected_, 1);
    const double percent = static_cast<double>(elapsed_) / expected * 100.0 + 0.5;
    return static_cast<std::int32_t>(std::min(percent, 100.0));
}

// Each atomic is read once, so the check and the subtraction use the same values and the unsigned
// subtraction cannot wrap.
double TReflash::TimeLeft() const {
    const std::uint32_t elapsed = elapsed_;
    const std::uint32_t expected = expected_;
    if (elapsed > expected)
        return 0.0;
    return static_cast<double>(expected - elapsed) * 0.001 / SecondsPerDay;
}

// The callback and user value are copied under the mutex and the call is made after the lock is
// released. Show can then swap them while host code runs, and a call never mixes an old callback
// with a new user value.
void TReflash::ReportProgress() {
    ProgressCallback callback;
    void* user;
    {
        std::lock_guard lock(callbackMutex_);
        callback = callback_;
        user = user_;
    }
    if (callback)
        callback(user, static_cast<std::uint8_t>(WriteProgress()), step_, TimeLeft());
}

// The thread is made on the first Show and reports through ReportProgress. Resume returns false
// when the thread is already running, and that result is ignored here.
void TReflash::Show(ProgressCallback callback, void* user) {
    {
        std::lock_guard lock(callbackMutex_);
        callback_ = callback;
        user_ = user;
    }
    if (!thread_)
        thread_ = std::make_unique<TUpdateThread>([this] { ReportProgress(); });
    thread_->Resume();
}

// Pause waits for a report under way to finish, unless it is called from the callback.
void TReflash::Hide() {
    if (thread_)
        thread_->Pause();
}

void TReflash::ResetBlockProgress() {
    extendedAddress_ = 0;
    currentAddress_ = 0;
    blocksSent_ = 0;
    // Records the start, so the first CountBlock measures the first block.
    blockNoted_ = clock_.NowMs();
}

void TReflash::CountBlock() {
    const std::uint64_t now = clock_.NowMs();
    // The last block's time is applied to all blocks. Example: 40 blocks, the last took 250 ms, 10
    // sent: expected 10000 ms and elapsed 2500 ms, which is 25 %.
    blockTime_ = static_cast<std::uint32_t>(now - blockNoted_);
    expected_ = totalBlocks_ * blockTime_;
    elapsed_ = blocksSent_ * blockTime_;
    blockNoted_ = now;
}

void TReflash::FreeImage() {
    // shrink_to_fit only asks the vector to give its storage back; clear alone keeps the capacity.
    image_.clear();
    image_.shrink_to_fit();
}

void TReflash::FreeLines() {
    lines_.clear();
    lines_.shrink_to_fit();
}

// ---- shared operations

void TReflash::TimedWait(std::uint32_t durationMs, std::uint32_t expectedMs) {
    // waitStart_ is set only here, so any PlainWait that follows keeps counting elapsed_ from this
    // point.
    waitStart_ = clock_.NowMs();
    expected_ = expectedMs;
    PlainWait(durationMs);
}

// Pumps messages on every turn and sleeps in slices of at most PlainWaitSliceMs. For 25 ms it
// sleeps 10, 10 and 5.
void TReflash::PlainWait(std::uint32_t durationMs) {
    const std::uint64_t start = clock_.NowMs();
    for (;;) {
        const std::uint64_t now = clock_.NowMs();
        elapsed_ = static_cast<std::uint32_t>(now - waitStart_);
        clock_.PumpMessages();
        const std::uint64_t passed = now - start;
        if (passed >= durationMs)
            return;
        clock_.SleepMs(
            static_cast<std::uint32_t>(std::min<std::uint64_t>(PlainWaitSliceMs, durationMs - passed)));
    }
}

// With wait, each try follows a 15 s wait, so three failed tries take at least 45 s. A failed try
// leaves the fields from the last successful identification unchanged.
bool TReflash::Identify(bool wait) {
    if (!serial_)
        return false;
    const int tries = wait ? IdentifyTries : 1;
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (wait)
            PlainWait(IdentifyWaitMs);
        const std::optional<Identification> identification =
            reflash::Identify(*serial_, clock_, frameAddress_);
        if (!identification)
            continue;
        texts_ = identification->texts;
        objectCount_ = identification->objectCount;
        identified_ = true;
        inBootloader_ = IsBootloaderProductCode(identification->ProductCode());
        return true;
    }
    return false;
}

// Counts the listed ports whose friendly name gives, for applicationVersion_, the bootloader the
// device reported. Only exactly one match succeeds.
bool TReflash::PortCheck() {
    portTable_ = ports_ ? ports_(false, PortTableSize) : std::vector<SerialPortRecord>{};
    if (portTable_.empty()) {
        error_ = ErrorNoDevicePort;
        return false;
    }
    const auto count =
        std::count_if(portTable_.begin(), portTable_.end(), [this](const SerialPortRecord& port) {
            return ExpectedBootloaderByPortName(port.friendlyName, applicationVersion_) == deviceBootloader_;
        });
    error_ = count == 0 ? ErrorNoDevicePort : count == 1 ? ErrorNone : ErrorSeveralDevicePorts;
    return count == 1;
}

// The error starts as open-failed and becomes no-device once any port opens. The matching port is
// left open and selected; every other port that opened is closed again.
std::optional<bool> TReflash::PortScan() {
    if (!serial_)
        return std::nullopt;
    portTable_ = ports_ ? ports_(false, PortTableSize) : std::vector<SerialPortRecord>{};
    if (portTable_.empty())
        return std::nullopt;
    error_ = ErrorPortOpenFailed;
    for (const SerialPortRecord& port : portTable_) {
        serial_->SetPortName(port.name);
        if (!serial_->Open())
            continue;
        error_ = ErrorNoDevicePort;
        if (Identify(true) &&
            BootloaderFromIdentification(LastIdentification()).identifier == deviceBootloader_)
            return inBootloader_;
        serial_->Close();
    }
    return std::nullopt;
}

// The port is restored to the open or closed state it had before.
std::uint16_t TReflash::ReportedBootloader() {
    if (!serial_)
        return 0;
    const bool wasOpen = serial_->IsOpen();
    if (!wasOpen && (!serial_->HasPort() || !serial_->Open()))
        return 0;
    const bool answered = Identify(false);
    if (!wasOpen)
        serial_->Close();
    return answered ? BootloaderFromIdentification(LastIdentification()).identifier : 0;
}

} // namespace reflash
