/*
 * Turns the system's serial port list into the library's port records and writes them into the
 * fixed entries the exports hand out. ListSerialPorts passes the present ports and the real open
 * test to SelectSerialPorts, which filters in list order and stops at maxCount.
 * WriteSerialPortEntry converts both texts to the system code page and writes each through
 * WriteTextField, which zero-fills and cuts the text.
 */
#include "SerialPortRecords.h"

#include "HardDrvSerial.h"

#include <SerialPort.h>
#include <SystemText.h>

#include <algorithm>
#include <cstring>

namespace reflash {

std::vector<SerialPortRecord> SelectSerialPorts(const std::vector<SerialPortInfo>& ports, bool onlyOpenable,
                                                std::size_t maxCount,
                                                const std::function<bool(const std::string&)>& canOpen) {
    std::vector<SerialPortRecord> records;
    for (const SerialPortInfo& port : ports) {
        // The count is checked before any filtering, so a maxCount of 0 yields no records and
        // probes no port.
        if (records.size() >= maxCount)
            break;
        if (port.name.empty() || SerialPortList::isBluetooth(port))
            continue;
        // canOpen runs only with onlyOpenable set, and only after the cheaper name and Bluetooth
        // checks have let the port through.
        if (onlyOpenable && !canOpen(port.name))
            continue;
        records.push_back({PortNumberOfName(port.name), port.name, port.description});
    }
    return records;
}

std::vector<SerialPortRecord> ListSerialPorts(bool onlyOpenable, std::size_t maxCount) {
    return SelectSerialPorts(SerialPortList::presentPorts(), onlyOpenable, maxCount,
                             [](const std::string& name) { return SerialPort::canOpen(name); });
}

void WriteTextField(const std::string& text, std::uint8_t* field, std::size_t size) {
    std::memset(field, 0, size);
    if (size == 0)
        return;
    // Room for size - 1 bytes keeps a terminating zero: a 300-byte text in a 255-byte field keeps
    // 254 bytes. If byte 254 is a continuation byte of a two-byte character starting at 253,
    // length steps back to 253 and the whole character is dropped.
    std::size_t length = std::min(text.size(), size - 1);
    // Step back over continuation bytes so that a cut never splits a character.
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(field, text.data(), length);
}

void WriteSerialPortEntry(const SerialPortRecord& record, std::uint8_t* entry) {
    // The number fills byte 0; the two text fields follow at offsets 1 and 256.
    entry[0] = record.number;
    // The host reads the texts in the system's code page.
    WriteTextField(SystemText::fromUtf8(record.name), entry + 1, SerialPortEntryTextSize);
    WriteTextField(SystemText::fromUtf8(record.friendlyName), entry + 1 + SerialPortEntryTextSize,
                   SerialPortEntryTextSize);
}

} // namespace reflash
