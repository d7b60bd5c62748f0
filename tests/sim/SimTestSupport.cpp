/*
 * Implements the helpers the simulator tests share. Hex text is split on whitespace and each token
 * is read as base 16 into one byte. Bytes are printed back as uppercase two-digit pairs joined by
 * single spaces. A frame gets its Modbus CRC appended, and the fixture description is read into an
 * instrument profile.
 */
#include "SimTestSupport.h"

#include "DeviceReader.h"
#include "ModbusCrc.h"

#include <cstdio>
#include <sstream>

ModbusBytes hexBytes(const std::string& text) {
    ModbusBytes bytes;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

std::string hexText(const ModbusBytes& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", byte);
        text += (text.empty() ? "" : " ") + std::string(two);
    }
    return text;
}

ModbusBytes withCrc(ModbusBytes frame) {
    appendModbusCrc(frame);
    return frame;
}

InstrumentProfile fixtureProfile() {
    QString failure;
    const Device device =
        readDeviceDescription(QString::fromStdString(SimFixtures + "simulated_instrument.kdd"), &failure);
    // A description that fails to load throws, so no test runs against a default profile.
    if (!failure.isEmpty())
        throw std::runtime_error("fixture unreadable: " + failure.toStdString());
    InstrumentProfile profile = profileFromDevice(device);
    // The extension address is set here, not read from the fixture.
    profile.extensionAddress = 0x200;
    return profile;
}
