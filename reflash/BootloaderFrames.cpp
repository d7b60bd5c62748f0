/*
 * Builds the byte frames the bootloader exchanges send and checks the replies they read. Every
 * frame starts with the instrument address and a function code, carries its fields big-endian, and
 * ends with the CRC that Closed appends. The extended commands share the encapsulated layout built
 * by Extended. Reply checks tie a reply to its request by address, function code, echoed bytes or
 * sub-command, and CRC. The last part reads the identification reply and derives the bootloader
 * identifier from its texts.
 */
#include "BootloaderFrames.h"

#include "ModelTable.h"
#include "ReflashCrc.h"

#include <algorithm>
#include <stdexcept>

namespace reflash {

namespace {

constexpr std::uint8_t FunctionReadHolding = 0x03;
constexpr std::uint8_t FunctionSerialNumber = 0x47;
constexpr std::uint8_t FunctionPreparation = 0x65;
constexpr std::uint8_t FunctionLegacyBlock = 0x48;
constexpr std::uint8_t FunctionEncapsulated = 0x2B;
constexpr std::uint8_t MeiDeviceIdentification = 0x0E;
constexpr std::uint8_t MeiBootloader = 0x80;
// Set in an exception reply's function code: a refused 0x03 request comes back as 0x83.
constexpr std::uint8_t ExceptionBit = 0x80;

enum ExtendedSubCommand : std::uint8_t {
    SubErase = 0x00,
    SubBootloaderIdentifier = 0x01,
    SubFirmwareVersion = 0x02,
    SubImageSize = 0x03,
    SubBlock = 0x04,
    SubFinish = 0x05,
};

// Big-endian: 0x1234 is sent as 0x12, 0x34.
void PutWord(Frame& frame, std::uint16_t value) {
    frame.push_back(static_cast<std::uint8_t>(value >> 8));
    frame.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void PutLong(Frame& frame, std::uint32_t value) {
    PutWord(frame, static_cast<std::uint16_t>(value >> 16));
    PutWord(frame, static_cast<std::uint16_t>(value & 0xFFFF));
}

Frame Closed(Frame frame) {
    AppendFrameCrc(frame);
    return frame;
}

// a, 0x2B, 0x80, L, sub-command, parameters.
Frame Extended(std::uint8_t address, std::uint8_t subCommand, const Frame& parameters) {
    // L counts the sub-command and the parameters. For the image size, four parameter bytes give L
    // = 5 and the frame a, 2B, 80, 05, 03, four size bytes, CRC.
    Frame frame{address, FunctionEncapsulated, MeiBootloader,
                static_cast<std::uint8_t>(1 + parameters.size()), subCommand};
    frame.insert(frame.end(), parameters.begin(), parameters.end());
    return Closed(std::move(frame));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Up to the first four characters as a hexadecimal number; 0 when any of
// them is not a hexadecimal digit.
std::uint16_t LeadingHexNumber(std::string_view text) {
    // "0A1F" gives 0x0A1F = 2591. "12" gives 0x12 = 18, because a shorter text is read as it is.
    // "0G12" gives 0. Four hex digits always fit the 16-bit value.
    const std::string_view digits = text.substr(0, 4);
    std::uint16_t value = 0;
    for (const char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return 0;
        value = static_cast<std::uint16_t>(value * 16 + digit);
    }
    return value;
}

bool IsDecimalNumber(std::string_view text, unsigned wanted) {
    // At most nine digits, so the accumulated value stays below one billion and does not overflow.
    if (text.empty() || text.size() > 9)
        return false;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value == wanted;
}

std::string CutText(std::span<const std::uint8_t> value) {
    std::string text;
    for (const std::uint8_t c : value) {
        // Stops at the first zero byte or once IdentificationTextLength characters are taken; the
        // rest of the object is dropped.
        if (c == 0 || text.size() == IdentificationTextLength)
            break;
        text += static_cast<char>(c);
    }
    return text;
}

} // namespace

Frame IdentificationRequest(std::uint8_t address) {
    return Closed({address, FunctionEncapsulated, MeiDeviceIdentification, 0x01, 0x00});
}

std::uint16_t ModelRegister(std::uint16_t model) {
    // Three models have registers of their own; every other model gets 1026.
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

Frame WriteSingleRegister(std::uint8_t address, std::uint8_t function, std::uint16_t reg,
                          std::uint16_t value) {
    Frame frame{address, function};
    PutWord(frame, reg);
    PutWord(frame, value);
    return Closed(std::move(frame));
}

Frame WriteMultipleRegisters(std::uint8_t address, std::uint8_t function, std::uint16_t reg,
                             std::uint16_t value) {
    Frame frame{address, function};
    PutWord(frame, reg);
    // Quantity 1 and byte count 2: one register written with a Multiple frame, which makes the
    // request 11 bytes long with its CRC.
    frame.push_back(0x00);
    frame.push_back(0x01); // one register
    frame.push_back(0x02); // two data bytes
    PutWord(frame, value);
    return Closed(std::move(frame));
}

Frame ReadRegisterRequest(std::uint8_t address, std::uint16_t reg) {
    Frame frame{address, FunctionReadHolding};
    PutWord(frame, reg);
    PutWord(frame, 1);
    return Closed(std::move(frame));
}

Frame ReadSerialNumberRequest(std::uint8_t address) {
    return Closed({address, FunctionReadHolding, 0x00, 0x00, 0x00, 0x02});
}

Frame WriteSerialNumberHigh(std::uint8_t address, std::uint32_t serialNumber) {
    // For 0x00012345 this frame writes 0x0001 to register 0, and the low frame writes 0x2345 to
    // register 1, both with function 0x47.
    return WriteSingleRegister(address, FunctionSerialNumber, 0,
                               static_cast<std::uint16_t>(serialNumber >> 16));
}

Frame WriteSerialNumberLow(std::uint8_t address, std::uint32_t serialNumber) {
    return WriteSingleRegister(address, FunctionSerialNumber, 1,
                               static_cast<std::uint16_t>(serialNumber & 0xFFFF));
}

Frame BootloaderEntry(std::uint8_t address, std::uint8_t entryCode) {
    return Closed({address, entryCode, 0x00, 0x00, 0x00});
}

Frame Preparation(std::uint8_t address, std::int32_t firstValue, std::int32_t secondValue) {
    // The second value comes before the first, each as four bytes, high word first; with the CRC
    // the frame is 14 bytes.
    Frame frame{address, FunctionPreparation, 0x01, 0x01};
    PutLong(frame, static_cast<std::uint32_t>(secondValue));
    PutLong(frame, static_cast<std::uint32_t>(firstValue));
    return Closed(std::move(frame));
}

Frame LegacyBlock(std::uint8_t address, std::uint32_t offset, std::span<const std::uint8_t> data) {
    // The length field is two bytes, so longer data is refused with invalid_argument instead of
    // being truncated.
    if (data.size() > 0xFFFF)
        throw std::invalid_argument("legacy block longer than its length field");
    Frame frame{address, FunctionLegacyBlock};
    // Address, 0x48, offset (4 bytes), data length (2 bytes), data, CRC; the 10-byte echo covers
    // everything before the data.
    PutLong(frame, offset);
    PutWord(frame, static_cast<std::uint16_t>(data.size()));
    frame.insert(frame.end(), data.begin(), data.end());
    return Closed(std::move(frame));
}

Frame ExtendedErase(std::uint8_t address) {
    return Extended(address, SubErase, {});
}

Frame ExtendedBootloaderIdentifier(std::uint8_t address, std::uint16_t identifier) {
    Frame parameters;
    PutWord(parameters, identifier);
    return Extended(address, SubBootloaderIdentifier, parameters);
}

Frame ExtendedFirmwareVersion(std::uint8_t address, std::uint16_t version) {
    Frame parameters;
    PutWord(parameters, version);
    return Extended(address, SubFirmwareVersion, parameters);
}

Frame ExtendedImageSize(std::uint8_t address, std::uint32_t size) {
    Frame parameters;
    PutLong(parameters, size);
    return Extended(address, SubImageSize, parameters);
}

Frame ExtendedBlock(std::uint8_t address, std::uint32_t offset, std::span<const std::uint8_t> data) {
    // L is one byte counting the sub-command, the six offset and length bytes and the data, so the
    // data is bounded before the frame is built.
    if (data.size() > ExtendedBlockMaxData)
        throw std::invalid_argument("extended block longer than its length byte allows");
    Frame parameters;
    PutLong(parameters, offset);
    PutWord(parameters, static_cast<std::uint16_t>(data.size()));
    parameters.insert(parameters.end(), data.begin(), data.end());
    return Extended(address, SubBlock, parameters);
}

Frame ExtendedFinish(std::uint8_t address) {
    return Extended(address, SubFinish, {});
}

bool IsEchoReplyTo(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply) {
    // Address, function code and at least one echoed field, then the CRC.
    if (reply.size() < 5 || reply.size() - 2 > request.size() || !HasValidFrameCrc(reply))
        return false;
    return std::equal(reply.begin(), reply.end() - 2, request.begin());
}

bool IsExceptionReplyTo(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply) {
    // For a request with function 0x10 the exception reply is address, 0x90, exception code, CRC:
    // 5 bytes.
    return request.size() >= 2 && reply.size() == 5 && reply[0] == request[0] &&
           reply[1] == (request[1] | ExceptionBit) && HasValidFrameCrc(reply);
}

bool IsCheckedReply(std::span<const std::uint8_t> reply) {
    // Four bytes is the least that holds address, function and CRC. An exception reply to 0x2B
    // carries 0xAB and so is never a checked reply.
    return reply.size() >= 4 && reply[1] == FunctionEncapsulated && HasValidFrameCrc(reply);
}

ExtendedOutcome ExtendedReplyOutcome(std::span<const std::uint8_t> request,
                                     std::span<const std::uint8_t> reply) {
    // The sub-command is the fifth byte; a checked reply without one answers nothing.
    if (!IsCheckedReply(reply) || reply.size() < 7 || request.size() < 5 || reply[0] != request[0])
        return ExtendedOutcome::NoAnswer;
    // Done when the echoed sub-command matches, such as a block reply to a block request; a
    // checked reply with another sub-command answers something else.
    return reply[4] == request[4] ? ExtendedOutcome::Done : ExtendedOutcome::OtherSubCommand;
}

namespace {

// A read reply to the request with byteCount data bytes: the whole frame,
// from the request's address, with function 0x03 and a matching CRC.
bool IsReadReplyTo(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply,
                   std::uint8_t byteCount) {
    // byteCount plus address, function, count and two CRC bytes: 2 data bytes make 7, and 4 make
    // 9.
    return request.size() >= 2 && reply.size() == std::size_t{byteCount} + 5u && reply[0] == request[0] &&
           reply[1] == FunctionReadHolding && reply[2] == byteCount && HasValidFrameCrc(reply);
}

} // namespace

std::optional<std::uint16_t> RegisterValueOfReply(std::span<const std::uint8_t> request,
                                                  std::span<const std::uint8_t> reply) {
    if (!IsReadReplyTo(request, reply, 2))
        return std::nullopt;
    return static_cast<std::uint16_t>((reply[3] << 8) | reply[4]);
}

std::optional<std::uint32_t> SerialNumberOfReply(std::span<const std::uint8_t> request,
                                                 std::span<const std::uint8_t> reply) {
    if (!IsReadReplyTo(request, reply, 4))
        return std::nullopt;
    return (static_cast<std::uint32_t>(reply[3]) << 24) | (static_cast<std::uint32_t>(reply[4]) << 16) |
           (static_cast<std::uint32_t>(reply[5]) << 8) | reply[6];
}

std::optional<Identification> ParseIdentificationReply(std::span<const std::uint8_t> reply) {
    // a, 0x2B, 0x0E, code, conformity, more follows, next object, count, objects..., crc
    constexpr std::size_t FixedPart = 8;
    if (reply.size() < FixedPart + 2 || reply[1] != FunctionEncapsulated ||
        reply[2] != MeiDeviceIdentification || !HasValidFrameCrc(reply))
        return std::nullopt;
    const std::span<const std::uint8_t> body = reply.first(reply.size() - 2);
    Identification identification;
    // The count as the device reports it is kept even when it exceeds the texts the structure
    // holds; only the smaller number of objects is read.
    identification.objectCount = body[7];
    std::size_t at = FixedPart;
    const std::size_t wanted = std::min<std::size_t>(identification.objectCount, identification.texts.size());
    for (std::size_t object = 0; object < wanted; ++object) {
        // Each object is an id byte, a length byte and that many bytes. An object cut short by the
        // end of the body makes the whole reply unparsed.
        if (at + 2 > body.size())
            return std::nullopt;
        const std::size_t length = body[at + 1];
        if (at + 2 + length > body.size())
            return std::nullopt;
        identification.texts[object] = CutText(body.subspan(at + 2, length));
        at += 2 + length;
    }
    return identification;
}

bool IsBootloaderProductCode(std::string_view productCode) {
    return productCode.find("BOOTLOADER") != std::string_view::npos;
}

BootloaderOfDevice BootloaderFromIdentification(const Identification& identification) {
    const std::string_view productCode = identification.ProductCode();
    const char* model48 = ModelName(48);
    // A product code beginning with model 48's name gives {16, true} at once and skips the rules
    // below; a missing or empty name never matches.
    if (model48 && *model48 && productCode.starts_with(model48))
        return {16, true};

    BootloaderOfDevice device;
    // These two codes get fixed identifiers instead of their hexadecimal reading, which would give
    // 256 and 153.
    if (productCode == "0100")
        device.identifier = 352;
    else if (productCode == "0099")
        device.identifier = 336;
    else
        device.identifier = LeadingHexNumber(productCode);
    // Only identifier 19 with a revision beginning "V4.00" takes the alternate entry.
    device.alternateEntry = device.identifier == 19 && identification.Revision().starts_with("V4.00");
    // Identifier 33 becomes 64 only when the fourth text reads as decimal 144: "144" and "0144"
    // count, "144a" does not.
    if (device.identifier == 33 && IsDecimalNumber(identification.FourthText(), 144))
        device.identifier = 64;
    return device;
}

std::uint32_t VersionDigits(std::string_view text) {
    // Non-digits are skipped, so "V4.12" gives 412 and "1.0.3" gives 103. The 64-bit sum is
    // checked after each digit and saturates at 0xFFFFFFFF instead of wrapping.
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            continue;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu)
            return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace reflash
