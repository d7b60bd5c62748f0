/*
 * Answers one Modbus request PDU at a time against an in-memory register bank built from an
 * InstrumentProfile. handleRequest first picks up a firmware version from a followed file, then
 * offers the request to an attached bootloader, and only when that gives no answer dispatches on
 * the function code to one private handler per function. Each handler checks length, count and
 * failing addresses before it touches state, so a refused request leaves the bank, the Modbus
 * address and the access code unchanged. Changes are queued as InstrumentEvent records that
 * takeEvents hands out and clears. identificationAnswer and exceptionAnswer build answers without
 * needing an instance.
 */
#include "SimulatedInstrument.h"

#include "FirmwareVersionFile.h"
#include "SimulatedBootloader.h"

#include <algorithm>
#include <cctype>

namespace {

// The function codes that handleRequest dispatches; any other code gets exception 01.
enum : std::uint8_t {
    ReadHoldingRegisters = 3,
    ReadInputRegisters = 4,
    WriteSingleRegister = 6,
    WriteMultipleRegisters = 16,
    EncapsulatedInterface = 43,
    ReadAccessCode = 70,
    WritePrivate = 71,
};

// The MEI type that identificationAnswer requires at request[1] and repeats at answer[1].
constexpr std::uint8_t DeviceIdentificationMei = 0x0E;
// Shared by readRegisters and readAccessCode; at two bytes per register, 125 registers give a byte
// count of 250, which still fits the one-byte count field of the answer.
constexpr std::size_t MaxReadCount = 125;  // the most registers one answer can carry
// Checked together with the byte count in writeMultiple: 123 registers need a byte count of 246
// and a request of 252 bytes.
constexpr std::size_t MaxWriteCount = 123; // the most registers one request can carry

// Reads the big-endian word at bytes[at] and bytes[at + 1], so 0x01 0x2C gives 300; nothing here
// checks bounds, so callers check the request length first.
std::uint16_t word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// Appends high byte first, the inverse of word, so 300 goes out as 0x01 then 0x2C.
void appendWord(ModbusPdu& pdu, std::uint16_t value) {
    pdu.push_back(static_cast<std::uint8_t>(value >> 8));
    pdu.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// The sizes must match first, because std::equal with three iterators reads b only as far as a's
// length; characters pass through unsigned char because std::tolower is undefined for negative
// values other than EOF.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// Sets the top bit of the function code, so a refused Read Holding Registers (3) answers 0x83
// followed by the exception code.
ModbusPdu exceptionAnswer(std::uint8_t function, std::uint8_t exceptionCode) {
    return {static_cast<std::uint8_t>(function | 0x80), exceptionCode};
}

// Values print as stored in event.value; the signed 16-bit form comes from storeWrite and
// writePrivate, which cast before they record. A kind outside the switch yields an empty string.
std::string formatEvent(const InstrumentEvent& event) {
    switch (event.kind) {
    case InstrumentEvent::RegisterWritten:
        return "write " + std::to_string(event.address) + "=" + std::to_string(event.value);
    case InstrumentEvent::AddressChanged:
        return "address " + std::to_string(event.value);
    case InstrumentEvent::AccessCodeChanged:
        return "access-code " + std::to_string(event.value);
    case InstrumentEvent::ModeChanged:
        // Any nonzero value reads as the bootloader.
        return event.value ? "mode bootloader" : "mode application";
    case InstrumentEvent::ImageStored:
        return "image " + std::to_string(event.value);
    case InstrumentEvent::FirmwareChanged:
        return "firmware " + std::to_string(event.value);
    }
    return {};
}

// The bank holds one entry per distinct address of the profile; an address missing from it is what
// readRegister and refusalOfWrite treat as not named.
SimulatedInstrument::SimulatedInstrument(InstrumentProfile profile, std::uint8_t modbusAddress)
    : profile_(std::move(profile)), modbusAddress_(modbusAddress) {
    // The first register of an address gives the shared value.
    for (const SimulatedRegister& reg : profile_.registers)
        bank_.try_emplace(reg.address, reg.initialValue);
}

// Defaulted here, where SimulatedBootloader.h makes the type complete, as destroying and
// move-assigning the unique_ptr member require.
SimulatedInstrument::~SimulatedInstrument() = default;
SimulatedInstrument::SimulatedInstrument(SimulatedInstrument&&) noexcept = default;
SimulatedInstrument& SimulatedInstrument::operator=(SimulatedInstrument&&) noexcept = default;

// Destroys any bootloader attached before; a null pointer detaches, after which handleRequest
// skips the bootloader step.
void SimulatedInstrument::attachBootloader(std::unique_ptr<SimulatedBootloader> bootloader) {
    bootloader_ = std::move(bootloader);
}

// Membership in the bank decides first, so the address and access-password registers answer their
// live values only when the profile also names them; the bank values stored for those two are
// never returned.
std::optional<std::uint16_t> SimulatedInstrument::readRegister(std::uint16_t address) const {
    const auto found = bank_.find(address);
    if (found == bank_.end())
        return std::nullopt;
    if (address == profile_.addressRegister)
        return modbusAddress_;
    if (address == profile_.authenticationRegister)
        return profile_.accessCode.value_or(0);
    return found->second;
}

// Builds the new bank beside the old one and moves both in only at the end, so the lookups into
// profile_ and bank_ still see the old description. Values follow uniqueIdentifier, not address: a
// register moved from 10 to 20 keeps its value at 20. Read-only addresses are skipped and answer
// the new initial values.
void SimulatedInstrument::replaceProfile(InstrumentProfile profile) {
    std::map<std::uint16_t, std::uint16_t> bank;
    for (const SimulatedRegister& reg : profile.registers)
        bank.try_emplace(reg.address, reg.initialValue);
    for (const SimulatedRegister& reg : profile.registers) {
        if (profile.readOnlyAddresses.contains(reg.address))
            continue;
        const auto previous = std::find_if(
            profile_.registers.begin(), profile_.registers.end(),
            [&](const SimulatedRegister& old) { return old.uniqueIdentifier == reg.uniqueIdentifier; });
        // previous->address comes from the old profile, and every address of that profile has a
        // bank entry, so at() finds it.
        if (previous != profile_.registers.end())
            bank[reg.address] = bank_.at(previous->address);
    }
    // Only an access code or revision changed while serving survives; otherwise the new profile's
    // values apply.
    if (accessCodeChanged_)
        profile.accessCode = profile_.accessCode;
    if (revisionChanged_)
        profile.revision = profile_.revision;
    // passwordAccepted_, modbusAddress_, the failing addresses and the event queue are left as
    // they are.
    profile_ = std::move(profile);
    bank_ = std::move(bank);
}

bool SimulatedInstrument::presetRegister(const std::string& uniqueIdentifier, std::uint16_t value) {
    // Searches in profile order, exact first and ignoring case only when no exact match exists, so
    // "Flow" prefers a register "Flow" over an earlier "FLOW".
    const auto named = [&](bool ignoreCase) {
        return std::find_if(profile_.registers.begin(), profile_.registers.end(),
                            [&](const SimulatedRegister& r) {
                                return ignoreCase ? equalIgnoringCase(r.uniqueIdentifier, uniqueIdentifier)
                                                  : r.uniqueIdentifier == uniqueIdentifier;
                            });
    };
    auto reg = named(false);
    if (reg == profile_.registers.end())
        reg = named(true);
    // Refused for those two because readRegister answers them from the Modbus address and the
    // access code, so a stored value would never be seen; a preset records no event.
    if (reg == profile_.registers.end() || reg->address == profile_.addressRegister ||
        reg->address == profile_.authenticationRegister)
        return false;
    bank_[reg->address] = value;
    return true;
}

// The swap leaves events_ empty, so each event is handed out once.
std::vector<InstrumentEvent> SimulatedInstrument::takeEvents() {
    std::vector<InstrumentEvent> events;
    events.swap(events_);
    return events;
}

// Tests the half-open range [first, first + count) in 32-bit arithmetic, so a range running past
// 0xFFFF does not wrap. lower_bound finds the smallest failing address not below first, and the
// range is touched when that address lies before first + count: with failing {12} and first 10,
// count 3 gives true (12 < 13) and count 2 gives false.
bool SimulatedInstrument::touchesFailingAddress(std::uint32_t first, std::uint32_t count) const {
    if (first > 0xFFFF)
        return false;
    const auto from = failingAddresses_.lower_bound(static_cast<std::uint16_t>(first));
    return from != failingAddresses_.end() && *from < first + count;
}

// The register changes only when the profile names one and the bank holds it; the revision and the
// event follow either way, and revisionChanged_ keeps this revision over a later replaceProfile.
void SimulatedInstrument::setFirmwareVersion(std::uint16_t version) {
    if (profile_.firmwareVersionRegister) {
        const auto found = bank_.find(*profile_.firmwareVersionRegister);
        if (found != bank_.end())
            found->second = version;
    }
    profile_.revision = defaultRevision(version);
    revisionChanged_ = true;
    events_.push_back({InstrumentEvent::FirmwareChanged, 0, version});
}

ModbusPdu SimulatedInstrument::handleRequest(std::span<const std::uint8_t> request) {
    // The file is read before every request, even an empty one; a read that yields no version
    // changes nothing, and the same version is not applied twice, so FirmwareChanged appears once
    // per change.
    if (!firmwareVersionFile_.empty()) {
        const std::optional<std::uint16_t> version = readFirmwareVersionFile(firmwareVersionFile_);
        if (version && version != versionFromFile_) {
            versionFromFile_ = version;
            setFirmwareVersion(*version);
        }
    }
    // An empty request gets an empty answer, not an exception, since there is no function code to
    // answer with.
    if (request.empty())
        return {};
    // The bootloader sees every request first. Its events move into this queue in order, and a
    // FirmwareChanged among them updates the revision as setFirmwareVersion would, without
    // touching the firmware-version register. An answer from it ends the request; none lets the
    // application handlers take it.
    if (bootloader_) {
        const std::optional<ModbusPdu> answer = bootloader_->handleRequest(request);
        for (const InstrumentEvent& event : bootloader_->takeEvents()) {
            if (event.kind == InstrumentEvent::FirmwareChanged) {
                profile_.revision = defaultRevision(static_cast<std::uint16_t>(event.value));
                revisionChanged_ = true;
            }
            events_.push_back(event);
        }
        if (answer)
            return *answer;
    }
    const std::uint8_t function = request[0];
    switch (function) {
    case ReadHoldingRegisters:
    case ReadInputRegisters:
        return readRegisters(function, request);
    case WriteSingleRegister:
        return writeSingle(request);
    case WriteMultipleRegisters:
        return writeMultiple(request);
    case ReadAccessCode:
        return readAccessCode(request);
    case WritePrivate:
        return writePrivate(request);
    case EncapsulatedInterface:
        return readIdentification(request);
    default:
        return exceptionAnswer(function, IllegalFunction);
    }
}

// The request is function, start and count in exactly 5 bytes. The whole range must be named:
// start 10 with count 3 and 11 unnamed answers exception 02, never a partial answer. Failing
// addresses are checked before names, so exception 04 wins over 02.
ModbusPdu SimulatedInstrument::readRegisters(std::uint8_t function, std::span<const std::uint8_t> request) {
    if (request.size() != 5)
        return exceptionAnswer(function, IllegalDataValue);
    const std::uint16_t start = word(request, 1);
    const std::uint16_t count = word(request, 3);
    if (count < 1 || count > MaxReadCount)
        return exceptionAnswer(function, IllegalDataValue);
    if (touchesFailingAddress(start, count))
        return exceptionAnswer(function, ServerDeviceFailure);
    ModbusPdu answer{function, static_cast<std::uint8_t>(2 * count)};
    // The 32-bit loop variable lets start 0xFFFF with count 2 end instead of wrapping to 0; the
    // address above 0xFFFF answers 02.
    for (std::uint32_t address = start; address < std::uint32_t(start) + count; ++address) {
        const std::optional<std::uint16_t> value =
            address <= 0xFFFF ? readRegister(static_cast<std::uint16_t>(address)) : std::nullopt;
        if (!value)
            return exceptionAnswer(function, IllegalDataAddress);
        appendWord(answer, *value);
    }
    return answer;
}

// An unnamed or read-only address gets 02 before any value check, and only the address register
// limits its values. The result 0 means accepted, which the callers test as false.
std::uint8_t SimulatedInstrument::refusalOfWrite(std::uint16_t address, std::uint16_t value) const {
    if (!bank_.contains(address) || profile_.readOnlyAddresses.contains(address))
        return IllegalDataAddress;
    // Address 0 is the broadcast address: an instrument there could never be
    // reached again.
    if (address == profile_.addressRegister && (value < 1 || value > 255))
        return IllegalDataValue;
    return 0;
}

// Always stores; callers run refusalOfWrite first. RegisterWritten records the value as signed
// 16-bit (65535 as -1), while AddressChanged keeps it unsigned. The uint8 cast of the address
// holds, since refusalOfWrite limits it to 1 to 255.
void SimulatedInstrument::storeWrite(std::uint16_t address, std::uint16_t value) {
    events_.push_back({InstrumentEvent::RegisterWritten, address, static_cast<std::int16_t>(value)});
    if (address == profile_.addressRegister) {
        modbusAddress_ = static_cast<std::uint8_t>(value);
        events_.push_back({InstrumentEvent::AddressChanged, address, value});
    }
    // A write to the access-password register is a password entry; only the
    // password change of function 71 changes the access code.
    bank_[address] = value;
}

// The normal answer repeats the request unchanged.
ModbusPdu SimulatedInstrument::writeSingle(std::span<const std::uint8_t> request) {
    if (request.size() != 5)
        return exceptionAnswer(WriteSingleRegister, IllegalDataValue);
    const std::uint16_t address = word(request, 1);
    const std::uint16_t value = word(request, 3);
    if (touchesFailingAddress(address, 1))
        return exceptionAnswer(WriteSingleRegister, ServerDeviceFailure);
    if (const std::uint8_t refusal = refusalOfWrite(address, value))
        return exceptionAnswer(WriteSingleRegister, refusal);
    storeWrite(address, value);
    return ModbusPdu(request.begin(), request.end());
}

// The layout is function, start, count and byte count, then count words from byte 6; count 2 needs
// a byte count of 4 and a 10-byte request.
ModbusPdu SimulatedInstrument::writeMultiple(std::span<const std::uint8_t> request) {
    if (request.size() < 6)
        return exceptionAnswer(WriteMultipleRegisters, IllegalDataValue);
    const std::uint16_t start = word(request, 1);
    const std::uint16_t count = word(request, 3);
    const std::size_t byteCount = request[5];
    if (count < 1 || count > MaxWriteCount || byteCount != 2u * count || request.size() != 6 + byteCount)
        return exceptionAnswer(WriteMultipleRegisters, IllegalDataValue);
    if (touchesFailingAddress(start, count))
        return exceptionAnswer(WriteMultipleRegisters, ServerDeviceFailure);
    // All or nothing: every register is checked before the first is written.
    if (std::uint32_t(start) + count - 1 > 0xFFFF)
        return exceptionAnswer(WriteMultipleRegisters, IllegalDataAddress);
    for (std::uint16_t i = 0; i < count; ++i) {
        if (const std::uint8_t refusal =
                refusalOfWrite(static_cast<std::uint16_t>(start + i), word(request, 6 + 2u * i)))
            return exceptionAnswer(WriteMultipleRegisters, refusal);
    }
    // Stored only after every register passed, in ascending address order, so the events come in
    // that order.
    for (std::uint16_t i = 0; i < count; ++i)
        storeWrite(static_cast<std::uint16_t>(start + i), word(request, 6 + 2u * i));
    // The answer is function, start and count: the first five bytes of the request.
    return ModbusPdu(request.begin(), request.begin() + 5);
}

// Takes the same layout and checks as readRegisters, but only a one-register read at the extension
// address succeeds. It answers byte count 2 and the access code (0 when there is none) without
// consulting the bank.
ModbusPdu SimulatedInstrument::readAccessCode(std::span<const std::uint8_t> request) {
    if (request.size() != 5)
        return exceptionAnswer(ReadAccessCode, IllegalDataValue);
    const std::uint16_t start = word(request, 1);
    const std::uint16_t count = word(request, 3);
    if (count < 1 || count > MaxReadCount)
        return exceptionAnswer(ReadAccessCode, IllegalDataValue);
    if (touchesFailingAddress(start, count))
        return exceptionAnswer(ReadAccessCode, ServerDeviceFailure);
    if (start != profile_.extensionAddress || count != 1)
        return exceptionAnswer(ReadAccessCode, IllegalDataAddress);
    ModbusPdu answer{ReadAccessCode, 2};
    appendWord(answer, profile_.accessCode.value_or(0));
    return answer;
}

// Changing the code takes two steps: the right code at the authentication register sets
// passwordAccepted_, then a write at the extension address stores the new code and clears the
// acceptance, so each change needs a fresh password. Without an access code, both steps are open.
ModbusPdu SimulatedInstrument::writePrivate(std::span<const std::uint8_t> request) {
    if (request.size() != 5)
        return exceptionAnswer(WritePrivate, IllegalDataValue);
    const std::uint16_t address = word(request, 1);
    const std::uint16_t value = word(request, 3);
    if (touchesFailingAddress(address, 1))
        return exceptionAnswer(WritePrivate, ServerDeviceFailure);
    const bool mayChangeCode = passwordAccepted_ || !profile_.accessCode;
    if (address == profile_.extensionAddress && mayChangeCode) {
        profile_.accessCode = value;
        accessCodeChanged_ = true;
        passwordAccepted_ = false;
        events_.push_back({InstrumentEvent::AccessCodeChanged, address, static_cast<std::int16_t>(value)});
    } else if (address == profile_.authenticationRegister) {
        // A wrong password also clears an earlier acceptance, since passwordAccepted_ is assigned
        // before the refusal.
        passwordAccepted_ = !profile_.accessCode || value == *profile_.accessCode;
        if (!passwordAccepted_)
            return exceptionAnswer(WritePrivate, IllegalDataValue);
    } else if (address == profile_.extensionAddress) {
        return exceptionAnswer(WritePrivate, IllegalDataValue); // no password given first
    } else {
        return exceptionAnswer(WritePrivate, IllegalDataAddress);
    }
    // An accepted write repeats the request, as function 6 does.
    return ModbusPdu(request.begin(), request.end());
}

ModbusPdu SimulatedInstrument::readIdentification(std::span<const std::uint8_t> request) {
    // Objects: vendor name, product code, revision, and the model number in
    // decimal as the fourth.
    return identificationAnswer(request, {profile_.vendorName, profile_.productCode, profile_.revision,
                                          std::to_string(profile_.deviceIdentifier)});
}

// Read code 4 returns just the object asked for and refuses an id beyond the four with 02. Codes 1
// to 3 return the objects from objectId to the last, starting over at 0 for an id out of range, so
// code 1 with id 2 returns objects 2 and 3. Other codes answer 03. A wrong MEI type answers 01 and
// is checked before the length.
ModbusPdu identificationAnswer(std::span<const std::uint8_t> request,
                               const std::array<std::string, 4>& objects) {
    if (request.size() < 2 || request[1] != DeviceIdentificationMei)
        return exceptionAnswer(EncapsulatedInterface, IllegalFunction);
    if (request.size() != 4)
        return exceptionAnswer(EncapsulatedInterface, IllegalDataValue);
    const std::uint8_t readCode = request[2];
    const std::uint8_t objectId = request[3];
    constexpr std::uint8_t objectCount = 4;
    std::uint8_t first = 0;
    std::uint8_t last = objectCount - 1;
    if (readCode == 4) { // one object
        if (objectId >= objectCount)
            return exceptionAnswer(EncapsulatedInterface, IllegalDataAddress);
        first = last = objectId;
    } else if (readCode >= 1 && readCode <= 3) { // stream from the object asked for
        first = objectId < objectCount ? objectId : 0;
    } else {
        return exceptionAnswer(EncapsulatedInterface, IllegalDataValue);
    }
    // Conformity: basic and regular objects, stream and individual access.
    ModbusPdu answer{EncapsulatedInterface,
                     DeviceIdentificationMei,
                     readCode,
                     0x82,
                     0x00,
                     0x00,
                     static_cast<std::uint8_t>(last - first + 1)};
    // Each object is written as its id, a length byte and at most 60 bytes of text; a longer text
    // is cut, not refused.
    for (std::uint8_t id = first; id <= last; ++id) {
        const std::string& text = objects[id];
        const std::size_t length = std::min<std::size_t>(text.size(), 60); // the answer stays one frame
        answer.push_back(id);
        answer.push_back(static_cast<std::uint8_t>(length));
        answer.insert(answer.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    }
    return answer;
}
