// The present ports as libserialport lists them (USB descriptions included).
#include "SerialPortList.h"

#include "SerialPort.h"

#include <libserialport.h>

#include <algorithm>
#include <climits>
#include <tuple>

namespace SerialPortList {
namespace {

// Maps the library's transport to SerialTransport. USB and Bluetooth keep their kind; every other
// value, including unknown ones, counts as Native.
SerialTransport transportOf(const sp_port* port) {
    switch (sp_get_port_transport(port)) {
    case SP_TRANSPORT_USB:
        return SerialTransport::Usb;
    case SP_TRANSPORT_BLUETOOTH:
        return SerialTransport::Bluetooth;
    default:
        return SerialTransport::Native;
    }
}

// Turns a null text from the library into an empty string, so callers can test emptiness instead
// of null.
std::string textOrEmpty(const char* text) {
    return text ? std::string(text) : std::string();
}

// Copies the library's message before freeing it. If the library gives no text, a fixed message is
// returned instead.
std::string lastLibraryError() {
    char* message = sp_last_error_message();
    std::string text = textOrEmpty(message);
    sp_free_error_message(message);
    return text.empty() ? "the serial port list could not be read" : text;
}

} // namespace

std::vector<SerialPortInfo> presentPorts(const SerialPortListOptions& options, std::string* error) {
    if (error)
        error->clear();
    std::vector<SerialPortInfo> ports;
    sp_port** list = nullptr;
    // If listing fails, the result is empty and error holds the library's message. On success
    // error stays cleared, even when no port is found.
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
        // The number is taken before this test. An entry without a name is dropped.
        if (port.name.empty())
            continue;
        if (options.withoutBluetooth && isBluetooth(port))
            continue;
        // canOpen opens the device exclusively and closes it again, so a port held by another
        // program is left out.
        if (options.onlyOpenable && !SerialPort::canOpen(port.name))
            continue;
        ports.push_back(std::move(port));
    }
    // The list is freed only after every entry's texts were copied into the port records.
    sp_free_port_list(list);
    std::sort(ports.begin(), ports.end(), naturalLess);
    return ports;
}

} // namespace SerialPortList
