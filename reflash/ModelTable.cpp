/*
 * Answers questions about the device models from one table. Rows are found by model identifier, by
 * a name occurring in a text, or by bootloader identifier, and each per-model field comes from the
 * matching row, or 0 or null when none matches. ModelRows stops at the null-name sentinel row, so
 * every lookup scans only real rows. For some models the expected bootloader identifier depends on
 * the firmware version, with thresholds coded in the two Expected functions.
 */
#include "ModelTable.h"

namespace reflash {

// Model 48's name is also the start of its product code (five characters).
// No name occurs inside another, so the first match of a text is its model.
// clang-format off
const ModelEntry ModelTable[] = {
    // name   frame address, model, bootloader, application start, block size, address unit
    {"KT-102",    1,     2,   24, 0x2000,   32, 2},
    {"KT-117",    1,    17,   32, 0x2000,   32, 2},
    {"KT-119",    1,    19,   19, 0x1C00,   32, 1},
    {"KX-48",     1,    48,   16, 0x1C00,   48, 1},
    {"KD-265",    1,    65,    8, 0x1D10,   32, 2},
    {"KD-268",    1,    68,   35, 0x1D10,   32, 2},
    {"KD-269",    1,    69,    4, 0x1D10,   32, 2},
    {"KD-270",    1,    70,    4, 0x1D10,   32, 2},
    {"KD-285",    1,    85,    4, 0x1D10,   32, 2},
    {"KL-312",    1,   112,    3, 0x2000,   48, 2},
    {"KV-429",    1,   129,   33, 0x1C00,   48, 1},
    {"KV-444",    1,   144,   64, 0x1C00,   48, 1},
    {"KC-176",    1,   176,   44, 0x2000,   48, 2},
    {"KC-177",    1,   177,   45, 0x2000,   48, 2},
    {"KM-800",    1,   800,   48, 0x2000,   32, 2},
    {"KP-199",  246,    99,  336, 0x2000,  240, 1},
    {"KP-200",   10,   100,  352, 0x2000,  240, 1},
    {"KW-512",    1,   512,   80, 0x2000,  192, 1},
    {"KW-544",    1,   544,  128, 0x2000,  224, 1},
    {"KW-577",    1,   577,   88, 0x2000,  224, 1},
    {"KH-768",    7,   768,   96, 0x2000,  240, 1},
    {nullptr,     0,     0,    0, 0x0000,    0, 0},
};
// clang-format on

namespace {

// This is a plain substring search, and an empty name or empty text never matches.
bool NameOccursIn(const char* name, std::string_view text) {
    const std::string_view wanted(name);
    return !wanted.empty() && !text.empty() && text.find(wanted) != std::string_view::npos;
}

// Rows are tried in table order and the first hit wins. For example, a text that contains KX-48
// anywhere gives model 48.
const ModelEntry* FindByName(std::string_view text) {
    for (const ModelEntry& row : ModelRows())
        if (NameOccursIn(row.name, text))
            return &row;
    return nullptr;
}

} // namespace

std::span<const ModelEntry> ModelRows() {
    std::size_t count = 0;
    // Counts rows up to the sentinel, and the count is recomputed on every call.
    while (ModelTable[count].name)
        ++count;
    return {ModelTable, count};
}

bool IsSerialModel(std::uint16_t model) {
    // Returns true only for these six identifiers, without consulting the table.
    switch (model) {
    case 99:
    case 100:
    case 512:
    case 544:
    case 577:
    case 768:
        return true;
    default:
        return false;
    }
}

const ModelEntry* FindModel(std::uint16_t model) {
    for (const ModelEntry& row : ModelRows())
        if (row.modelIdentifier == model)
            return &row;
    return nullptr;
}

std::uint16_t ModelFromName(std::string_view text) {
    const ModelEntry* row = FindByName(text);
    return row ? row->modelIdentifier : 0;
}

std::uint16_t ModelFromBootloader(std::uint16_t bootloader) {
    // Some identifiers are settled here before the table scan. Identifier 4 gives 69 although rows
    // 70 and 85 also list 4, and 39 gives 2 although no row lists 39.
    switch (bootloader) {
    case 4:
    case 9:
        return 69;
    case 8:
    case 17:
        return 65;
    case 24:
    case 39:
        return 2;
    case 32:
    case 40:
        return 17;
    case 35:
    case 52:
        return 68;
    default:
        break;
    }
    // Otherwise the first row with that bootloader decides; for example, 16 gives 48. An unknown
    // identifier gives 0.
    for (const ModelEntry& row : ModelRows())
        if (row.bootloaderIdentifier == bootloader)
            return row.modelIdentifier;
    return 0;
}

const char* ModelName(std::uint16_t model) {
    const ModelEntry* row = FindModel(model);
    return row ? row->name : nullptr;
}

std::uint8_t ModelFrameAddress(std::uint16_t model) {
    const ModelEntry* row = FindModel(model);
    return row ? row->frameAddress : 0;
}

std::uint32_t ModelApplicationStart(std::uint16_t model) {
    const ModelEntry* row = FindModel(model);
    return row ? row->applicationStart : 0;
}

std::uint16_t ModelBlockSize(std::uint16_t model) {
    const ModelEntry* row = FindModel(model);
    return row ? row->blockSize : 0;
}

std::uint8_t ModelAddressUnit(std::uint16_t model) {
    const ModelEntry* row = FindModel(model);
    return row ? row->addressUnit : 0;
}

std::uint16_t ExpectedBootloader(std::uint16_t model, std::uint16_t version) {
    const ModelEntry* row = FindModel(model);
    if (!row)
        return 0;
    // For example, model 2 at version 300 expects 24 from its row, and at 301 or later expects 39.
    // Model 65 expects 17 only at exactly version 113.
    switch (model) {
    case 2:
        return version >= 301 ? 39 : row->bootloaderIdentifier;
    case 17:
        return version >= 301 ? 40 : row->bootloaderIdentifier;
    case 65:
        return version == 113 ? 17 : row->bootloaderIdentifier;
    case 68:
        return version >= 210 ? 52 : row->bootloaderIdentifier;
    case 69:
        return version >= 201 ? 9 : row->bootloaderIdentifier;
    case 112:
        return version >= 101 ? 21 : row->bootloaderIdentifier;
    default:
        return row->bootloaderIdentifier;
    }
}

std::uint16_t ExpectedBootloaderByPortName(std::string_view text, std::uint16_t version) {
    const ModelEntry* row = FindByName(text);
    if (!row)
        return 0;
    // Works like ExpectedBootloader but finds the row by a name in the text, with its own
    // thresholds. Model 65 expects 17 for any version above 112, models 69, 70 and 85 expect 9
    // above 200, and 112 has no version case here, so it keeps its row's 3.
    switch (row->modelIdentifier) {
    case 2:
        return version >= 301 ? 39 : row->bootloaderIdentifier;
    case 17:
        return version >= 301 ? 40 : row->bootloaderIdentifier;
    case 69:
    case 70:
    case 85:
        return version > 200 ? 9 : row->bootloaderIdentifier;
    case 65:
        return version > 112 ? 17 : row->bootloaderIdentifier;
    case 68:
        return version > 209 ? 52 : row->bootloaderIdentifier;
    default:
        return row->bootloaderIdentifier;
    }
}

} // namespace reflash
