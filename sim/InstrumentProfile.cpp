/*
 * Builds an InstrumentProfile from a Device description. It lists one SimulatedRegister per
 * physical register with its starting value, then overwrites the values of the identification
 * registers with the description's numbers and marks those addresses read-only. It looks up the
 * address, authentication and identification registers by their unique identifiers through a
 * linear scan of the register list. The access code and the default identification texts come from
 * the free parsing and formatting functions at the end.
 */
#include "InstrumentProfile.h"

#include "DeviceModel.h"
#include "InitialValues.h"

#include <charconv>
#include <cstdio>

namespace {

const PhysicalInformation* physicalNamed(const Device& device, const QString& uniqueIdentifier) {
    // An empty identifier means the description names no such register, so nothing is looked up.
    if (uniqueIdentifier.isEmpty())
        return nullptr;
    // The first physical register whose identifier matches wins; registers that are not
    // PhysicalRegister, or that have no Information, are passed over.
    for (const Ptr<Register>& reg : device.Registers.Registers) {
        const auto* physical = dynamic_cast<const PhysicalRegister*>(reg.get());
        if (physical && physical->Information && physical->Information->UniqueIdentifier == uniqueIdentifier)
            return physical->Information.get();
    }
    return nullptr;
}

std::optional<std::uint16_t> addressOf(const Device& device, const QString& uniqueIdentifier) {
    if (const PhysicalInformation* info = physicalNamed(device, uniqueIdentifier))
        return info->Address;
    return std::nullopt;
}

// Gives every register at the address the fixed value.
void fixValue(InstrumentProfile& profile, std::optional<std::uint16_t> address, std::uint16_t value) {
    // No address means the description has no such identification register; then no value changes
    // and no address becomes read-only.
    if (!address)
        return;
    // Every register at the address gets the value, which keeps registers that share an address
    // sharing one value.
    for (SimulatedRegister& reg : profile.registers) {
        if (reg.address == *address)
            reg.initialValue = value;
    }
    profile.readOnlyAddresses.insert(*address);
}

} // namespace

std::optional<std::uint16_t> accessCodeFromText(const std::string& text) {
    if (text.empty() || text == NoAccessPasswordText)
        return std::nullopt;
    long long number = 0;
    const char* end = text.data() + text.size();
    // from_chars accepts an optional minus and decimal digits; stop != end rejects trailing text
    // such as "12a", and out-of-range input sets an error. The cast keeps the low 16 bits: "-1"
    // gives 65535 and "70000" gives 4464.
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return static_cast<std::uint16_t>(number);
}

std::string defaultProductCode(std::uint16_t deviceIdentifier) {
    char text[16];
    // %04u pads to four digits, so 99 gives "0099"; identifiers above 9999 print all five digits,
    // which fit the buffer.
    std::snprintf(text, sizeof text, "%04u", static_cast<unsigned>(deviceIdentifier));
    return text;
}

std::string defaultRevision(std::uint16_t firmwareVersion) {
    char text[16];
    // For 1234 this is 1234 / 100 = 12 and 1234 % 100 = 34, giving "V12.34".
    std::snprintf(text, sizeof text, "V%u.%02u", firmwareVersion / 100u, firmwareVersion % 100u);
    return text;
}

InstrumentProfile profileFromDevice(const Device& device) {
    InstrumentProfile profile;
    const DeviceIdentification& id = device.Identification;
    profile.deviceIdentifier = id.DeviceIdentifier;
    profile.version = id.Version;
    profile.hardwareVersion = id.HardwareVersion;
    profile.firmwareVersion = id.FirmwareVersion;

    for (const Ptr<Register>& reg : device.Registers.Registers) {
        const auto* physical = dynamic_cast<const PhysicalRegister*>(reg.get());
        if (!physical || !physical->Information)
            continue;
        profile.registers.push_back({physical->Information->UniqueIdentifier.toStdString(),
                                     physical->Information->Address, startingValue(*physical)});
    }

    // Recognition holds the hardware-version register against the
    // description's firmware version and the firmware-version register
    // against its hardware version; the instrument answers accordingly.
    const IdentificationRegisters& identification = device.Registers.IdentificationRegisters;
    fixValue(profile, addressOf(device, identification.DeviceIdentifier), id.DeviceIdentifier);
    fixValue(profile, addressOf(device, identification.HardwareVersion), id.FirmwareVersion);
    fixValue(profile, addressOf(device, identification.FirmwareVersion), id.HardwareVersion);
    // This is the same register that was given id.FirmwareVersion two lines above.
    profile.firmwareVersionRegister = addressOf(device, identification.HardwareVersion);

    profile.addressRegister = addressOf(device, device.Registers.CommunicationRegisters.Address);
    profile.authenticationRegister = addressOf(device, device.Registers.ProtectionRegisters.Autentication);
    // Values outside 0 to 65535 leave extensionAddress empty instead of being truncated.
    if (device.ExtensionAddress >= 0 && device.ExtensionAddress <= 0xFFFF)
        profile.extensionAddress = static_cast<std::uint16_t>(device.ExtensionAddress);
    profile.accessCode = accessCodeFromText(device.DefaultPassword.toStdString());

    profile.productCode = defaultProductCode(id.DeviceIdentifier);
    profile.revision = defaultRevision(id.FirmwareVersion);
    return profile;
}
