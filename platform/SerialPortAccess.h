// What the system tells about a serial port beyond its port list: whether the
// port is there, the stable names that lead to it, and whether this user may
// open it. A port is there when its path exists as a character device, listed
// or not: a pseudo-terminal, /dev/ttyACM0 before the list shows it, a link in
// /dev/serial/by-id.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace SerialPortAccess {

// Whether the port's device path (SerialPort::devicePath) exists as a
// character device, links followed.
bool isPresent(std::string_view name);

// A stable name of a port: a link such as
// /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2-if00-port0 and the device
// it leads to (/dev/ttyUSB0). Such a name stays the same whichever order
// adapters are plugged in.
struct StableName {
    std::string path;
    std::string device;
};

// The links in folder that lead to a character device, sorted by path. Empty
// when the folder does not exist (no USB serial adapter is plugged in).
std::vector<StableName> stableNames(const std::string& folder = "/dev/serial/by-id");

enum class Refusal {
    None,              // may open it, or the port is missing (another failure)
    NotInGroup,        // the group owning the device may open it; this user is not in it
    GroupNotActiveYet, // the user joined that group after this session began
    OwnerOnly,         // only the device's owner may open it
    Denied,            // refused for another reason (an access list, a security module)
};

struct Permission {
    Refusal refusal = Refusal::None;
    std::string path;  // the device path asked about
    std::string group; // the group owning the device
    std::string owner; // the user owning the device
};

// Whether this process may open the port for reading and writing; when its
// permissions forbid it, why, with the group to join.
Permission permissionOf(std::string_view name);

// The refusal in one English sentence naming the port and what to do (the
// group to join); empty for Refusal::None.
std::string describe(const Permission& permission);

} // namespace SerialPortAccess
