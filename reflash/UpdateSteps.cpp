// The seven update steps as the host calls them: each sets its step index
// and hands over to the protocol that the working driver speaks.
#include "TReflash.h"

#include "HidReports.h"
#include "UpdateStepTexts.h"

namespace reflash {

// The two values reach only the Modbus path, which sends them to the models that need preparing;
// HID models ignore them.
bool TReflash::EnterBootloaderMode(std::int32_t firstValue, std::int32_t secondValue) {
    SetStep(StepEnteringBootloader, 0);
    return HidMode() ? EnterBootloaderHid() : EnterBootloaderModbus(firstValue, secondValue);
}

bool TReflash::InitBootloaderMode() {
    return HidMode() ? InitBootloaderHid() : InitBootloaderModbus();
}

bool TReflash::EraseMemory() {
    SetStep(StepErasing, 0);
    if (!HidMode())
        return EraseModbus();
    const bool sent = working_->Write(HidEraseReport());
    // The wait runs whether or not the erase report went out, and the result reflects only the
    // send, not erase completion.
    TimedWait(3000, 3000);
    return sent;
}

bool TReflash::WriteMemory() {
    ResetBlockProgress();
    if (HidMode())
        return WriteHidPackets();
    // Bootloaders from the extended version up take payload-only blocks; older ones take the whole
    // file.
    return bootloaderVersion_ >= ExtendedBootloaderVersion ? WriteExtendedBlocks() : WriteLegacyBlocks();
}

bool TReflash::WriteProgramSize() {
    // Nothing to announce counts as success: no working driver, a HID model, or a legacy
    // bootloader.
    if (!working_ || HidMode() || bootloaderVersion_ < ExtendedBootloaderVersion)
        return true;
    SetStep(StepTestingFirmware, 0);
    return ExtendedCommand(ExtendedFinish(frameAddress_));
}

bool TReflash::EnterAppMode() {
    SetStep(StepEnteringApplication, 0);
    return HidMode() ? EnterAppHid() : EnterAppModbus();
}

bool TReflash::VerifyFirmwareUpdate() {
    if (model_ == 99) {
        CloseSerial();
        return true;
    }
    // The third identification text's version digits must equal the image's firmware version,
    // otherwise the update fails.
    if (VersionDigits(texts_[2]) != firmwareVersion_) {
        CloseSerial();
        return false;
    }
    // Setting elapsed to the expected total makes the last report show completion.
    elapsed_ = expected_.load();
    if (thread_)
        ReportProgress();
    CloseSerial();
    FreeImage();
    return true;
}

} // namespace reflash
