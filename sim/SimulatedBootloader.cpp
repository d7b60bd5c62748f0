/*
 * Plays the bootloader side of a serial instrument over Modbus PDUs. handleRequest sends each
 * request either to the application-mode path, which only watches for the value sequence and
 * preparation command that lead into the bootloader, or to the bootloader-mode dispatcher, which
 * picks the legacy or the extended command set from the version digits of the revision. Both
 * command sets share one transfer state (Idle, EraseBegun, Erased, Complete), the received_ buffer
 * that storeBlock writes into, and the stored_ copy that complete() takes. Running the application
 * leaves bootloader mode only when nothing is erased or the image is complete. Model-register
 * writes, mode changes, stored images and new firmware versions are queued in events_ until
 * takeEvents drains them.
 */
#include "SimulatedBootloader.h"

#include "ModbusCrc.h"
#include "ModelTable.h"

#include <algorithm>
#include <cstdio>

namespace {

// Function codes the simulator recognises; any other code in bootloader mode gets exception 01.
enum : std::uint8_t {
    ReadHoldingRegisters = 0x03,
    WriteSingleRegister = 0x06,
    WriteMultipleRegisters = 0x10,
    EncapsulatedInterface = 0x2B,
    PrivateWrite = 0x47,
    LegacyBlock = 0x48,
    Preparation = 0x65,
};

// MEI types after 0x2B: 0x0E is the standard Modbus device identification, and 0x80 selects the
// extended bootloader commands.
constexpr std::uint8_t DeviceIdentificationMei = 0x0E;
constexpr std::uint8_t BootloaderMei = 0x80;

// Values written to the model register. Which of them a request accepts depends on the mode and on
// whether the bootloader is legacy or extended.
enum : std::uint16_t {
    ValueLegacyErase = 2,
    ValueLegacyEraseSecond = 3,
    ValueLeavePrepare = 15,
    ValueRequest = 16,
    ValueLegacyCommit = 17,
    ValueRunApplication = 18,
};

// Sub-command byte at index 3 of an extended 0x2B/0x80 request.
enum : std::uint8_t {
    SubErase = 0x00,
    SubIdentifier = 0x01,
    SubFirmwareVersion = 0x02,
    SubImageSize = 0x03,
    SubBlock = 0x04,
    SubFinish = 0x05,
};

// Reads a big-endian 16-bit value, so the caller must have checked that the span holds index at +
// 1. For example, bytes 07 D0 give 2000.
std::uint16_t word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// Reads a big-endian 32-bit value, so bytes 00 00 04 0C give 1036.
std::uint32_t longWord(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t(word(bytes, at)) << 16 | word(bytes, at + 2);
}

// The register each model's bootloader commands are written to.
std::uint16_t modelRegisterOf(std::uint16_t model) {
    // Any model not listed here, including 512, 544 and 577, uses register 1026.
    switch (model) {
    case 99:
        return 2000;
    case 100:
        return 56;
    case 768:
        return 4059;
    default:
        return 1026;
    }
}

// How the application of each model is asked into its bootloader: function
// 0x47 with the multiple-register layout (99, 100), 0x47 with the
// single-register layout (768), or function 6 (512, 544, 577).
struct RequestLayout {
    std::uint8_t function;
    bool multiple;
};

RequestLayout requestLayoutOf(std::uint16_t model) {
    switch (model) {
    case 99:
    case 100:
        return {PrivateWrite, true};
    case 768:
        return {PrivateWrite, false};
    default:
        return {WriteSingleRegister, false};
    }
}

// Only these four models accept 0x65 in application mode. For any other model, 0x65 fails the
// layout check and is left to the application.
bool takesPreparation(std::uint16_t model) {
    return model == 512 || model == 544 || model == 577 || model == 768;
}

// Returns the value of one ASCII hex digit in either case, or -1 for any other byte, which makes
// checkedModbusImage refuse the header.
int hexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

// Both conditions must hold: the model is a serial model, and it is also present in the model
// table.
bool isSimulatedBootloaderModel(std::uint16_t model) {
    return reflash::IsSerialModel(model) && reflash::FindModel(model) != nullptr;
}

// Models 99 and 100 report their own number in decimal. The others report the table's bootloader
// identifier in hexadecimal: identifier 0x1A2 gives "01A2", and a model missing from the table
// gives "0000".
std::string applicationProductCode(std::uint16_t model) {
    if (model == 99 || model == 100) {
        char text[8];
        std::snprintf(text, sizeof text, "%04u", unsigned(model));
        return text;
    }
    const reflash::ModelEntry* row = reflash::FindModel(model);
    char text[8];
    std::snprintf(text, sizeof text, "%04X", row ? unsigned(row->bootloaderIdentifier) : 0u);
    return text;
}

std::uint32_t revisionDigits(const std::string& revision) {
    // Every decimal digit is appended and any other character is skipped, so "V2.3.4" gives 234.
    // The 64-bit accumulator is clamped to 0xFFFFFFFF after each digit, so a long run of digits
    // saturates instead of wrapping.
    std::uint64_t value = 0;
    for (const char c : revision) {
        if (c >= '0' && c <= '9')
            value = std::min<std::uint64_t>(value * 10 + std::uint64_t(c - '0'), 0xFFFFFFFFu);
    }
    return static_cast<std::uint32_t>(value);
}

// mode_ is initialised from settings_ after the move, which works because settings_ is declared
// before mode_. A model missing from the table leaves the identifier and block size at 0, and a
// block size of 0 makes storeBlock refuse every block.
SimulatedBootloader::SimulatedBootloader(BootloaderSettings settings)
    : settings_(std::move(settings)), mode_(settings_.startMode) {
    const reflash::ModelEntry* row = reflash::FindModel(settings_.model);
    modelRegister_ = modelRegisterOf(settings_.model);
    bootloaderIdentifier_ = row ? row->bootloaderIdentifier : 0;
    blockSize_ = row ? row->blockSize : 0;
    version_ = revisionDigits(settings_.revision);
}

std::string SimulatedBootloader::productCode() const {
    char text[24];
    std::snprintf(text, sizeof text, "%04X BOOTLOADER", unsigned(bootloaderIdentifier_));
    return text;
}

// Swapping with an empty vector hands over the queue and leaves events_ empty, so each event is
// returned exactly once.
std::vector<InstrumentEvent> SimulatedBootloader::takeEvents() {
    std::vector<InstrumentEvent> events;
    events.swap(events_);
    return events;
}

void SimulatedBootloader::enter(InstrumentMode mode) {
    // Both session flags are cleared on every mode change, so value 16 must be written again
    // before the next 18 or extended command is taken.
    mode_ = mode;
    requestBegun_ = false;
    sessionOpen_ = false;
    // The event value is 1 on entering bootloader mode and 0 on entering application mode.
    events_.push_back({InstrumentEvent::ModeChanged, 0, mode == InstrumentMode::Bootloader ? 1 : 0});
}

void SimulatedBootloader::noteWrite(std::uint16_t value) {
    // The write is always reported against the model register, with the 16-bit value reinterpreted
    // as signed.
    events_.push_back({InstrumentEvent::RegisterWritten, modelRegister_, static_cast<std::int16_t>(value)});
}

std::optional<ModbusPdu> SimulatedBootloader::handleRequest(std::span<const std::uint8_t> request) {
    // An empty request gets an empty answer rather than nothing, even in application mode.
    if (request.empty())
        return ModbusPdu{};
    if (mode_ == InstrumentMode::Application)
        return applicationRequest(request);
    return bootloaderRequest(request);
}

// ---- application mode

std::optional<ModbusPdu> SimulatedBootloader::applicationRequest(std::span<const std::uint8_t> request) {
    const std::uint8_t function = request[0];
    if (function == Preparation && takesPreparation(settings_.model)) {
        // 0x65, 1, 1, second value (4), first value (4).
        if (request.size() != 11 || request[1] != 1 || request[2] != 1)
            return exceptionAnswer(function, IllegalDataValue);
        // Bytes 3 to 6 carry the second value and bytes 7 to 10 the first, so the pair is stored
        // as (first, second). The answer echoes the function code and the two 1 bytes.
        preparations_.emplace_back(static_cast<std::int32_t>(longWord(request, 7)),
                                   static_cast<std::int32_t>(longWord(request, 3)));
        return ModbusPdu(request.begin(), request.begin() + 3);
    }

    const RequestLayout layout = requestLayoutOf(settings_.model);
    // Another function code, a frame shorter than 3 bytes or another register returns nothing, so
    // the request is handled as ordinary application traffic.
    if (function != layout.function || request.size() < 3 || word(request, 1) != modelRegister_)
        return std::nullopt; // the application's own register traffic
    // The model's layout only: reg, value (single) or reg, count 1, 2 bytes, value (multiple).
    const bool single = request.size() == 5;
    const bool multiple = request.size() == 8 && word(request, 3) == 1 && request[5] == 2;
    if (layout.multiple ? !multiple : !single)
        return exceptionAnswer(function, IllegalDataValue);
    const std::uint16_t value = word(request, layout.multiple ? 6 : 3);
    // Value 16 arms the request and is answered, and 18 after 16 switches the mode. Any other
    // value, or 18 without a 16 before it, disarms the request and gets exception 03.
    if (value == ValueRequest) {
        requestBegun_ = true;
    } else if (value == ValueRunApplication && requestBegun_) {
        // The application acknowledges, then jumps into the bootloader.
        noteWrite(value);
        enter(InstrumentMode::Bootloader);
        // The first five bytes are the whole request in the single layout, and function, register
        // and count in the multiple layout; this matches how each function echoes a write.
        return ModbusPdu(request.begin(), request.begin() + 5);
    } else {
        requestBegun_ = false;
        return exceptionAnswer(function, IllegalDataValue);
    }
    noteWrite(value);
    return ModbusPdu(request.begin(), request.begin() + 5);
}

// ---- bootloader mode

ModbusPdu SimulatedBootloader::bootloaderRequest(std::span<const std::uint8_t> request) {
    const std::uint8_t function = request[0];
    switch (function) {
    case EncapsulatedInterface:
        // The identification answer lists a fixed vendor name, the bootloader product code, the
        // revision text and the model number in decimal.
        if (request.size() >= 2 && request[1] == DeviceIdentificationMei)
            return identificationAnswer(
                request, {"Kelda", productCode(), settings_.revision, std::to_string(settings_.model)});
        if (request.size() >= 2 && request[1] == BootloaderMei && extended())
            return extendedCommand(request);
        return exceptionAnswer(function, IllegalFunction);
    case ReadHoldingRegisters:
        return readStatus(request);
    // Legacy bootloaders take function 6 and 0x48, and extended ones take function 16 and
    // 0x2B/0x80. A function from the other set gets exception 01, while reads (0x03) are served by
    // both.
    case WriteSingleRegister:
        return extended() ? exceptionAnswer(function, IllegalFunction) : legacyCommand(request);
    case WriteMultipleRegisters:
        return extended() ? extendedRegisterCommand(request) : exceptionAnswer(function, IllegalFunction);
    case LegacyBlock:
        return extended() ? exceptionAnswer(function, IllegalFunction) : legacyBlock(request);
    default:
        return exceptionAnswer(function, IllegalFunction);
    }
}

ModbusPdu SimulatedBootloader::readStatus(std::span<const std::uint8_t> request) {
    // The request must be exactly function, register and count. A wrong length gets exception 03;
    // a wrong register or a count other than 1 gets exception 02.
    if (request.size() != 5)
        return exceptionAnswer(ReadHoldingRegisters, IllegalDataValue);
    if (word(request, 1) != modelRegister_ || word(request, 3) != 1)
        return exceptionAnswer(ReadHoldingRegisters, IllegalDataAddress);
    // The answer is byte count 2 followed by status_, high byte first. status_ is 0 until a legacy
    // erase or commit sets it.
    return {ReadHoldingRegisters, 2, static_cast<std::uint8_t>(status_ >> 8),
            static_cast<std::uint8_t>(status_ & 0xFF)};
}

ModbusPdu SimulatedBootloader::runApplication(std::span<const std::uint8_t> echo) {
    const ModbusPdu answer(echo.begin(), echo.end());
    noteWrite(ValueRunApplication);
    // From Complete, the new version is reported if one was carried, and then the mode changes.
    // From EraseBegun or Erased, the command is answered but the bootloader keeps its mode and
    // state. From Idle, the mode changes and the old application runs.
    if (transfer_ == Transfer::Complete) {
        if (completedVersion_)
            events_.push_back({InstrumentEvent::FirmwareChanged, 0, *completedVersion_});
    } else if (transfer_ != Transfer::Idle) {
        return answer; // erased without a complete image: there is no application to run
    }
    // Clearing the transfer and status means the next bootloader session starts from Idle with
    // status 0.
    transfer_ = Transfer::Idle;
    status_ = 0;
    enter(InstrumentMode::Application);
    return answer;
}

ModbusPdu SimulatedBootloader::legacyCommand(std::span<const std::uint8_t> request) {
    if (request.size() != 5)
        return exceptionAnswer(WriteSingleRegister, IllegalDataValue);
    if (word(request, 1) != modelRegister_)
        return exceptionAnswer(WriteSingleRegister, IllegalDataAddress);
    const ModbusPdu echo(request.begin(), request.end());
    // Values 2, 3 and 17 must come in that order. Value 3 needs the first erase phase and clears
    // what arrived; 17 needs Erased with data held. A value out of order gets exception 04.
    switch (const std::uint16_t value = word(request, 3)) {
    case ValueLegacyErase:
        transfer_ = Transfer::EraseBegun;
        status_ = StatusReady;
        noteWrite(value);
        return echo;
    case ValueLegacyEraseSecond:
        if (transfer_ != Transfer::EraseBegun)
            return exceptionAnswer(WriteSingleRegister, ServerDeviceFailure);
        received_.clear();
        transfer_ = Transfer::Erased;
        status_ = StatusReady;
        noteWrite(value);
        return echo;
    case ValueLegacyCommit: {
        if (transfer_ != Transfer::Erased || received_.empty())
            return exceptionAnswer(WriteSingleRegister, ServerDeviceFailure);
        noteWrite(value);
        std::uint16_t firmwareVersion = 0;
        // A refused image keeps Erased and received_, so blocks can be rewritten and 17 sent
        // again.
        if (checkedModbusImage(firmwareVersion)) {
            complete(firmwareVersion);
            status_ = StatusReady;
        } else {
            status_ = StatusImageRefused; // the image stays erased: nothing to run
        }
        return echo;
    }
    case ValueRunApplication:
        return runApplication(request);
    default:
        return exceptionAnswer(WriteSingleRegister, IllegalDataValue);
    }
}

// The legacy bootloader is sent the whole ".cbin" file and checks its header
// before it takes the image: payload length, payload CRC (high byte first)
// and its own identifier.
bool SimulatedBootloader::checkedModbusImage(std::uint16_t& firmwareVersion) const {
    const std::span<const std::uint8_t> file(received_);
    // The header layout is: bytes 0 to 3 the payload length, 4 to 5 the payload CRC, 6 to 9 the
    // identifier as four ASCII hex digits, and 10 to 11 the firmware version.
    if (file.size() < ModbusImageHeader)
        return false;
    const std::uint32_t payloadLength = longWord(file, 0);
    // The payload must be non-empty and must fit in the file after the header; bytes beyond
    // payloadLength are accepted but not checked. For example, a 112-byte file allows a payload
    // length of 1 to 100.
    if (payloadLength == 0 || payloadLength > file.size() - ModbusImageHeader)
        return false;
    const std::uint16_t crc = ModbusCrc(file.subspan(ModbusImageHeader, payloadLength));
    if (word(file, 4) != crc)
        return false;
    unsigned identifier = 0;
    for (std::size_t i = 6; i < 10; ++i) {
        const int digit = hexDigit(file[i]);
        if (digit < 0)
            return false;
        // The four digits "01A2" accumulate to 0x1A2, which must equal the table's identifier.
        identifier = identifier * 16 + unsigned(digit);
    }
    if (identifier != bootloaderIdentifier_)
        return false;
    firmwareVersion = word(file, 10);
    return true;
}

ModbusPdu SimulatedBootloader::legacyBlock(std::span<const std::uint8_t> request) {
    // 0x48, offset (4), length n (2), n data bytes.
    if (request.size() < 7 || request.size() != 7u + word(request, 5))
        return exceptionAnswer(LegacyBlock, IllegalDataValue);
    if (transfer_ != Transfer::Erased)
        return exceptionAnswer(LegacyBlock, ServerDeviceFailure);
    // A nonzero result is the exception code to answer with. On success, the answer echoes the 7
    // header bytes without the data.
    if (const std::uint8_t refusal = storeBlock(longWord(request, 1), request.subspan(7)))
        return exceptionAnswer(LegacyBlock, refusal);
    return ModbusPdu(request.begin(), request.begin() + 7);
}

std::uint8_t SimulatedBootloader::storeBlock(std::uint32_t offset, std::span<const std::uint8_t> data) {
    // Blocks come in order; a repeated block (its answer was lost) is written again.
    if (data.empty() || data.size() > blockSize_ || offset > received_.size() ||
        offset + data.size() > ImageCapacity)
        return IllegalDataValue;
    // received_ only grows, so a shorter rewrite leaves the later bytes in place.
    if (offset + data.size() > received_.size())
        received_.resize(offset + data.size());
    std::copy(data.begin(), data.end(), received_.begin() + offset);
    return 0;
}

void SimulatedBootloader::complete(std::optional<std::uint16_t> firmwareVersion) {
    transfer_ = Transfer::Complete;
    // stored_ is a copy, so a later erase that clears received_ leaves the completed image intact.
    stored_ = received_;
    completedVersion_ = firmwareVersion;
    // The event value is the image size in bytes.
    events_.push_back({InstrumentEvent::ImageStored, 0, static_cast<std::int32_t>(stored_.size())});
}

ModbusPdu SimulatedBootloader::extendedRegisterCommand(std::span<const std::uint8_t> request) {
    // 0x10, reg, count 1, byte count 2, value.
    if (request.size() != 8 || word(request, 3) != 1 || request[5] != 2)
        return exceptionAnswer(WriteMultipleRegisters, IllegalDataValue);
    if (word(request, 1) != modelRegister_)
        return exceptionAnswer(WriteMultipleRegisters, IllegalDataAddress);
    const std::span<const std::uint8_t> echo = request.first(5);
    switch (const std::uint16_t value = word(request, 6)) {
    case ValueRequest:
        // A new update: what an earlier one announced no longer counts.
        sessionOpen_ = true;
        announcedSize_.reset();
        announcedVersion_.reset();
        // An image finished earlier no longer counts, so a run after this without a new transfer
        // keeps the old application and reports no version change.
        if (transfer_ == Transfer::Complete)
            transfer_ = Transfer::Idle;
        noteWrite(value);
        return ModbusPdu(echo.begin(), echo.end());
    // Value 15 is only recorded; the mode and the transfer state stay as they are.
    case ValueLeavePrepare:
        noteWrite(value);
        return ModbusPdu(echo.begin(), echo.end());
    case ValueRunApplication:
        return runApplication(echo);
    default:
        return exceptionAnswer(WriteMultipleRegisters, IllegalDataValue);
    }
}

ModbusPdu SimulatedBootloader::extendedCommand(std::span<const std::uint8_t> request) {
    // 0x2B, 0x80, L, sub-command, parameters: L counts from the sub-command on.
    if (request.size() < 4 || std::size_t(request[2]) != request.size() - 3)
        return exceptionAnswer(EncapsulatedInterface, IllegalDataValue);
    if (!sessionOpen_)
        return exceptionAnswer(EncapsulatedInterface, ServerDeviceFailure);
    const std::uint8_t length = request[2];
    const ModbusPdu echo(request.begin(), request.end());
    // L counts the sub-command byte, so parameters(3) means two parameter bytes and parameters(5)
    // means four.
    const auto parameters = [&](std::uint8_t wanted) { return length == wanted; };
    switch (request[3]) {
    case SubIdentifier:
        if (!parameters(3) || word(request, 4) != bootloaderIdentifier_)
            return exceptionAnswer(EncapsulatedInterface, IllegalDataValue);
        return echo;
    case SubFirmwareVersion:
        if (!parameters(3))
            return exceptionAnswer(EncapsulatedInterface, IllegalDataValue);
        announcedVersion_ = word(request, 4);
        return echo;
    case SubImageSize: {
        if (!parameters(5))
            return exceptionAnswer(EncapsulatedInterface, IllegalDataValue);
        const std::uint32_t size = longWord(request, 4);
        // The announced size must exceed the 12-byte header and must not exceed ImageCapacity.
        if (size <= ModbusImageHeader || size > ImageCapacity)
            return exceptionAnswer(EncapsulatedInterface, IllegalDataValue);
        announcedSize_ = size;
        return echo;
    }
    case SubErase:
        if (!parameters(1))
            return exceptionAnswer(EncapsulatedInterface, IllegalDataValue);
        // An erase clears the received data but keeps the announced size and version.
        received_.clear();
        transfer_ = Transfer::Erased;
        return echo;
    case SubBlock:
        return extendedBlock(request, length);
    case SubFinish:
        if (!parameters(1))
            return exceptionAnswer(EncapsulatedInterface, IllegalDataValue);
        if (transfer_ == Transfer::Complete)
            return echo; // a repeated finish: its answer was lost
        // The announced size is that of the firmware file; the payload sent
        // is the file without its 12-byte header.
        if (transfer_ != Transfer::Erased || !announcedSize_ ||
            received_.size() + ModbusImageHeader != *announcedSize_)
            return exceptionAnswer(EncapsulatedInterface, ServerDeviceFailure);
        // With 1036 announced, finish passes only once 1024 payload bytes are held. An absent
        // announced version makes the later run report no version change.
        complete(announcedVersion_);
        return echo;
    default:
        return exceptionAnswer(EncapsulatedInterface, IllegalFunction);
    }
}

ModbusPdu SimulatedBootloader::extendedBlock(std::span<const std::uint8_t> request, std::uint8_t length) {
    // Sub-command, offset (4), length n (2), n data bytes: L = n + 7.
    if (length < 7 || std::size_t(word(request, 8)) + 7 != length)
        return exceptionAnswer(EncapsulatedInterface, IllegalDataValue);
    if (transfer_ != Transfer::Erased)
        return exceptionAnswer(EncapsulatedInterface, ServerDeviceFailure);
    if (const std::uint8_t refusal = storeBlock(longWord(request, 4), request.subspan(10)))
        return exceptionAnswer(EncapsulatedInterface, refusal);
    // The answer repeats the block's header without its data.
    ModbusPdu answer(request.begin(), request.begin() + 10);
    // L is rewritten to 7 because the answer keeps only the sub-command, offset and length.
    answer[2] = 7;
    return answer;
}
