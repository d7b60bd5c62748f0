// The serial ports present on this computer, for the communication dialog's
// port list and the firmware library's port scans. Pseudo-terminals are not
// listed (the system's device list does not show them); they can still be
// opened by path with SerialPort.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class SerialTransport { Native, Usb, Bluetooth };

struct SerialPortInfo {
    std::string name;        // what SerialPort::open takes: a device path such as /dev/ttyUSB0
    std::string description; // the friendly name, e.g. a USB adapter's product name
    SerialTransport transport = SerialTransport::Native;
    int number = -1; // the first run of digits in the name; -1 when it has none
};

struct SerialPortListOptions {
    bool onlyOpenable = false;     // leave out ports that cannot be opened now (e.g. in use)
    bool withoutBluetooth = false; // leave out Bluetooth serial ports
};

namespace SerialPortList {

// The present ports. POSIX: in natural order of their names (ttyS2 before
// ttyS10). Windows: the devices of the device setup class "Ports" in the
// system's order (WindowsPortRules.h tells which are taken); when it lists
// none, the ports of the registry's serial device map in natural order.
// When the system's list cannot be read, the result is empty and error (when
// given) receives the reason; otherwise error is cleared.
std::vector<SerialPortInfo> presentPorts(const SerialPortListOptions& options = {},
                                         std::string* error = nullptr);

// The conventional names offered when no port is present: /dev/ttyS0 to
// /dev/ttyS63 (COM1 to COM64 on Windows).
std::vector<std::string> fallbackNames();

// The first run of decimal digits in name as a number (/dev/ttyUSB0 → 0,
// COM12 → 12); -1 when there is none or it does not fit an int.
int numberInName(std::string_view name);

// Whether the port is a Bluetooth serial port, by its transport or its
// friendly name.
bool isBluetooth(const SerialPortInfo& port);

// Orders ttyS2 before ttyS10 and COM9 before COM10: the text before the
// first digits, then the number, then the whole name.
bool naturalLess(const SerialPortInfo& left, const SerialPortInfo& right);

} // namespace SerialPortList
