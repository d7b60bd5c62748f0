/*
 * Drives a HID bootloader through a HidController. Every Write and Read first calls
 * SelectPresentDevice, which keeps an open handle that still matches the selected vendor, product
 * and version, and otherwise rebuilds the device list and reopens the device. Write drops stale
 * input reports before sending. Read polls until one report arrives or the timeout ends.
 * WaitDeviceListChange watches the rebuilt list for the selected device or a changed count, and
 * WriteDeviceListEntry packs one device into the exported layout.
 */
#include "HardDrvHID.h"

#include "ModelTable.h"
#include "SerialPortRecords.h"

#include <SystemText.h>

#include <algorithm>
#include <cstring>

namespace reflash {

namespace {

// Reports that arrived before a request belong to an earlier exchange; at
// most this many are dropped before a write.
constexpr int StaleReportsDropped = 64;

// Stores the word low byte first: 0x0810 is written as 0x10, then 0x08.
void PutWord(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

} // namespace

HardDrvHID::HardDrvHID() : HardDrvHID(MakeSystemHidController(), DefaultClock()) {}

HardDrvHID::HardDrvHID(std::unique_ptr<HidController> controller, ReflashClock& clock)
    : controller_(std::move(controller)), clock_(clock) {
    // The HID driver waits for devices to re-enumerate and makes the session speak the HID
    // protocol. A base driver has both flags clear.
    changeWait = true;
    hidMode = true;
}

HardDrvHID::~HardDrvHID() {
    if (controller_)
        controller_->Release();
}

void HardDrvHID::SelectDevice(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t versionNumber) {
    selectedVendor_ = vendorId;
    selectedProduct_ = productId;
    selectedVersion_ = versionNumber;
}

const std::vector<HidDeviceInfo>& HardDrvHID::DeviceRecords() {
    Rebuild();
    return records_;
}

void HardDrvHID::Rebuild() {
    records_.clear();
    if (controller_)
        records_ = controller_->Enumerate();
}

bool HardDrvHID::SelectionMatches(const HidDeviceInfo& device) const {
    return device.vendorId == selectedVendor_ && device.productId == selectedProduct_ &&
           device.versionNumber == selectedVersion_;
}

bool HardDrvHID::SelectPresentDevice() {
    if (!controller_)
        return false;
    const std::optional<HidDeviceInfo> opened = controller_->OpenedDevice();
    // A matching open handle is reused without enumerating. Any other handle falls through to a
    // fresh look at the device list.
    if (opened && SelectionMatches(*opened))
        return true;
    Rebuild();
    if (!SelectedDeviceListed()) {
        // The selected device is gone, so the stale handle is released; a re-enumerated device is
        // then opened anew on a later call.
        controller_->Release();
        return false;
    }
    return controller_->Open(selectedVendor_, selectedProduct_, selectedVersion_);
}

bool HardDrvHID::Write(std::span<const std::uint8_t> data) {
    if (!SelectPresentDevice())
        return false;
    const std::size_t length = controller_->OutputReportLength();
    // The first byte is the report ID. With an output report length of 65, at most 64 data bytes
    // fit; a length of 0 means nothing can be sent.
    if (length == 0 || data.size() > length - 1)
        return false;
    std::vector<std::uint8_t> report(length, 0); // report ID 0, then the data, zero-filled
    std::copy(data.begin(), data.end(), report.begin() + 1);

    // Clearing the flag and draining up to 64 queued reports with a zero timeout makes the next
    // Read wait for a report sent after this request, not an earlier reply.
    dataReceived_ = false;
    for (int dropped = 0; dropped < StaleReportsDropped; ++dropped)
        if (!controller_->ReadInputReport(std::chrono::milliseconds(0)))
            break;

    if (controller_->WriteOutputReport(report))
        return true;
    // The device may have gone away; the next operation looks it up afresh.
    controller_->Release();
    return false;
}

bool HardDrvHID::Read(std::span<std::uint8_t> buffer, std::size_t /*expected*/, std::size_t& received) {
    received = 0;
    if (!SelectPresentDevice())
        return false;
    const std::uint64_t start = clock_.NowMs();
    while (!dataReceived_) {
        std::optional<std::vector<std::uint8_t>> report =
            controller_->ReadInputReport(std::chrono::milliseconds(PollIntervalMs));
        if (report) {
            inputLength_ = std::min(report->size(), input_.size());
            std::copy_n(report->begin(), inputLength_, input_.begin());
            dataReceived_ = true;
            break;
        }
        // The timeout is checked only after a poll came back empty, so a Read may run past
        // ReadTimeoutMs by up to one poll.
        if (clock_.NowMs() - start >= ReadTimeoutMs)
            return false;
        clock_.PumpMessages();
    }
    // dataReceived_ stays set here, so the report kept in input_ is returned by the next Read with
    // a larger buffer.
    if (buffer.size() < inputLength_)
        return false;
    std::copy_n(input_.begin(), inputLength_, buffer.begin());
    received = inputLength_;
    dataReceived_ = false;
    return true;
}

bool HardDrvHID::SelectedDeviceListed() const {
    return std::any_of(records_.begin(), records_.end(),
                       [this](const HidDeviceInfo& device) { return SelectionMatches(device); });
}

bool HardDrvHID::WaitDeviceListChange() {
    if (!changeWait)
        return true;
    // A real bootloader enumerates some time after the entry command, often
    // during the settle wait before this one: then the count never changes
    // here, but the device waited for is already listed.
    Rebuild();
    if (SelectedDeviceListed())
        return true;
    const std::size_t count = records_.size();
    const std::uint64_t start = clock_.NowMs();
    while (clock_.NowMs() - start < ChangeWaitTimeoutMs) {
        clock_.SleepMs(PollIntervalMs);
        clock_.PumpMessages();
        Rebuild();
        // A change of count in either direction ends the wait, as does the selected device
        // appearing.
        if (records_.size() != count || SelectedDeviceListed())
            return true;
    }
    return false;
}

void WriteDeviceListEntry(const HidDeviceInfo& device, std::uint8_t* entry) {
    // With 255-byte texts, the four fields start at offsets 6, 261, 516 and 771, and the entry
    // ends at 1026.
    constexpr std::size_t text = 255;
    PutWord(entry, device.vendorId);
    PutWord(entry + 2, device.productId);
    PutWord(entry + 4, device.versionNumber);
    // The host reads the texts in the system's code page.
    WriteTextField(SystemText::fromUtf8(device.serialNumber), entry + 6, text);
    WriteTextField(SystemText::fromUtf8(device.productName), entry + 6 + text, text);
    WriteTextField(SystemText::fromUtf8(device.vendorName), entry + 6 + 2 * text, text);
    // A null model name is written as an empty text.
    const char* model = ModelName(ModelFromBootloader(device.versionNumber));
    WriteTextField(model ? model : "", entry + 6 + 3 * text, text);
}

} // namespace reflash
