// What the simulated instrument takes from a device description: the
// address of every physical register with its starting value, the values its
// identification registers answer, and the registers and private address
// that carry its Modbus address and its access password.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct Device;

struct SimulatedRegister {
    std::string uniqueIdentifier;
    std::uint16_t address = 0;
    std::uint16_t initialValue = 0;
};

struct InstrumentProfile {
    std::uint16_t deviceIdentifier = 0;
    std::uint16_t version = 0;
    std::uint16_t hardwareVersion = 0;
    std::uint16_t firmwareVersion = 0;

    // Physical registers in description order. Two registers may share an
    // address; they then share one value.
    std::vector<SimulatedRegister> registers;

    // The identification register that carries the firmware version (the one
    // the description names as its hardware version), if any.
    std::optional<std::uint16_t> firmwareVersionRegister;
    // Addresses the instrument refuses to write: its identification registers.
    std::set<std::uint16_t> readOnlyAddresses;
    // The register that holds the instrument's Modbus address, if any.
    std::optional<std::uint16_t> addressRegister;
    // The access-password register: reads answer the access code, and the
    // first write of a password change (function 71) goes here.
    std::optional<std::uint16_t> authenticationRegister;
    // Register address of the private function codes 70 and 71; none when
    // the model has no entry in extensions.ini.
    std::optional<std::uint16_t> extensionAddress;
    // The access password; none for an unprotected instrument.
    std::optional<std::uint16_t> accessCode;

    // Texts of Read Device Identification (function 43, MEI type 14).
    std::string vendorName = "Kelda";
    std::string productCode;
    std::string revision;
};

// The password text that marks a description without access password.
inline constexpr const char* NoAccessPasswordText = "530861742";

// Builds the profile of a description. The identification registers answer
// the description's numbers the way recognition pairs them: the register
// named as hardware version holds the description's firmware version and the
// register named as firmware version its hardware version. The access code is
// the description's DefaultPassword, none when that is empty, "530861742" or
// not a decimal number.
InstrumentProfile profileFromDevice(const Device& device);

// The access code a password text stands for: a decimal integer (taken by its
// low 16 bits, so -1 is 65535); none for empty or other text, and for
// "530861742".
std::optional<std::uint16_t> accessCodeFromText(const std::string& text);

// Default identification texts: the product code is the device identifier as
// four decimal digits ("0099", "0800"), the revision "V" + firmware / 100 +
// "." + two digits of firmware % 100 ("V1.01" for 101), whose digits read as
// one number give the firmware version back.
std::string defaultProductCode(std::uint16_t deviceIdentifier);
std::string defaultRevision(std::uint16_t firmwareVersion);
