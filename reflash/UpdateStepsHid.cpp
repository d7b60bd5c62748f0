// The update steps of the HID models: the instrument is told over its serial
// port to jump into its bootloader, which enumerates as a USB HID device and
// takes the hex image's records in packets of the model's block size; the
// run report brings the application back on the serial port.
#include "TReflash.h"

#include "HidReports.h"
#include "ReflashErrors.h"
#include "UpdateStepTexts.h"

#include <algorithm>

namespace reflash {

namespace {

// Bootloaders that speak Modbus although the model is a HID one.
bool IsModbusBootloader(std::uint16_t bootloader) {
    return bootloader == 80 || bootloader == 128;
}

constexpr std::uint32_t EntrySettleMs = 5000;
constexpr std::size_t InfoReplyCapacity = 128;

} // namespace

bool TReflash::EnterBootloaderHid() {
    if (!serial_) {
        // Without a serial side the instrument is taken to wait in its bootloader.
        working_->changeWait = false;
        return true;
    }
    std::uint16_t bootloader = 0;
    if (PortNumberSet() && OpenSerial() && Identify(false)) {
        const BootloaderOfDevice device = BootloaderFromIdentification(LastIdentification());
        bootloader = device.identifier;
        alternateEntry_ = device.alternateEntry;
    }
    deviceBootloader_ = bootloader;
    const std::uint8_t entryCode =
        bootloader != 0 && alternateEntry_ ? AlternateBootloaderEntryCode : BootloaderEntryCode;
    if (IsModbusBootloader(bootloader)) {
        working_->hidMode = false;
        return true;
    }
    applicationVersion_ = Identify(false) ? static_cast<std::uint16_t>(VersionDigits(texts_[2])) : 0;
    if (!PortNumberSet()) {
        working_->changeWait = false;
        return true;
    }
    if (!OpenSerial())
        return false;
    SendBootloaderEntry(*serial_, frameAddress_, entryCode);
    clock_.PumpMessages();
    PlainWait(EntrySettleMs);
    if (!CloseSerial())
        return false;
    working_->hidMode = true;
    return true;
}

bool TReflash::InitBootloaderHid() {
    if (!working_->WaitDeviceListChange())
        return false;
    TimedWait(1000, 1000);
    if (addressUnit_ == 0) {
        // A model the table does not know: the bootloader tells its layout.
        if (!working_->Write(HidInfoRequest()))
            return false;
        std::array<std::uint8_t, InfoReplyCapacity> reply{};
        std::size_t received = 0;
        if (!working_->Read(reply, 0, received) || received == 0)
            return false;
        const std::optional<HidBootloaderInfo> info = ParseHidInfoReply(std::span(reply.data(), received));
        if (!info)
            return false;
        applicationStart_ = info->applicationStart;
        blockSize_ = info->blockSize;
        addressUnit_ = info->addressUnit;
    }
    return Validate() == ErrorNone;
}

bool TReflash::WriteHidPackets() {
    if (lines_.empty())
        return false;
    SetStep(StepUpdatingMemory, 0);
    const std::size_t blockSize = std::clamp<std::size_t>(blockSize_, 1, HidPacketMaxData);
    const std::uint32_t addressUnit = std::max<std::uint8_t>(addressUnit_, 1);
    std::vector<std::uint8_t> packet;
    std::uint32_t packetAddress = 0;

    // Sends the first block-size bytes; bytes beyond them (a record longer
    // than the room left) start the next packet at the following address.
    const auto sendPacket = [&]() {
        const std::vector<std::uint8_t> data(packet.begin(), packet.begin() + blockSize);
        packet.erase(packet.begin(), packet.begin() + blockSize);
        if (!working_->Write(HidDataPacket(packetAddress, data)))
            return false;
        packetAddress += static_cast<std::uint32_t>(blockSize / addressUnit);
        CountBlock();
        return true;
    };

    for (const std::string& line : lines_) {
        clock_.PumpMessages();
        const std::optional<HexRecord> record = ParseHexLine(line);
        if (!record)
            continue;
        switch (record->type) {
        case HexExtendedLinearAddress:
            if (record->data.size() >= 2)
                extendedAddress_ = static_cast<std::uint16_t>(record->data[0] << 8 | record->data[1]);
            break;
        case HexData: {
            const std::uint32_t address =
                (static_cast<std::uint32_t>(extendedAddress_) * 65536 + record->address) / addressUnit;
            ++blocksSent_;
            if (address < applicationStart_)
                break;
            if (packet.empty())
                packetAddress = address;
            currentAddress_ = address;
            packet.insert(packet.end(), record->data.begin(), record->data.end());
            while (packet.size() >= blockSize)
                if (!sendPacket())
                    return false;
            break;
        }
        case HexEndOfFile: {
            bool sent = true;
            if (!packet.empty()) {
                packet.resize(blockSize, 0xFF);
                sent = sendPacket();
            }
            return sent && working_->Write(HidEndOfImageReport());
        }
        default:
            break;
        }
    }
    FreeLines();
    return false;
}

bool TReflash::EnterAppHid() {
    clock_.SleepMs(100);
    TimedWait(1000, longSettle_ + 16000);
    if (!working_->Write(HidRunApplicationReport()))
        return false;
    if (CloseSerial()) {
        PlainWait(longSettle_);
        if (PortCheck() && FoundInApplication(OpenSerial()))
            return true;
    }
    CloseSerial();
    return false;
}

} // namespace reflash
