// Firmware for the USB HID bootloaders: an Intel HEX text file whose data
// record at device address 0xFFFFFFF0 is a 16-byte header naming the model,
// the bootloader's USB identity, the bootloader and the firmware version.
// Loading checks every line and the header and leaves one error code; the
// lines are kept for the write step, which parses them again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace reflash {

inline constexpr std::uint32_t HexHeaderAddress = 0xFFFFFFF0;
inline constexpr std::size_t HexHeaderSize = 16;

enum HexRecordType : std::uint8_t {
    HexData = 0,
    HexEndOfFile = 1,
    HexExtendedSegmentAddress = 2,
    HexStartSegmentAddress = 3,
    HexExtendedLinearAddress = 4,
    HexStartLinearAddress = 5,
};

struct HexRecord {
    std::uint16_t address = 0; // the record's 16-bit address field
    std::uint8_t type = 0;
    std::vector<std::uint8_t> data;
};

// One line: a colon, then hexadecimal digit pairs holding the data length n,
// the address (high byte first), the type, n data bytes and the checksum,
// and nothing else. Valid when the bytes sum to 0 modulo 256 and n is not 0
// unless the type is 1 (end of file). Records of any length up to 255 data
// bytes are checked whole. Nothing for an invalid line.
std::optional<HexRecord> ParseHexLine(std::string_view line);

// Splits a text file into lines at CR LF, LF or CR; a final line break does
// not start another line.
std::vector<std::string> SplitLines(std::string_view text);

// Checks a header for the model: marker "Z" (else 7), the model identifier's
// low byte (else 8), 0x2044 (else 9) and 0x0810 (else 10), little-endian;
// then firmwareVersion receives the header's version, and the header's
// bootloader identifier must be the one expected for the model and that
// version (else 11). Returns the error code, 0 when the header fits.
std::uint8_t ValidateHexHeader(std::span<const std::uint8_t, HexHeaderSize> header, std::uint16_t model,
                               std::uint16_t& firmwareVersion);

struct HexImage {
    std::uint8_t error = 0;
    // The file's lines; emptied when the load fails on a line.
    std::vector<std::string> lines;
    bool headerFound = false;
    std::array<std::uint8_t, HexHeaderSize> header{};
    // The header's firmware version once a header passed the signature checks.
    std::uint16_t firmwareVersion = 0;
    // Data records up to the end of the load (the header record included).
    std::uint32_t dataRecords = 0;

    // What the header declares; 0 before a header record was found.
    std::uint16_t HeaderBootloader() const;
    std::uint16_t HeaderFirmwareVersion() const;
};

// Loads a hex file for the model. Error codes: 1 unreadable or empty file;
// 2 a malformed line, a data record of other than 16 or 32 bytes, a record
// type above 5, or an extended address record without its two bytes; 4 the
// line list could not be built; 7 to 11 from the header (7 also when no
// header record was read). Lines after the end-of-file record are not read.
HexImage LoadHexImage(const std::string& path, std::uint16_t model);
// The same for the file's contents.
HexImage LoadHexImageFromText(std::string_view text, std::uint16_t model);

} // namespace reflash
