// The parts of the port list that every system shares: port numbers, the
// fallback names, the Bluetooth test and the order of names.
#include "SerialPortList.h"

#include <climits>
#include <tuple>

namespace SerialPortList {

// Gives 64 names: COM1 to COM64 on Windows, /dev/ttyS0 to /dev/ttyS63 elsewhere, since ttyS counts
// from 0.
std::vector<std::string> fallbackNames() {
    std::vector<std::string> names;
    for (int number = 1; number <= 64; ++number) {
#ifdef _WIN32
        names.push_back("COM" + std::to_string(number));
#else
        names.push_back("/dev/ttyS" + std::to_string(number - 1));
#endif
    }
    return names;
}

// Reads the first run of digits: "ttyUSB12" gives 12. It returns -1 when there is no digit or the
// value would pass INT_MAX.
int numberInName(std::string_view name) {
    const std::size_t first = name.find_first_of("0123456789");
    if (first == std::string_view::npos)
        return -1;
    int number = 0;
    for (std::size_t i = first; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        const int digit = name[i] - '0';
        // This checks that number * 10 + digit stays within INT_MAX before the multiplication can
        // overflow.
        if (number > (INT_MAX - digit) / 10)
            return -1;
        number = number * 10 + digit;
    }
    return number;
}

bool isBluetooth(const SerialPortInfo& port) {
    // The text test is case-sensitive and applies whatever the transport is.
    return port.transport == SerialTransport::Bluetooth ||
           port.description.find("Bluetooth") != std::string::npos;
}

bool naturalLess(const SerialPortInfo& left, const SerialPortInfo& right) {
    // The key is the prefix before the first digit, then the stored number, then the whole name.
    // So ("COM", 2) comes before ("COM", 10), where plain text order would put COM10 first.
    auto key = [](const SerialPortInfo& port) {
        const std::string_view name = port.name;
        return std::make_tuple(name.substr(0, name.find_first_of("0123456789")), port.number, name);
    };
    return key(left) < key(right);
}

} // namespace SerialPortList
