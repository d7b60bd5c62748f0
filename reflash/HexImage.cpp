/*
 * Turns Intel HEX text into a HexImage. LoadHexImage reads the file whole and passes the text to
 * LoadHexImageFromText, which splits it with SplitLines and decodes each line with ParseHexLine.
 * Extended linear address records supply the upper half of each address, and the data record at
 * HexHeaderAddress goes to ValidateHexHeader. The image carries one error code that later steps
 * may overwrite, so the last failure seen wins. The header's little-endian fields are read through
 * LittleEndianWord, both while validating and later by the image's accessors.
 */
#include "HexImage.h"

#include "ModelTable.h"
#include "ReflashErrors.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>

namespace reflash {

namespace {

// Returns -1 for any non-digit character, which HexByte treats as failure.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads the high digit first, and the caller must have checked that both positions lie inside
// digits. For example, 'F','0' gives 15*16+0 = 240.
std::optional<std::uint8_t> HexByte(std::string_view digits, std::size_t at) {
    const int high = HexDigit(digits[at]);
    const int low = HexDigit(digits[at + 1]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return static_cast<std::uint8_t>(high * 16 + low);
}

// Reads the low byte first: bytes 0x44, 0x20 give 0x2044.
std::uint16_t LittleEndianWord(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

constexpr std::size_t RecordOverhead = 5; // length, address (2), type, checksum

} // namespace

std::optional<HexRecord> ParseHexLine(std::string_view line) {
    // Eleven characters, a colon and five bytes, is the shortest possible record; this check also
    // keeps HexByte(digits, 0) in range.
    if (line.size() < 1 + 2 * RecordOverhead || line[0] != ':')
        return std::nullopt;
    const std::string_view digits = line.substr(1);
    const std::optional<std::uint8_t> length = HexByte(digits, 0);
    // The length decides how long the line must be before anything else is
    // decoded: a short, odd or overlong line is refused without reading it.
    if (!length || digits.size() != 2 * (RecordOverhead + *length))
        return std::nullopt;

    // Holds the length, both address bytes, the type, the data and the checksum, in line order.
    std::vector<std::uint8_t> bytes(RecordOverhead + *length);
    unsigned sum = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::optional<std::uint8_t> byte = HexByte(digits, 2 * i);
        if (!byte)
            return std::nullopt;
        bytes[i] = *byte;
        // The checksum byte is summed too, so a valid record totals a multiple of 256:
        // ':00000001FF' sums 0+0+0+1+0xFF = 256.
        sum += *byte;
    }
    HexRecord record;
    // The address field is big-endian, unlike the header fields.
    record.address = static_cast<std::uint16_t>((bytes[1] << 8) | bytes[2]);
    record.type = bytes[3];
    if (sum % 256 != 0 || (record.type != HexEndOfFile && *length == 0))
        return std::nullopt;
    // The data follows the length, address and type bytes and stops before the checksum, which is
    // the last byte.
    record.data.assign(bytes.begin() + 4, bytes.begin() + 4 + *length);
    return record;
}

// A CR directly followed by LF counts as one break. Text after the last break becomes a line only
// if it is not empty, so 'a\r\nb\n' gives two lines and '\n\n' gives two empty ones.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

std::uint8_t ValidateHexHeader(std::span<const std::uint8_t, HexHeaderSize> header, std::uint16_t model,
                               std::uint16_t& firmwareVersion) {
    if (header[0] != 'Z')
        return ErrorHexHeaderMissing;
    // Only the model's low byte is compared, so model 768 (0x300) must store 0x00 here.
    if (header[1] != (model & 0xFF))
        return ErrorHexHeaderModel;
    if (LittleEndianWord(header, 2) != 0x2044)
        return ErrorHexHeaderVendor;
    if (LittleEndianWord(header, 4) != 0x0810)
        return ErrorHexHeaderProduct;
    // The version is written before the bootloader check, so it is set even when error 11 follows;
    // an earlier failure leaves it untouched.
    firmwareVersion = LittleEndianWord(header, 8);
    if (LittleEndianWord(header, 6) != ExpectedBootloader(model, firmwareVersion))
        return ErrorBootloaderMismatch;
    return ErrorNone;
}

std::uint16_t HexImage::HeaderBootloader() const {
    // Returns bytes 6 and 7 even when the header failed validation, because headerFound is set
    // before validation runs.
    return headerFound ? LittleEndianWord(header, 6) : 0;
}

std::uint16_t HexImage::HeaderFirmwareVersion() const {
    return headerFound ? LittleEndianWord(header, 8) : 0;
}

HexImage LoadHexImageFromText(std::string_view text, std::uint16_t model) {
    HexImage image;
    image.error = ErrorHexHeaderMissing; // until a header record says otherwise
    try {
        image.lines = SplitLines(text);
    } catch (const std::bad_alloc&) {
        image.lines.clear();
        image.error = ErrorHexLineListMissing;
        return image;
    }
    // Empty text gives no lines and counts as an unreadable file.
    if (image.lines.empty()) {
        image.error = ErrorFileUnreadable;
        return image;
    }

    // Supplies the upper 16 bits of each following data address until the next extended linear
    // address record; it starts at 0.
    std::uint16_t extendedAddress = 0;
    for (const std::string& line : image.lines) {
        const std::optional<HexRecord> record = ParseHexLine(line);
        if (!record || record->type > HexStartLinearAddress) {
            image.error = ErrorHexLineMalformed;
            break;
        }
        if (record->type == HexEndOfFile)
            break;
        if (record->type == HexExtendedLinearAddress) {
            // The upper address half needs both of its bytes.
            if (record->data.size() < 2) {
                image.error = ErrorHexLineMalformed;
                break;
            }
            extendedAddress = static_cast<std::uint16_t>((record->data[0] << 8) | record->data[1]);
            continue;
        }
        // Segment address and start address records (types 2, 3 and 5) are skipped, so they do not
        // change extendedAddress.
        if (record->type != HexData)
            continue;

        // The record is counted before the size check, so a record rejected for its size is still
        // included.
        ++image.dataRecords;
        if (record->data.size() != 16 && record->data.size() != 32) {
            image.error = ErrorHexLineMalformed;
            break;
        }
        // For example, extended 0xFFFF with record address 0xFFF0 gives 0xFFFFFFF0, the header.
        const std::uint32_t address = (static_cast<std::uint32_t>(extendedAddress) << 16) | record->address;
        if (address == HexHeaderAddress) {
            // Data records that reach this line hold 16 or 32 bytes, so the first 16 are always
            // present; any further bytes are not kept.
            std::copy_n(record->data.begin(), HexHeaderSize, image.header.begin());
            image.headerFound = true;
            // Each header record is validated again and replaces the error code. A header error
            // does not stop the loop, and a later malformed line replaces it with error 2.
            image.error = ValidateHexHeader(image.header, model, image.firmwareVersion);
        }
    }
    // Only line failures discard the lines; header errors leave them in place.
    if (image.error == ErrorHexLineMalformed)
        image.lines.clear();
    return image;
}

HexImage LoadHexImage(const std::string& path, std::uint16_t model) {
    std::string text;
    try {
        // Binary mode keeps CR bytes, which SplitLines handles itself.
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            HexImage image;
            image.error = ErrorFileUnreadable;
            return image;
        }
        std::ostringstream contents;
        contents << file.rdbuf();
        if (file.bad()) {
            HexImage image;
            image.error = ErrorFileUnreadable;
            return image;
        }
        text = std::move(contents).str();
    } catch (const std::exception&) {
        HexImage image;
        image.error = ErrorFileUnreadable;
        return image;
    }
    return LoadHexImageFromText(text, model);
}

} // namespace reflash
