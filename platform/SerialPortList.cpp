/*
 * Lists the ports libserialport finds as SerialPortInfo entries, filters them by the options and
 * sorts them in natural order. presentPorts holds the library's list from sp_list_ports until
 * sp_free_port_list, copying each string out before the list is freed. numberInName fills the
 * number that also serves as the middle sort key, and isBluetooth drives the Bluetooth filter.
 * fallbackNames stands apart: a fixed list of 64 conventional names.
 */
#include "SerialPortList.h"

#include "SerialPort.h"

#include <libserialport.h>

#include <algorithm>
#include <climits>
#include <tuple>

namespace SerialPortList {
namespace {

SerialTransport transportOf(const sp_port* port) {
    // Any other transport, including one the library cannot tell, maps to Native.
    switch (sp_get_port_transport(port)) {
    case SP_TRANSPORT_USB:
        return SerialTransport::Usb;
    case SP_TRANSPORT_BLUETOOTH:
        return SerialTransport::Bluetooth;
    default:
        return SerialTransport::Native;
    }
}

std::string textOrEmpty(const char* text) {
    return text ? std::string(text) : std::string();
}

std::string lastLibraryError() {
    char* message = sp_last_error_message();
    std::string text = textOrEmpty(message);
    sp_free_error_message(message);
    // A null or empty library message gets a generic text, so a failure never leaves error empty.
    return text.empty() ? "the serial port list could not be read" : text;
}

// Orders ttyS2 before ttyS10 and ttyS9 before ttyUSB0: the text before the
// first digits, then the number, then the whole name.
bool naturalLess(const SerialPortInfo& left, const SerialPortInfo& right) {
    auto key = [](const SerialPortInfo& port) {
        const std::string_view name = port.name;
        // The tuple compares element by element. For ttyS2 and ttyS10 the prefixes are equal and 2
        // < 10. For ttyS9 and ttyUSB0, "/dev/ttyS" sorts before "/dev/ttyUSB", whatever the
        // numbers. A name without digits has the whole name as its prefix and number -1.
        return std::make_tuple(name.substr(0, name.find_first_of("0123456789")), port.number, name);
    };
    return key(left) < key(right);
}

} // namespace

std::vector<SerialPortInfo> presentPorts(const SerialPortListOptions& options, std::string* error) {
    if (error)
        error->clear();
    std::vector<SerialPortInfo> ports;
    sp_port** list = nullptr;
    if (sp_list_ports(&list) != SP_OK) {
        if (error)
            *error = lastLibraryError();
        return ports;
    }
    for (sp_port** entry = list; *entry; ++entry) {
        SerialPortInfo port;
        port.name = textOrEmpty(sp_get_port_name(*entry));
        port.description = textOrEmpty(sp_get_port_description(*entry));
        port.transport = transportOf(*entry);
        port.number = numberInName(port.name);
        // An unnamed entry is skipped without ending the loop.
        if (port.name.empty())
            continue;
        if (options.withoutBluetooth && isBluetooth(port))
            continue;
        // Checked after the other filters, so only the ports that pass them are tried.
        if (options.onlyOpenable && !SerialPort::canOpen(port.name))
            continue;
        ports.push_back(std::move(port));
    }
    // Reached only after a successful listing; the early return had no list to free.
    sp_free_port_list(list);
    std::sort(ports.begin(), ports.end(), naturalLess);
    return ports;
}

std::vector<std::string> fallbackNames() {
    std::vector<std::string> names;
    for (int number = 1; number <= 64; ++number) {
#ifdef _WIN32
        names.push_back("COM" + std::to_string(number));
#else
        // POSIX numbering starts at 0, so 1 to 64 gives ttyS0 to ttyS63.
        names.push_back("/dev/ttyS" + std::to_string(number - 1));
#endif
    }
    return names;
}

int numberInName(std::string_view name) {
    const std::size_t first = name.find_first_of("0123456789");
    if (first == std::string_view::npos)
        return -1;
    int number = 0;
    // Only the first run of digits counts: "ttyUSB12a3" gives 12.
    for (std::size_t i = first; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        const int digit = name[i] - '0';
        // Tests before multiplying. With INT_MAX 2147483647, number 214748364 and digit 8 give
        // (2147483647 − 8) / 10 = 214748363, which is smaller than number, so the result is -1;
        // digit 7 still fits.
        if (number > (INT_MAX - digit) / 10)
            return -1;
        number = number * 10 + digit;
    }
    return number;
}

bool isBluetooth(const SerialPortInfo& port) {
    // A port of any transport whose description contains "Bluetooth", case included, also counts.
    return port.transport == SerialTransport::Bluetooth ||
           port.description.find("Bluetooth") != std::string::npos;
}

} // namespace SerialPortList
