// Register values in INI files: the initial values the simulator starts with
// and the dump it leaves on exit. Both use the layout of configuration files
// (section "REGISTERS", one key per UniqueIdentifier, decimal values), so a
// saved configuration can seed the simulator and a dump can seed it again.
#pragma once

#include "SimulatedInstrument.h"

#include <string>
#include <vector>

// Presets the instrument from section "REGISTERS" of the file. Values are
// decimal integers taken by their low 16 bits. Returns an error text when the
// file cannot be read; keys that name no settable register and values that
// are not integers are skipped and listed in `skipped`.
std::string loadRegisterValues(SimulatedInstrument& instrument, const std::string& fileName,
                               std::vector<std::string>* skipped = nullptr);

// Writes sections "DEVICE" (ID, FIRMWARE, HARDWARE, VERSION), "REGISTERS"
// (every physical register in description order, its value as a signed
// 16-bit decimal) and "SIMULATOR" (ADDRESS; ACCESSCODE as a signed 16-bit
// decimal, empty when the instrument has no access password). Returns an
// error text.
std::string writeRegisterDump(const SimulatedInstrument& instrument, const std::string& fileName);
