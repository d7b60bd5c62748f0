// Which of the ports Windows reports are offered, kept apart from the system
// calls (SerialPortListWin32.cpp) so that the rules are tested on every
// system. Two sources: the device setup class "Ports", walked device by
// device, and the registry's serial device map (HARDWARE\DEVICEMAP\SERIALCOMM),
// read when the walk finds nothing (as under Wine, whose device setup knows
// no COM ports).
#pragma once

#include "SerialPortList.h"

#include <string>
#include <vector>

namespace WindowsPortRules {

// One device of the "Ports" class as the walk reads it.
struct PortsClassDevice {
    bool portNameRead = true; // its hardware key opened and held a "PortName" value
    std::string portName;     // "COM3", "LPT1", ...
    std::string friendlyName; // "USB Serial Port (COM3)"; may be empty
    std::string enumerator;   // the bus that reported it: "USB", "FTDIBUS", "BTHENUM", "ACPI", ...
};

// The walk, in device order: a device whose port name cannot be read ends
// it; a name that does not begin with "COM" (any case) is passed over (a
// printer port); a name whose number after "COM" is below 1 ends it. The
// names are taken at any length (COM100 and up included).
std::vector<SerialPortInfo> portsOfClassWalk(const std::vector<PortsClassDevice>& devices);

// One value of the serial device map: the driver's device name
// ("\Device\Serial0") and the port name ("COM1").
struct DeviceMapEntry {
    std::string deviceName;
    std::string portName;
};

// The map's ports with a "COM" name numbered 1 or more, in natural order; the
// device name stands in for the friendly name.
std::vector<SerialPortInfo> portsOfDeviceMap(const std::vector<DeviceMapEntry>& entries);

} // namespace WindowsPortRules
