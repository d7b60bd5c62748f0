/*
 * Reads and writes register values as INI files through SimpleIni. loadRegisterValues walks the
 * REGISTERS keys in file order and hands each parsed value to the instrument's presetRegister.
 * writeRegisterDump reads the profile and the current register values back from the instrument and
 * saves them in three sections.
 */
#include "RegisterValuesFile.h"

#include <SimpleIni.h>

#include <charconv>
#include <cstdint>

namespace {

std::optional<long long> decimalInteger(const char* text) {
    const std::string_view view(text);
    long long value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (view.empty() || error != std::errc() || end != view.data() + view.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string loadRegisterValues(SimulatedInstrument& instrument, const std::string& fileName,
                               std::vector<std::string>* skipped) {
    CSimpleIniA ini;
    if (ini.LoadFile(fileName.c_str()) < 0)
        return "cannot read the values file " + fileName;
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys("REGISTERS", keys);
    // Sorting by load order presets the registers in the order of the file, so for one register
    // named twice the later key is applied last.
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    for (const CSimpleIniA::Entry& key : keys) {
        const char* text = ini.GetValue("REGISTERS", key.pItem, "");
        const std::optional<long long> value = decimalInteger(text);
        // The cast keeps the low 16 bits, so -1 is preset as 65535. Values outside the long long
        // range fail to parse and are listed as skipped.
        const bool set = value && instrument.presetRegister(key.pItem, static_cast<std::uint16_t>(*value));
        if (!set && skipped)
            skipped->push_back(key.pItem);
    }
    // Success is the empty text, even when keys were skipped.
    return {};
}

std::string writeRegisterDump(const SimulatedInstrument& instrument, const std::string& fileName) {
    const InstrumentProfile& profile = instrument.profile();
    CSimpleIniA ini;
    ini.SetSpaces(false); // "KEY=value", as configuration files are written
    const auto number = [&](const char* section, const char* key, long long value) {
        ini.SetValue(section, key, std::to_string(value).c_str());
    };
    number("DEVICE", "ID", profile.deviceIdentifier);
    number("DEVICE", "FIRMWARE", profile.firmwareVersion);
    number("DEVICE", "HARDWARE", profile.hardwareVersion);
    number("DEVICE", "VERSION", profile.version);
    for (const SimulatedRegister& reg : profile.registers) {
        // A register that reads no value is written as 0.
        const std::uint16_t value = instrument.readRegister(reg.address).value_or(0);
        // Written as signed, so 65535 becomes -1, which loading truncates back to 65535.
        number("REGISTERS", reg.uniqueIdentifier.c_str(), static_cast<std::int16_t>(value));
    }
    number("SIMULATOR", "ADDRESS", instrument.modbusAddress());
    if (const std::optional<std::uint16_t> code = instrument.accessCode())
        number("SIMULATOR", "ACCESSCODE", static_cast<std::int16_t>(*code));
    else
        ini.SetValue("SIMULATOR", "ACCESSCODE", "");
    if (ini.SaveFile(fileName.c_str()) < 0)
        return "cannot write the dump file " + fileName;
    return {};
}
