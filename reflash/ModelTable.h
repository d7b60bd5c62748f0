// The built-in table of instrument models: which bootloader each model has,
// how its Modbus frames are addressed and how its image is cut into blocks,
// and the look-ups the update session and the exports answer from it. The
// model names are matched inside other texts (an instrument's product name,
// a port's friendly name, a product code), byte for byte and case-sensitive.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace reflash {

struct ModelEntry {
    const char* name;              // model name; null ends the table
    std::uint8_t frameAddress;     // first byte of every Modbus frame to this model
    std::uint16_t modelIdentifier; // the KeldaID
    std::uint16_t bootloaderIdentifier;
    std::uint32_t applicationStart; // first device address of the application
    std::uint16_t blockSize;        // data bytes per write block or HID packet
    std::uint8_t addressUnit;       // bytes per device address
};

// The rows in look-up order, followed by an end row whose name is null.
extern const ModelEntry ModelTable[];

// The rows without the end row.
std::span<const ModelEntry> ModelRows();

// Whether the model's bootloader speaks Modbus over the serial driver (99,
// 100, 512, 544, 577, 768); every other model is served over USB HID.
bool IsSerialModel(std::uint16_t model);

// The row of the model, or null when the table has none.
const ModelEntry* FindModel(std::uint16_t model);

// The model of the first row whose name occurs in text; 0 when none.
std::uint16_t ModelFromName(std::string_view text);

// The model of a bootloader: the fixed pairs (4, 9 → 69; 8, 17 → 65; 24, 39 →
// 2; 32, 40 → 17; 35, 52 → 68) first, else the first row with that
// bootloader identifier; 0 when none.
std::uint16_t ModelFromBootloader(std::uint16_t bootloader);

// Columns of the model's row; null or 0 when the model has no row.
const char* ModelName(std::uint16_t model);
std::uint8_t ModelFrameAddress(std::uint16_t model);
std::uint32_t ModelApplicationStart(std::uint16_t model);
std::uint16_t ModelBlockSize(std::uint16_t model);
std::uint8_t ModelAddressUnit(std::uint16_t model);

// The bootloader a model with firmware version `version` must have: some
// models changed bootloader with a firmware release. 0 for an unknown model.
std::uint16_t ExpectedBootloader(std::uint16_t model, std::uint16_t version);

// The same question asked with a port's friendly name, which names the model
// of the instrument behind it: the first row whose name occurs in text (0
// when none), then that model's version rule. The version limits differ from
// ExpectedBootloader's for some models; both are kept as the devices in the
// field were matched with them.
std::uint16_t ExpectedBootloaderByPortName(std::string_view text, std::uint16_t version);

} // namespace reflash
