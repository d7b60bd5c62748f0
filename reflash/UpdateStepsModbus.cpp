// The update steps of the serial models, whose bootloader speaks Modbus:
// bootloaders below version 110 take single-register commands and legacy
// blocks of the whole file; newer ones take the extended commands and the
// payload only. The instrument is asked into its bootloader from its
// application with two values written to the model register, after which it
// may come back on its port or on another one.
#include "TReflash.h"

#include "ModbusImage.h"
#include "ModelTable.h"
#include "ReflashErrors.h"
#include "UpdateStepTexts.h"

#include <algorithm>

namespace reflash {

namespace {

constexpr std::uint8_t FunctionWriteSingle = 0x06;
constexpr std::uint8_t FunctionWriteMultiple = 0x10;
constexpr std::uint8_t FunctionPrivateWrite = 0x47;

enum CommandValue : std::uint16_t {
    ValueEraseFirst = 2,
    ValueEraseSecond = 3,
    ValueLeaveBootloader = 15,
    ValueRequestFirst = 16,
    ValueCommit = 17,
    ValueRequestSecond = 18,
};

// The register reads this once a command is done.
constexpr std::uint16_t ReadyValue = 2;
constexpr int RequestAttempts = 3;
constexpr int CommandTries = 3;
constexpr int BlockTries = 5;
constexpr std::uint32_t ExtendedCommandWaitMs = 1500;
constexpr std::uint32_t BlockPauseMs = 10;
constexpr std::uint32_t BlocksBetweenPumps = 10;
// The enter step of models 512 and 577 runs again once the instrument was
// asked into its bootloader; it gives up after this many runs.
constexpr int EnterRunsLimit = 3;

bool IsPreparedModel(std::uint16_t model) {
    return model == 512 || model == 544 || model == 577 || model == 768;
}

} // namespace

bool TReflash::WriteModelRegister(RegisterLayout layout, std::uint8_t function, std::uint16_t value,
                                  int attempts, bool awaitEcho) {
    if (!working_)
        return false;
    return WriteRegister(*working_, clock_, frameAddress_, layout, function, ModelRegisterNumber(), value,
                         attempts, awaitEcho);
}

// One half of the request into the bootloader, in the model's layout.
bool TReflash::WriteRequestValue(std::uint16_t value, bool awaitEcho) {
    if (model_ == 99 || model_ == 100)
        return WriteModelRegister(RegisterLayout::Multiple, FunctionPrivateWrite, value, 1, awaitEcho);
    if (model_ == 768)
        return WriteModelRegister(RegisterLayout::Single, FunctionPrivateWrite, value, 1, awaitEcho);
    return WriteModelRegister(RegisterLayout::Single, FunctionWriteSingle, value, 1, awaitEcho);
}

bool TReflash::ExtendedCommand(const Frame& request) {
    if (!serial_)
        return false;
    TimedWait(ExtendedCommandWaitMs, ExtendedCommandWaitMs);
    return ExtendedExchange(*serial_, clock_, request, ExtendedCommandTimeoutMs) == ExtendedOutcome::Done;
}

// ---- enter bootloader mode

bool TReflash::EnterBootloaderModbus(std::int32_t firstValue, std::int32_t secondValue) {
    for (int run = 0; run < EnterRunsLimit; ++run) {
        SetStep(StepEnteringBootloader, 0);
        if (PortNumberSet() && !OpenSerial()) {
            error_ = ErrorPortOpenFailed;
            return false;
        }
        if (!Identify(!identified_)) {
            CloseSerial();
            return false;
        }
        const BootloaderOfDevice device = BootloaderFromIdentification(LastIdentification());
        deviceBootloader_ = device.identifier;
        alternateEntry_ = device.alternateEntry;
        if (inBootloader_) {
            bootloaderVersion_ = static_cast<std::uint16_t>(VersionDigits(texts_[2]));
            return true;
        }
        applicationVersion_ = static_cast<std::uint16_t>(VersionDigits(texts_[2]));
        if (!PortCheck()) {
            CloseSerial();
            return false;
        }
        if (!IsPreparedModel(model_))
            return BootloaderRequest();
        // Answered or not, the instrument is asked all the same.
        if (serial_)
            SendPreparation(*serial_, clock_, frameAddress_, firstValue, secondValue);
        if (model_ == 544 || model_ == 768)
            return BootloaderRequest();
        // 512 and 577 come back in their bootloader on the next run.
        BootloaderRequest();
        PlainWait(3000);
    }
    CloseSerial();
    return false;
}

bool TReflash::BootloaderRequest() {
    if (!serial_)
        return false;
    for (int attempt = 1; attempt <= RequestAttempts; ++attempt) {
        attempt_ = static_cast<std::uint8_t>(attempt);
        TimedWait(1000, 19000);
        if (!WriteRequestValue(ValueRequestFirst, true))
            continue;
        // The instrument may leave for its bootloader before its answer.
        WriteRequestValue(ValueRequestSecond, model_ != 768);

        const std::uint64_t start = clock_.NowMs();
        while (clock_.NowMs() - start < ReappearLimitMs) {
            if (CloseSerial())
                TimedWait(shortSettle_, shortSettle_);
            if (OpenSerial()) {
                if (Identify(false)) {
                    bootloaderVersion_ = static_cast<std::uint16_t>(VersionDigits(texts_[2]));
                    if (inBootloader_)
                        return true;
                }
            } else if (PortScan() == std::optional<bool>(true)) {
                bootloaderVersion_ = static_cast<std::uint16_t>(VersionDigits(texts_[2]));
                return true;
            }
        }
    }
    CloseSerial();
    return false;
}

// ---- init and erase

bool TReflash::InitBootloaderModbus() {
    if (bootloaderVersion_ < ExtendedBootloaderVersion)
        return true;
    if (!WriteModelRegister(RegisterLayout::Multiple, FunctionWriteMultiple, ValueRequestFirst, 1, true))
        return false;
    if (!ExtendedCommand(ExtendedBootloaderIdentifier(frameAddress_, fileBootloader_)))
        return false;
    // Firmware below version 1.00 is not announced.
    if (firmwareVersion_ >= 100 && !ExtendedCommand(ExtendedFirmwareVersion(frameAddress_, firmwareVersion_)))
        return false;
    return ExtendedCommand(ExtendedImageSize(frameAddress_, bytesRead_));
}

bool TReflash::EraseModbus() {
    if (bootloaderVersion_ >= ExtendedBootloaderVersion)
        return ExtendedCommand(ExtendedErase(frameAddress_));
    if (!WriteModelRegister(RegisterLayout::Single, FunctionWriteSingle, ValueEraseFirst, CommandTries, true))
        return false;
    TimedWait(6000, 12000);
    if (!working_ || ReadRegister(*working_, clock_, frameAddress_, ModelRegisterNumber()) != ReadyValue)
        return false;
    if (!WriteModelRegister(RegisterLayout::Single, FunctionWriteSingle, ValueEraseSecond, CommandTries,
                            true))
        return false;
    PlainWait(6000);
    if (ReadRegister(*working_, clock_, frameAddress_, ModelRegisterNumber()) != ReadyValue)
        return false;
    elapsed_ = 12000;
    return true;
}

// ---- write

bool TReflash::WriteExtendedBlocks() {
    SetStep(StepSendingFirmware, 0);
    if (!serial_ || image_.size() < ModbusImageHeaderSize + static_cast<std::size_t>(payloadLength_))
        return false;
    const std::span<const std::uint8_t> payload =
        std::span<const std::uint8_t>(image_).subspan(ModbusImageHeaderSize, payloadLength_);
    const std::size_t blockSize = std::clamp<std::size_t>(blockSize_, 1, ExtendedBlockMaxData);
    while (currentAddress_ < payloadLength_) {
        const std::size_t length = std::min<std::size_t>(blockSize, payloadLength_ - currentAddress_);
        const Frame block =
            ExtendedBlock(frameAddress_, currentAddress_, payload.subspan(currentAddress_, length));
        bool written = false;
        // A lost or damaged answer may hide a block that arrived: when the
        // retry of such a block is answered for another sub-command, the
        // bootloader has moved on and the block counts as written.
        bool possiblyReceived = false;
        for (int tries = 0; tries < BlockTries && !written; ++tries) {
            switch (ExtendedExchange(*serial_, clock_, block, ExtendedBlockTimeoutMs)) {
            case ExtendedOutcome::Done:
                written = true;
                break;
            case ExtendedOutcome::NoAnswer:
                possiblyReceived = true;
                break;
            case ExtendedOutcome::OtherSubCommand:
                written = possiblyReceived;
                possiblyReceived = false;
                break;
            }
        }
        if (!written)
            return false;
        currentAddress_ += static_cast<std::uint32_t>(length);
        ++blocksSent_;
        CountBlock();
        if (blocksSent_ % BlocksBetweenPumps == 0)
            clock_.PumpMessages();
        clock_.SleepMs(BlockPauseMs);
    }
    return true;
}

bool TReflash::WriteLegacyBlocks() {
    SetStep(StepSendingFirmware, 0);
    const auto commitFailed = [this] {
        FreeImage();
        CloseSerial();
        return false;
    };
    if (bytesRead_ == 0 || image_.size() < bytesRead_ || !working_)
        return commitFailed();
    const std::span<const std::uint8_t> file(image_.data(), bytesRead_);
    const std::size_t blockSize = std::max<std::size_t>(blockSize_, 1);
    for (std::size_t offset = 0; offset < file.size();) {
        const std::size_t length = std::min(blockSize, file.size() - offset);
        if (!SendLegacyBlock(*working_, clock_, frameAddress_, static_cast<std::uint32_t>(offset),
                             file.subspan(offset, length)))
            return false;
        offset += length;
        currentAddress_ = static_cast<std::uint32_t>(offset);
        ++blocksSent_;
        CountBlock();
        SetStep(StepSendingFirmware, 0);
        clock_.PumpMessages();
        clock_.SleepMs(BlockPauseMs);
    }
    clock_.SleepMs(5000);

    SetStep(StepUpdatingMemory, 0);
    if (!WriteModelRegister(RegisterLayout::Single, FunctionWriteSingle, ValueCommit, CommandTries, true))
        return commitFailed();
    TimedWait(60000, 60000);
    if (ReadRegister(*working_, clock_, frameAddress_, ModelRegisterNumber()) != ReadyValue)
        return commitFailed();
    return true;
}

// ---- enter application mode

// After the port check passed: the instrument runs its application again.
bool TReflash::FoundInApplication(bool portOpens) {
    if (portOpens) {
        if (model_ == 99)
            return true;
        return Identify(true) && !inBootloader_;
    }
    // Found on another port, and not in its bootloader.
    return PortScan() == std::optional<bool>(false);
}

bool TReflash::EnterAppModbus() {
    if (!serial_)
        return false;
    const bool extended = bootloaderVersion_ >= ExtendedBootloaderVersion;
    for (int attempt = 1; attempt <= RequestAttempts; ++attempt) {
        attempt_ = static_cast<std::uint8_t>(attempt);
        if (extended && !WriteModelRegister(RegisterLayout::Multiple, FunctionWriteMultiple,
                                            ValueLeaveBootloader, 1, true))
            continue;
        SetStep(StepEnteringApplication, 0);
        if (extended)
            WriteModelRegister(RegisterLayout::Multiple, FunctionWriteMultiple, ValueRequestSecond, 1,
                               model_ != 768);
        else
            WriteModelRegister(RegisterLayout::Single, FunctionWriteSingle, ValueRequestSecond, 1, true);

        const std::uint64_t start = clock_.NowMs();
        while (clock_.NowMs() - start < ReappearLimitMs) {
            if (CloseSerial())
                TimedWait(longSettle_, longSettle_);
            if (!PortCheck())
                continue;
            if (FoundInApplication(OpenSerial()))
                return true;
        }
    }
    CloseSerial();
    return false;
}

} // namespace reflash
