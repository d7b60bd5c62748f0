/*
 * Simulates an instrument whose application answers Modbus frames on the serial side and whose
 * bootloader takes HID reports. On the HID side a test opens the device, and WriteOutputReport
 * strips the report ID and hands the data to Take, which records it by command byte and queues
 * answers that ReadInputReport returns. Present gates every HID call on the clock window and on
 * whether the application is running. AnswerSerial finds whole frames with a good CRC and hands
 * them to AnswerApplication; the entry frame stops the application and opens the bootloader's
 * window, and the run-application report ends it through ReturnToApplication. The presence window
 * and the application state sit under applicationMutex_ because the serial side may run on another
 * thread.
 */
#include "SimulatedHidBootloader.h"

#include "ModelTable.h"

#include <cstdio>

namespace reflash {

namespace {

// Data bytes of one report after the report ID; a packet's block sits at the end of these 64.
constexpr std::size_t ReportData = 64;
constexpr std::size_t PacketHeader = 6; // command, address (4), block size
constexpr std::size_t HeaderRecordSize = 16;

// Function codes of the application's frames; an error answer carries its function code with
// ExceptionBit set.
enum : std::uint8_t {
    ReadHoldingRegisters = 0x03,
    EncapsulatedInterface = 0x2B,
    WriteSerialNumber = 0x47,
    EntryCode = 0x64,
    AlternateEntryCode = 0x55,
    ExceptionBit = 0x80,
};

// The device's own Modbus CRC, kept apart from the library's frame builders
// so that a fault in those shows here.
std::uint16_t DeviceCrc(std::span<const std::uint8_t> bytes) {
    // CRC-16 with start value 0xFFFF and the reflected polynomial 0xA001, low bit first; frames
    // carry it low byte first.
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

bool DeviceCrcHolds(std::span<const std::uint8_t> frame) {
    // Fewer than 4 bytes cannot hold an address, a function code and the two CRC bytes.
    if (frame.size() < 4)
        return false;
    const std::uint16_t crc = DeviceCrc(frame.first(frame.size() - 2));
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

void CloseFrame(std::vector<std::uint8_t>& frame) {
    const std::uint16_t crc = DeviceCrc(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Modbus fields are big-endian: bytes 0x01, 0x02 read as 0x0102.
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// The length of the application's request frames, by function code: the
// identification (7), register 0/1 reads and serial number writes (8), the
// entry frame (7); 0 for anything else.
std::size_t ApplicationFrameLength(std::span<const std::uint8_t> start) {
    // The address, function code and one more byte are needed before a length can be told.
    if (start.size() < 3)
        return 0;
    switch (start[1]) {
    case EncapsulatedInterface:
        // Only the MEI type 0x0E, Read Device Identification, is a frame here.
        return start[2] == 0x0E ? 7 : 0;
    case ReadHoldingRegisters:
    case WriteSerialNumber:
        return 8;
    case EntryCode:
    case AlternateEntryCode:
        return 7;
    default:
        return 0;
    }
}

std::vector<std::uint8_t> ExceptionFrame(std::uint8_t address, std::uint8_t function, std::uint8_t code) {
    // For function 0x03 and code 0x02 the answer is address, 0x83, 0x02 and the CRC.
    std::vector<std::uint8_t> frame{address, static_cast<std::uint8_t>(function | ExceptionBit), code};
    CloseFrame(frame);
    return frame;
}

std::string RevisionOf(std::uint16_t firmwareVersion) {
    char text[16];
    // Firmware 402 gives "V4.02", 1234 gives "V12.34".
    std::snprintf(text, sizeof text, "V%u.%02u", firmwareVersion / 100u, firmwareVersion % 100u);
    return text;
}

} // namespace

SimulatedHidBootloader::Settings SimulatedHidBootloader::ForModel(std::uint16_t model,
                                                                  std::uint16_t firmwareVersion) {
    Settings settings;
    // The bootloader's identifier doubles as its HID version number, which Open must match.
    const std::uint16_t bootloader = ExpectedBootloader(model, firmwareVersion);
    settings.identity.versionNumber = bootloader;
    settings.blockSize = static_cast<std::uint8_t>(ModelBlockSize(model));
    settings.addressUnit = ModelAddressUnit(model);
    settings.applicationStart = ModelApplicationStart(model);

    Application application;
    application.frameAddress = ModelFrameAddress(model);
    application.revision = RevisionOf(firmwareVersion);
    application.fourthText = std::to_string(model);
    char code[8];
    // Bootloader 64 is told apart from 33 by the fourth object.
    std::snprintf(code, sizeof code, "%04X", unsigned(bootloader == 64 ? 33 : bootloader));
    application.productCode = code;
    // Model 48 names itself by the model table's name (empty when there is none) and obeys the
    // alternate entry code.
    if (model == 48) {
        const char* name = ModelName(48);
        application.productCode = name ? name : "";
        application.entryCode = AlternateEntryCode;
    }
    // Firmware 400 gives the revision "V4.00", so model 19 with that version obeys the alternate
    // entry code.
    if (model == 19 && application.revision.starts_with("V4.00"))
        application.entryCode = AlternateEntryCode;
    settings.application = application;
    return settings;
}

SimulatedHidBootloader::SimulatedHidBootloader(ReflashClock& clock, Settings settings)
    : clock_(clock), settings_(std::move(settings)) {
    application_ = settings_.application;
    // With an application the instrument starts running it, which keeps the bootloader off the
    // device list until an entry.
    applicationRunning_ = application_.has_value();
}

bool SimulatedHidBootloader::Present() const {
    const std::uint64_t now = clock_.NowMs();
    std::lock_guard lock(applicationMutex_);
    // While the application runs, the bootloader is hidden whatever the window says.
    if (application_ && applicationRunning_)
        return false;
    // The window is half-open: listed at presentFrom_, gone at presentUntil_.
    return now >= presentFrom_ && now < presentUntil_;
}

void SimulatedHidBootloader::SetPresence(std::uint64_t from, std::uint64_t until) {
    std::lock_guard lock(applicationMutex_);
    presentFrom_ = from;
    presentUntil_ = until;
}

std::vector<HidDeviceInfo> SimulatedHidBootloader::Enumerate() {
    // The other devices come first; the bootloader is appended last, and only while present.
    std::vector<HidDeviceInfo> devices = others_;
    if (Present())
        devices.push_back(settings_.identity);
    return devices;
}

bool SimulatedHidBootloader::Open(std::uint16_t vendorId, std::uint16_t productId,
                                  std::uint16_t versionNumber) {
    const HidDeviceInfo& me = settings_.identity;
    // All three identifiers must match a present device; a failed Open also drops an earlier
    // opening.
    opened_ = Present() && me.vendorId == vendorId && me.productId == productId &&
              me.versionNumber == versionNumber;
    return opened_;
}

std::optional<HidDeviceInfo> SimulatedHidBootloader::OpenedDevice() const {
    // Presence is checked again on each call, so a device that leaves the list counts as closed
    // without Release.
    if (!opened_ || !Present())
        return std::nullopt;
    return settings_.identity;
}

std::size_t SimulatedHidBootloader::OutputReportLength() const {
    return OpenedDevice() ? settings_.outputReportLength : 0;
}

bool SimulatedHidBootloader::WriteOutputReport(std::span<const std::uint8_t> report) {
    if (!OpenedDevice() || writesFail_)
        return false;
    // Recorded before the checks below, so a malformed report shows in OutputReports even though
    // the write returns false.
    reports_.emplace_back(report.begin(), report.end());
    // A device without numbered reports takes only report ID 0, and only
    // reports of exactly its length.
    if (report.size() != settings_.outputReportLength || report[0] != 0)
        return false;
    // Take sees the data without the report ID byte.
    Take(report.subspan(1));
    return true;
}

void SimulatedHidBootloader::Take(std::span<const std::uint8_t> data) {
    if (data.empty()) {
        ++unknownReports_;
        return;
    }
    switch (data[0]) {
    // Info request: the answer echoes 0x02, then the block size and the address unit, with the
    // application start little-endian in bytes 4 to 7, so 0x2000 gives 00 20 00 00. When silent it
    // is counted but nothing is queued.
    case 0x02: {
        ++infoRequests_;
        if (silent_)
            break;
        std::vector<std::uint8_t> answer(settings_.inputReportLength, 0);
        // An input report shorter than 8 bytes is queued as all zeros.
        if (answer.size() >= 8) {
            answer[0] = 0x02;
            answer[1] = settings_.blockSize;
            answer[2] = settings_.addressUnit;
            for (int i = 0; i < 4; ++i)
                answer[4 + i] = static_cast<std::uint8_t>(settings_.applicationStart >> (8 * i));
        }
        pending_.push_back(std::move(answer));
        break;
    }
    // Erase clears the image and marks where the packets after it begin; packets_ keeps the
    // earlier ones.
    case 0x04:
        ++erases_;
        image_.clear();
        packetsBeforeErase_ = packets_.size();
        break;
    case 0x05: {
        // A packet needs all 64 data bytes and a block of at most 58 bytes, so that the block
        // never reaches into the six header bytes.
        if (data.size() < ReportData || data[5] > ReportData - PacketHeader) {
            ++unknownReports_;
            break;
        }
        Packet packet;
        // The address is little-endian in bytes 1 to 4.
        for (int i = 0; i < 4; ++i)
            packet.address |= static_cast<std::uint32_t>(data[1 + i]) << (8 * i);
        packet.blockSize = data[5];
        // The block is right-aligned: block size 32 takes data bytes 32 to 63.
        packet.data.assign(data.begin() + (ReportData - packet.blockSize), data.begin() + ReportData);
        // A repeated address replaces the earlier data in the image, while packets_ keeps both.
        image_[packet.address] = packet.data;
        packets_.push_back(std::move(packet));
        break;
    }
    case 0x06:
        endOfImage_ = true;
        break;
    case 0x08:
        runApplication_ = true;
        ReturnToApplication();
        break;
    default:
        ++unknownReports_;
        break;
    }
}

std::optional<std::vector<std::uint8_t>>
SimulatedHidBootloader::ReadInputReport(std::chrono::milliseconds timeout) {
    if (!OpenedDevice())
        return std::nullopt;
    // An empty queue costs the full timeout on the given clock, so a scaled clock shortens the
    // wait in tests.
    if (pending_.empty()) {
        // Nothing will arrive: the wait passes on the clock.
        clock_.SleepMs(static_cast<std::uint32_t>(timeout.count()));
        return std::nullopt;
    }
    std::vector<std::uint8_t> report = std::move(pending_.front());
    pending_.pop_front();
    return report;
}

void SimulatedHidBootloader::Release() {
    // Only the open flag is cleared; queued answers and the records stay.
    opened_ = false;
}

std::optional<std::uint16_t> SimulatedHidBootloader::ReceivedFirmwareVersion() const {
    // The header record travels as data like any other record; it is found
    // by its signature wherever a packet carries it.
    for (std::size_t i = packetsBeforeErase_; i < packets_.size(); ++i) {
        const std::vector<std::uint8_t>& data = packets_[i].data;
        for (std::size_t at = 0; at + HeaderRecordSize <= data.size(); at += HeaderRecordSize) {
            const std::uint8_t* record = data.data() + at;
            if (record[0] == 'Z' && record[2] == 0x44 && record[3] == 0x20 && record[4] == 0x10 &&
                record[5] == 0x08)
                return static_cast<std::uint16_t>(record[8] | record[9] << 8);
        }
    }
    return std::nullopt;
}

void SimulatedHidBootloader::ReturnToApplication() {
    // A device that is only a bootloader records the report and stays as it is.
    if (!application_)
        return;
    const std::optional<std::uint16_t> version = ReceivedFirmwareVersion();
    const std::uint64_t now = clock_.NowMs();
    // Closing here makes later HID calls fail, and setting presentUntil_ to now takes the
    // bootloader off the list at once because the window is half-open.
    opened_ = false;
    std::lock_guard lock(applicationMutex_);
    presentUntil_ = now; // the bootloader leaves the device list
    if (version)
        application_->revision = RevisionOf(*version);
    applicationRunning_ = true;
}

std::vector<std::uint8_t> SimulatedHidBootloader::AnswerSerial(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(applicationMutex_);
    std::vector<std::uint8_t> answers;
    std::size_t at = 0;
    // A byte that does not begin a whole frame with a good CRC is skipped, so stray bytes before a
    // frame are passed over and the frame is still answered.
    while (application_ && at < bytes.size()) {
        const std::span<const std::uint8_t> rest = bytes.subspan(at);
        const std::size_t length = ApplicationFrameLength(rest);
        if (length == 0 || length > rest.size() || !DeviceCrcHolds(rest.first(length))) {
            ++at; // not a frame here: look for one further on
            continue;
        }
        at += length;
        // A frame for another address, or one sent while the application is stopped, is consumed
        // without an answer and not searched again.
        if (!applicationRunning_ || rest[0] != application_->frameAddress)
            continue;
        const std::vector<std::uint8_t> answer = AnswerApplication(rest.first(length));
        answers.insert(answers.end(), answer.begin(), answer.end());
    }
    return answers;
}

// One whole frame with a good CRC, at the application's address.
std::vector<std::uint8_t> SimulatedHidBootloader::AnswerApplication(std::span<const std::uint8_t> frame) {
    // Called only from AnswerSerial, with applicationMutex_ held and an application present.
    Application& application = *application_;
    const std::uint8_t address = frame[0];
    const std::uint8_t function = frame[1];
    std::vector<std::uint8_t> answer{address, function};
    switch (function) {
    case EncapsulatedInterface: {
        // Read Device Identification, basic stream from object 0: the four objects.
        if (frame[3] != 0x01 || frame[4] != 0x00)
            return ExceptionFrame(address, function, 0x03);
        // MEI type, read code, conformity level, more-follows 0, next object 0, and the object
        // count 4.
        answer.insert(answer.end(), {0x0E, 0x01, 0x01, 0x00, 0x00, 0x04});
        const std::string* objects[] = {&application.vendorName, &application.productCode,
                                        &application.revision, &application.fourthText};
        for (std::uint8_t id = 0; id < 4; ++id) {
            answer.push_back(id);
            // Each object is its id, a one-byte length, then its text.
            answer.push_back(static_cast<std::uint8_t>(objects[id]->size()));
            answer.insert(answer.end(), objects[id]->begin(), objects[id]->end());
        }
        break;
    }
    case ReadHoldingRegisters: {
        // Only a read of two registers from register 0 is answered: byte count 4, then the serial
        // number big-endian, so 0x12345678 gives 12 34 56 78.
        if (Word(frame, 2) != 0 || Word(frame, 4) != 2)
            return ExceptionFrame(address, function, 0x02);
        answer.push_back(4);
        for (int shift = 24; shift >= 0; shift -= 8)
            answer.push_back(static_cast<std::uint8_t>(application.serialNumber >> shift));
        break;
    }
    case WriteSerialNumber: {
        // Register 0 holds the high half and register 1 the low half: 0x1234 to 0 then 0x5678 to 1
        // gives 0x12345678.
        const std::uint16_t reg = Word(frame, 2);
        const std::uint32_t half = Word(frame, 4);
        if (reg == 0)
            application.serialNumber = (application.serialNumber & 0x0000FFFF) | half << 16;
        else if (reg == 1)
            application.serialNumber = (application.serialNumber & 0xFFFF0000) | half;
        else
            return ExceptionFrame(address, function, 0x02);
        // The library reads no answer here and sends the low half at once:
        // an echo would only wait in the line for its next request.
        return {};
    }
    default: // an entry code: the other one, or one with stray bytes, is not obeyed
        // The entry frame's three bytes after the function code must all be zero.
        if (function == application.entryCode && frame[2] == 0 && frame[3] == 0 && frame[4] == 0) {
            applicationRunning_ = false;
            // The bootloader enumerates on its own time after the jump,
            // whether or not anyone looks at the device list meanwhile.
            presentFrom_ = clock_.NowMs() + application.enumerationDelayMs;
            presentUntil_ = UINT64_MAX;
            ++entries_;
        }
        return {};
    }
    // Positive answers get their CRC here; error answers were closed by ExceptionFrame.
    CloseFrame(answer);
    return answer;
}

bool SimulatedHidBootloader::ApplicationRunning() const {
    std::lock_guard lock(applicationMutex_);
    return applicationRunning_;
}

int SimulatedHidBootloader::BootloaderEntries() const {
    std::lock_guard lock(applicationMutex_);
    return entries_;
}

std::uint32_t SimulatedHidBootloader::SerialNumber() const {
    std::lock_guard lock(applicationMutex_);
    // Without an application the serial number is 0 and the revision empty.
    return application_ ? application_->serialNumber : 0;
}

std::string SimulatedHidBootloader::Revision() const {
    std::lock_guard lock(applicationMutex_);
    return application_ ? application_->revision : std::string();
}

} // namespace reflash
