/*
 * Turns the raw bytes of an XML file into UTF-8 text held in a PreparedXml. decodeXmlText first
 * looks for a 16- or 32-bit layout in the opening bytes (wideEncodingOf) and, if it finds one,
 * transcodes with decodeWide. Otherwise it reads the encoding name from the XML declaration and
 * maps it with encodingNamed. UTF-8 and US-ASCII are then only validated, and the three 8-bit code
 * pages go through decodeEightBit. Any other result becomes a failure. Every failure is built by
 * failed, with a message and the line number that lineOfOffset gives.
 */
#include "XmlTextEncoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Utf8 has two uses: a declared name, and the answer of wideEncodingOf when no 16- or 32-bit
// pattern matched. DeclaredWide is a 16/32-bit name found on bytes that read as 8-bit text, and
// Unknown is a name no branch recognises.
enum class Encoding {
    Utf8,
    Ascii,
    Utf16Le,
    Utf16Be,
    Utf32Le,
    Utf32Be,
    Latin1,
    Latin9,
    Windows1252,
    DeclaredWide,
    Unknown
};

// Characters of windows-1252 at 0x80 to 0x9F (0: no character there).
constexpr std::array<char32_t, 32> Windows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Only the eight listed bytes differ from ISO-8859-1. Every other byte is returned as its own code
// point.
char32_t latin9Character(unsigned char byte) {
    switch (byte) {
    case 0xA4:
        return 0x20AC;
    case 0xA6:
        return 0x0160;
    case 0xA8:
        return 0x0161;
    case 0xB4:
        return 0x017D;
    case 0xB8:
        return 0x017E;
    case 0xBC:
        return 0x0152;
    case 0xBD:
        return 0x0153;
    case 0xBE:
        return 0x0178;
    default:
        return byte;
    }
}

// Case is folded for A–Z only, by adding 32, so non-ASCII bytes must match exactly. Names of
// unequal length fail before any byte is compared.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

bool isAnyOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view n) { return sameIgnoringCase(name, n); });
}

// The 8-bit encodings by the name a declaration gives.
Encoding encodingNamed(std::string_view name) {
    // declaredEncoding returns an empty name when there is no declaration or no encoding in it,
    // and that case is read as UTF-8.
    if (name.empty() || isAnyOf(name, {"UTF-8", "UTF8"}))
        return Encoding::Utf8;
    if (isAnyOf(name, {"US-ASCII", "ASCII"}))
        return Encoding::Ascii;
    if (isAnyOf(name, {"ISO-8859-1", "ISO_8859-1", "ISO8859-1", "latin1", "latin-1", "l1"}))
        return Encoding::Latin1;
    if (isAnyOf(name, {"ISO-8859-15", "ISO_8859-15", "ISO8859-15", "latin9", "latin-9"}))
        return Encoding::Latin9;
    if (isAnyOf(name, {"windows-1252", "cp1252", "x-cp1252"}))
        return Encoding::Windows1252;
    if (isAnyOf(name, {"UTF-16", "UTF-16LE", "UTF-16BE", "UCS-2", "UTF-32", "UTF-32LE", "UTF-32BE"}))
        return Encoding::DeclaredWide; // such files are told by their bytes, see below
    return Encoding::Unknown;
}

// Wide encodings are told by the byte order mark or by the zero bytes of
// the opening "<", as XML parsers do.
Encoding wideEncodingOf(std::string_view bytes, std::size_t& markLength) {
    // Reset first, so the caller sees 0 whenever no byte order mark was found.
    markLength = 0;
    // Past the end this returns 0x100, which no byte can equal, so short input fails every test
    // instead of reading out of range; a one-byte file FF fails the test at(1) == 0xFE.
    const auto at = [&](std::size_t i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100;
    };
    // The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF FE, so the four-byte tests
    // must come first or UTF-32LE files would be read as UTF-16LE.
    if (at(0) == 0x00 && at(1) == 0x00 && at(2) == 0xFE && at(3) == 0xFF) {
        markLength = 4;
        return Encoding::Utf32Be;
    }
    if (at(0) == 0xFF && at(1) == 0xFE && at(2) == 0x00 && at(3) == 0x00) {
        markLength = 4;
        return Encoding::Utf32Le;
    }
    if (at(0) == 0xFE && at(1) == 0xFF) {
        markLength = 2;
        return Encoding::Utf16Be;
    }
    if (at(0) == 0xFF && at(1) == 0xFE) {
        markLength = 2;
        return Encoding::Utf16Le;
    }
    // Without a mark, the zero bytes around the opening '<' (0x3C) give width and order: 3C 00 3F
    // 00 is UTF-16LE.
    if (at(0) == 0x00 && at(1) == 0x00 && at(2) == 0x00 && at(3) == 0x3C)
        return Encoding::Utf32Be;
    if (at(0) == 0x3C && at(1) == 0x00 && at(2) == 0x00 && at(3) == 0x00)
        return Encoding::Utf32Le;
    if (at(0) == 0x00 && at(1) == 0x3C)
        return Encoding::Utf16Be;
    if (at(0) == 0x3C && at(1) == 0x00)
        return Encoding::Utf16Le;
    return Encoding::Utf8;
}

// Values up to 0x10FFFF are encoded by range. For example, U+00E9 is below 0x800, so it yields
// 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string hexByte(unsigned char byte) {
    char text[8];
    // Formats a byte like "0x9D"; the buffer of 8 holds those four characters and the terminator.
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// The offset of the first byte that does not belong to a well-formed UTF-8
// sequence (overlong forms, surrogates and values beyond U+10FFFF
// included); npos when there is none. Runs of ASCII are passed over eight
// bytes at a time: this check is all the common case costs.
std::size_t firstInvalidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        while (i + 8 <= size) {
            std::uint64_t word;
            // memcpy reads the eight bytes without an alignment requirement. The mask tests the
            // top bit of each of them, so any non-ASCII byte ends the fast loop and is handled one
            // byte at a time.
            std::memcpy(&word, bytes + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // Leads C0 and C1 could only start overlong two-byte forms. Continuation bytes (80–BF) and
        // leads F5–FF reach the final else and fail at their own offset.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // low and high restrict only the second byte. E0 followed by 80–9F would be overlong,
            // and ED A0 80 would encode U+D800, rejected because A0 > 9F.
            if (lead == 0xE0)
                low = 0xA0; // overlong
            if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90; // overlong
            if (lead == 0xF4)
                high = 0x8F; // beyond U+10FFFF
        } else {
            return i;
        }
        // A sequence cut off by the end of the text is reported at its lead byte.
        if (i + length > size)
            return i;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return i;
        for (std::size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
                return i;
        i += length;
    }
    return std::string_view::npos;
}

// A line of 0 is the default when the caller gives none.
PreparedXml failed(std::string reason, int line = 0) {
    PreparedXml result;
    result.failure = std::move(reason);
    result.failureLine = line;
    return result;
}

PreparedXml decodeEightBit(std::string_view bytes, Encoding encoding, std::string_view name) {
    PreparedXml result;
    result.rewritten = true;
    // Each input byte is one character of one to three UTF-8 bytes, so one eighth extra is
    // reserved for the non-ASCII ones; ISO-8859-1 maps each byte to the equal code point.
    result.text.reserve(bytes.size() + bytes.size() / 8);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        char32_t c = byte;
        if (encoding == Encoding::Latin9)
            c = latin9Character(byte);
        else if (encoding == Encoding::Windows1252 && byte >= 0x80 && byte <= 0x9F)
            c = Windows1252High[byte - 0x80];
        // Only the windows-1252 table's zero entries yield 0 for a nonzero byte. A real 0x00 byte
        // passes through as U+0000.
        if (c == 0 && byte != 0) {
            const int line = lineOfOffset(bytes, i);
            return failed("byte " + hexByte(byte) + " on line " + std::to_string(line) +
                              " is no character of " + std::string(name),
                          line);
        }
        appendUtf8(result.text, c);
    }
    return result;
}

PreparedXml decodeWide(std::string_view bytes, Encoding encoding, std::size_t markLength) {
    const std::size_t unit = encoding == Encoding::Utf32Le || encoding == Encoding::Utf32Be ? 4 : 2;
    const bool bigEndian = encoding == Encoding::Utf16Be || encoding == Encoding::Utf32Be;
    const char* name = unit == 4 ? "UTF-32" : "UTF-16";
    const auto unitAt = [&](std::size_t offset) {
        char32_t value = 0;
        for (std::size_t k = 0; k < unit; ++k) {
            // Bytes are taken most significant first: in order for big-endian, from the unit's
            // last byte for little-endian; LE bytes 3C 00 give 0x003C.
            const auto byte = static_cast<unsigned char>(bytes[offset + (bigEndian ? k : unit - 1 - k)]);
            value = (value << 8) | byte;
        }
        return value;
    };
    PreparedXml result;
    result.rewritten = true;
    result.text.reserve(bytes.size() / unit + 16);
    // Lines are counted by decoded newlines, because lineOfOffset counts '\n' bytes and would not
    // fit wide text.
    std::size_t line = 1;
    for (std::size_t offset = markLength; offset < bytes.size(); offset += unit) {
        const auto broken = [&] {
            return failed(std::string("not ") + name + " text on line " + std::to_string(line),
                          static_cast<int>(line));
        };
        // A trailing partial unit, such as the odd last byte of UTF-16 input, fails.
        if (offset + unit > bytes.size())
            return broken();
        char32_t c = unitAt(offset);
        if (unit == 2 && c >= 0xD800 && c <= 0xDBFF) {
            if (offset + 2 * unit > bytes.size())
                return broken();
            const char32_t trail = unitAt(offset + unit);
            if (trail < 0xDC00 || trail > 0xDFFF)
                return broken();
            // For D83D followed by DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x10000 + 0xF400 + 0x200
            // = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (trail - 0xDC00);
            // Skips the trail unit; the loop step passes over the other.
            offset += unit;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            return broken();
        }
        if (c == '\n')
            ++line;
        appendUtf8(result.text, c);
    }
    return result;
}

std::string utf8Failure(std::string_view text, std::size_t offset, bool declaredAscii) {
    std::string reason = "byte " + hexByte(static_cast<unsigned char>(text[offset])) + " on line " +
                         std::to_string(lineOfOffset(text, offset)) +
                         (declaredAscii ? " is not US-ASCII" : " is not UTF-8");
    // Only the UTF-8 message suggests declaring an encoding. Text declared US-ASCII already has a
    // declaration.
    if (!declaredAscii)
        reason += "; a file in another encoding must say so in its first line, e.g. "
                  "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
    return reason;
}

} // namespace

int lineOfOffset(std::string_view text, std::size_t offset) {
    const std::size_t end = std::min(offset, text.size());
    return 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

std::string_view declaredEncoding(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // "<?xml" must be followed by whitespace, so "<?xml-stylesheet" is not taken as a declaration.
    // Only the text up to the first "?>" is searched.
    if (text.substr(0, 5) != "<?xml" || text.size() < 6 ||
        !(text[5] == ' ' || text[5] == '\t' || text[5] == '\r' || text[5] == '\n'))
        return {};
    const std::size_t close = text.find("?>");
    if (close == std::string_view::npos)
        return {};
    const std::string_view declaration = text.substr(0, close);
    // Each occurrence of "encoding" is tried in turn, and one not followed by '=' and a quote is
    // passed over. The first quoted value found is returned.
    for (std::size_t at = declaration.find("encoding"); at != std::string_view::npos;
         at = declaration.find("encoding", at + 1)) {
        std::size_t i = at + 8;
        while (i < declaration.size() && std::strchr(" \t\r\n", declaration[i]))
            ++i;
        if (i >= declaration.size() || declaration[i] != '=')
            continue;
        ++i;
        while (i < declaration.size() && std::strchr(" \t\r\n", declaration[i]))
            ++i;
        if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
            continue;
        // The value ends at the same quote character that opened it. If there is no closing quote,
        // the name is empty.
        const std::size_t end = declaration.find(declaration[i], i + 1);
        if (end == std::string_view::npos)
            return {};
        return declaration.substr(i + 1, end - i - 1);
    }
    return {};
}

PreparedXml decodeXmlText(std::string_view bytes) {
    std::size_t markLength = 0;
    // Byte patterns are tested before the declaration, because a 16- or 32-bit declaration cannot
    // be read as 8-bit text.
    const Encoding wide = wideEncodingOf(bytes, markLength);
    if (wide != Encoding::Utf8)
        return decodeWide(bytes, wide, markLength);

    const std::string_view name = declaredEncoding(bytes);
    const Encoding declared = encodingNamed(name);
    switch (declared) {
    case Encoding::Utf8: {
        const std::size_t invalid = firstInvalidUtf8(bytes);
        if (invalid != std::string_view::npos)
            return failed(utf8Failure(bytes, invalid, false), lineOfOffset(bytes, invalid));
        // Valid UTF-8 returns a default-constructed result, with no text copied.
        return {};
    }
    case Encoding::Ascii: {
        // Any byte with the top bit set fails, so text that passes is also valid UTF-8 and is
        // returned the same way.
        const auto high = std::find_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
        if (high != bytes.end())
            return failed(utf8Failure(bytes, static_cast<std::size_t>(high - bytes.begin()), true),
                          lineOfOffset(bytes, static_cast<std::size_t>(high - bytes.begin())));
        return {};
    }
    case Encoding::Latin1:
    case Encoding::Latin9:
    case Encoding::Windows1252:
        return decodeEightBit(bytes, declared, name);
    case Encoding::Unknown:
        return failed("the encoding \"" + std::string(name) +
                          "\" is not one the program reads (UTF-8, UTF-16, "
                          "UTF-32, ISO-8859-1, ISO-8859-15 or windows-1252)",
                      1);
    // Reached when a 16/32-bit name is declared but wideEncodingOf found no mark or zero-byte
    // pattern.
    case Encoding::DeclaredWide:
    default:
        return failed("the file declares the encoding \"" + std::string(name) +
                          "\" but its bytes are 8-bit text; save it as " + std::string(name) +
                          " or declare the encoding it is in",
                      1);
    }
}
