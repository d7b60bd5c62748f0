/*
 * Reads at most a few dozen bytes, trims whitespace from both ends and accepts what is left only
 * when it is one to five decimal digits whose value fits 16 bits.
 */
#include "FirmwareVersionFile.h"

#include <cctype>
#include <fstream>
#include <iterator>

std::optional<std::uint16_t> readFirmwareVersionFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // A version is a few digits: a longer file is not one.
    constexpr std::size_t MostBytes = 64;
    std::string text;
    // Collects at most 65 bytes, so a large file costs no more than a small one; a longer text
    // then fails the length check below.
    for (std::istreambuf_iterator<char> at(file), end; at != end && text.size() <= MostBytes; ++at)
        text.push_back(*at);
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    // Five digits cap the value at 99999, so the 32-bit sum cannot overflow; "70000" passes here
    // and is refused by the 0xFFFF check, while "007" gives 7.
    if (first == last || last - first > 5)
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = first; i < last; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    if (value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}
