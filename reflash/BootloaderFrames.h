// The Modbus frames the library exchanges with an instrument, in its
// application mode and with the Modbus bootloaders, and the checks of their
// replies: pure functions, bytes in and bytes out. Every frame starts with
// the model's frame address byte and ends with the Modbus CRC (low byte
// first); fields inside are big-endian. Parsers look only at the bytes they
// are given, whatever a reply announces.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace reflash {

using Frame = std::vector<std::uint8_t>;

// ---- application mode and older bootloaders

// Read Device Identification, basic objects from object 0: a, 0x2B, 0x0E, 0x01, 0x00.
Frame IdentificationRequest(std::uint8_t address);

// The register numbers the bootloader commands are written to.
std::uint16_t ModelRegister(std::uint16_t model);

// a, fn, reg, value.
Frame WriteSingleRegister(std::uint8_t address, std::uint8_t function, std::uint16_t reg,
                          std::uint16_t value);
// a, fn, reg, count 1, byte count 2, value: 11 bytes.
Frame WriteMultipleRegisters(std::uint8_t address, std::uint8_t function, std::uint16_t reg,
                             std::uint16_t value);
// a, 0x03, reg, one register.
Frame ReadRegisterRequest(std::uint8_t address, std::uint16_t reg);
// a, 0x03, registers 0 and 1.
Frame ReadSerialNumberRequest(std::uint8_t address);
// a, 0x47, register 0, serial bits 31..16 / register 1, serial bits 15..0.
Frame WriteSerialNumberHigh(std::uint8_t address, std::uint32_t serialNumber);
Frame WriteSerialNumberLow(std::uint8_t address, std::uint32_t serialNumber);

inline constexpr std::uint8_t BootloaderEntryCode = 0x64;
inline constexpr std::uint8_t AlternateBootloaderEntryCode = 0x55;
// a, entry code, 0, 0, 0: sends a HID model into its bootloader.
Frame BootloaderEntry(std::uint8_t address, std::uint8_t entryCode);
// a, 0x65, 1, 1, second value, first value (4 bytes each): models 512, 544, 577, 768.
Frame Preparation(std::uint8_t address, std::int32_t firstValue, std::int32_t secondValue);
// a, 0x48, offset (4), length n (2), n data bytes; n must fit 16 bits.
Frame LegacyBlock(std::uint8_t address, std::uint32_t offset, std::span<const std::uint8_t> data);

// ---- extended commands of bootloaders from version 110

// a, 0x2B, 0x80, L, sub-command, parameters: L counts the bytes from the
// sub-command to the last parameter.
Frame ExtendedErase(std::uint8_t address);
Frame ExtendedBootloaderIdentifier(std::uint8_t address, std::uint16_t identifier);
Frame ExtendedFirmwareVersion(std::uint8_t address, std::uint16_t version);
Frame ExtendedImageSize(std::uint8_t address, std::uint32_t size);
// Offset (4), length n (2), n data bytes; n at most 248 so that L fits a byte.
Frame ExtendedBlock(std::uint8_t address, std::uint32_t offset, std::span<const std::uint8_t> data);
Frame ExtendedFinish(std::uint8_t address);

inline constexpr std::size_t ExtendedBlockMaxData = 248;

// ---- replies

// A reply belongs to its request only when its CRC holds and it comes from
// the request's address with the request's function code; nothing else a
// line delivers (another instrument, noise, a stale reply) is taken.

// An echo reply: a whole frame whose bytes before the CRC repeat the
// request's first bytes (address, function code, and what the command
// echoes: register and value, register and count, offset and length).
bool IsEchoReplyTo(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply);
// An exception reply to the request: address, the request's function code
// with the exception bit, the exception code and a matching CRC.
bool IsExceptionReplyTo(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply);
// A checked reply: function code 0x2B and a matching CRC.
bool IsCheckedReply(std::span<const std::uint8_t> reply);

enum class ExtendedOutcome {
    Done = 0,            // a checked reply to this sub-command
    NoAnswer = 1,        // nothing, or not a checked reply
    OtherSubCommand = 2, // a checked reply to another sub-command
};
// A checked reply from another address answers nothing.
ExtendedOutcome ExtendedReplyOutcome(std::span<const std::uint8_t> request,
                                     std::span<const std::uint8_t> reply);

// The register value of a read reply (a, 0x03, byte count 2, value, crc);
// nothing unless the reply is that whole frame from the request's address.
std::optional<std::uint16_t> RegisterValueOfReply(std::span<const std::uint8_t> request,
                                                  std::span<const std::uint8_t> reply);
// The serial number of the reply to reading registers 0 and 1 (a, 0x03,
// byte count 4, four bytes big-endian, crc); nothing unless it is that frame.
std::optional<std::uint32_t> SerialNumberOfReply(std::span<const std::uint8_t> request,
                                                 std::span<const std::uint8_t> reply);
// The lengths of those replies, CRC included.
inline constexpr std::size_t RegisterReplyLength = 7;
inline constexpr std::size_t SerialNumberReplyLength = 9;

// ---- identification

inline constexpr std::size_t IdentificationTextLength = 29;

struct Identification {
    std::uint8_t objectCount = 0; // as the reply announced it
    // Vendor name, product code, revision, fourth object; each cut to 29
    // characters (and at a zero byte); empty when the reply had fewer objects.
    std::array<std::string, 4> texts;

    const std::string& VendorName() const { return texts[0]; }
    const std::string& ProductCode() const { return texts[1]; }
    const std::string& Revision() const { return texts[2]; }
    const std::string& FourthText() const { return texts[3]; }
};

// Takes apart a Read Device Identification reply: byte 7 the object count,
// objects from byte 8 as identifier, length, value. Nothing when the CRC does
// not match, the function code is not 0x2B with MEI type 0x0E, the reply is
// shorter than its fixed part, or one of the first four objects runs past
// the reply; objects after the fourth are not read.
std::optional<Identification> ParseIdentificationReply(std::span<const std::uint8_t> reply);

// Whether a product code says the instrument runs its bootloader.
bool IsBootloaderProductCode(std::string_view productCode);

struct BootloaderOfDevice {
    std::uint16_t identifier = 0;
    bool alternateEntry = false; // enter with code 0x55 instead of 0x64
};

// The bootloader identifier an instrument's identification implies: 16
// (alternate entry) when the product code starts with the name of model 48;
// 352 for exactly "0100", 336 for exactly "0099"; else the first four
// characters as a hexadecimal number (0 when they are not four hexadecimal
// digits). Identifier 19 with a revision starting "V4.00" enters the
// alternate way; 33 with a fourth text of 144 becomes 64.
BootloaderOfDevice BootloaderFromIdentification(const Identification& identification);

// The decimal digits of a revision text read as one number ("V1.10" → 110);
// 0 when there are none. Stays at 0xFFFFFFFF when the digits overflow.
std::uint32_t VersionDigits(std::string_view text);

} // namespace reflash
