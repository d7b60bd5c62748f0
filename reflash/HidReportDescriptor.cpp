/*
 * Walks a HID report descriptor item by item. It keeps the global report size, count and ID,
 * saving and restoring them with push and pop, and totals the output bits for each report ID. The
 * largest total, rounded up to whole bytes plus one report ID byte, is the output report length.
 */
#include "HidReportDescriptor.h"

#include <array>
#include <map>
#include <vector>

namespace reflash {

namespace {

// The item type comes from bits 2-3 of a short item's prefix and the tag from bits 4-7. A tag only
// means something together with its type, which is why the output tag and the report count tag can
// share 0x9.
enum ItemType { Main = 0, Global = 1, Local = 2 };
constexpr std::uint8_t OutputTag = 0x9;
constexpr std::uint8_t ReportSizeTag = 0x7;
constexpr std::uint8_t ReportIdTag = 0x8;
constexpr std::uint8_t ReportCountTag = 0x9;
constexpr std::uint8_t PushTag = 0xA;
constexpr std::uint8_t PopTag = 0xB;
constexpr std::uint8_t LongItemPrefix = 0xFE;

struct GlobalState {
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

} // namespace

std::size_t OutputReportLengthOf(std::span<const std::uint8_t> descriptor) {
    GlobalState state;
    std::vector<GlobalState> stack;
    std::map<std::uint32_t, std::uint64_t> outputBits; // by report ID
    std::size_t at = 0;
    while (at < descriptor.size()) {
        const std::uint8_t prefix = descriptor[at];
        // A long item is the prefix, a data size byte, a tag byte and that many data bytes.
        if (prefix == LongItemPrefix) {
            if (at + 1 >= descriptor.size())
                return 0;
            at += 3 + descriptor[at + 1];
            continue;
        }
        static constexpr std::array<std::size_t, 4> sizes{0, 1, 2, 4};
        // Size code 3 means four bytes, not three.
        const std::size_t size = sizes[prefix & 0x3];
        // A short item whose data runs past the end makes the whole descriptor unreadable.
        if (at + 1 + size > descriptor.size())
            return 0;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= static_cast<std::uint32_t>(descriptor[at + 1 + i]) << (8 * i);
        const int type = (prefix >> 2) & 0x3;
        const std::uint8_t tag = prefix >> 4;
        if (type == Global) {
            if (tag == ReportSizeTag)
                state.reportSize = value;
            else if (tag == ReportCountTag)
                state.reportCount = value;
            else if (tag == ReportIdTag)
                state.reportId = value;
            else if (tag == PushTag)
                stack.push_back(state);
            else if (tag == PopTag && !stack.empty()) {
                state = stack.back();
                stack.pop_back();
            }
        } else if (type == Main && tag == OutputTag) {
            // Bits add up per report ID across all output items. For example, report size 8 with
            // report count 64 adds 512 bits to the current ID.
            outputBits[state.reportId] += static_cast<std::uint64_t>(state.reportSize) * state.reportCount;
        }
        at += 1 + size;
    }
    std::uint64_t longest = 0;
    for (const auto& [id, bits] : outputBits)
        longest = std::max(longest, bits);
    if (longest == 0)
        return 0;
    // For example, 512 bits become 64 bytes, plus one byte for the report ID, giving 65.
    return static_cast<std::size_t>(1 + (longest + 7) / 8);
}

} // namespace reflash
