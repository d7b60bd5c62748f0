/*
 * Filters the port lists Windows reports into SerialPortInfo entries without calling the system,
 * so the same rules run in tests on any platform. Both sources accept a name only when it starts
 * with "COM" in any case and has a number of 1 or more after it. The class walk keeps device order
 * and may stop early; the device-map list is sorted.
 */
#include "WindowsPortRules.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace WindowsPortRules {
namespace {

bool startsWithCom(const std::string& name) {
    return name.size() >= 3 && std::toupper(static_cast<unsigned char>(name[0])) == 'C' &&
           std::toupper(static_cast<unsigned char>(name[1])) == 'O' &&
           std::toupper(static_cast<unsigned char>(name[2])) == 'M';
}

// The number right after "COM"; 0 when no digit follows or it does not fit.
int numberAfterCom(const std::string& name) {
    int number = 0;
    // Reads digits up to the first non-digit, so "COM12a" gives 12 and "COMx" gives 0. The check
    // before each step lets at most six digits through: "COM123456" gives 123456, and a seventh
    // digit gives 0.
    for (std::size_t i = 3; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
        if (number > 99999)
            return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

SerialTransport transportOf(const std::string& enumerator) {
    // The comparison is exact; any other enumerator, "ACPI" included, counts as a native port.
    if (enumerator == "BTHENUM")
        return SerialTransport::Bluetooth;
    if (enumerator == "USB" || enumerator == "FTDIBUS")
        return SerialTransport::Usb;
    return SerialTransport::Native;
}

SerialPortInfo portInfo(const std::string& name, const std::string& description, SerialTransport transport) {
    SerialPortInfo port;
    port.name = name;
    port.description = description;
    port.transport = transport;
    port.number = SerialPortList::numberInName(name);
    return port;
}

} // namespace

std::vector<SerialPortInfo> portsOfClassWalk(const std::vector<PortsClassDevice>& devices) {
    std::vector<SerialPortInfo> ports;
    for (const PortsClassDevice& device : devices) {
        if (!device.portNameRead)
            break;
        if (!startsWithCom(device.portName))
            continue;
        if (numberAfterCom(device.portName) < 1)
            break;
        ports.push_back(portInfo(device.portName, device.friendlyName, transportOf(device.enumerator)));
    }
    return ports;
}

std::vector<SerialPortInfo> portsOfDeviceMap(const std::vector<DeviceMapEntry>& entries) {
    std::vector<SerialPortInfo> ports;
    for (const DeviceMapEntry& entry : entries)
        if (startsWithCom(entry.portName) && numberAfterCom(entry.portName) >= 1)
            ports.push_back(portInfo(entry.portName, entry.deviceName, SerialTransport::Native));
    std::sort(ports.begin(), ports.end(), SerialPortList::naturalLess);
    return ports;
}

} // namespace WindowsPortRules
