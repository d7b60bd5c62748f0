// The serial ports as the firmware library sees them: the system's list
// without Bluetooth ports, each with the number the host and the model
// look-ups use, and laid out as the 511-byte entries the exports hand out.
#pragma once

#include <SerialPortList.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace reflash {

struct SerialPortRecord {
    std::uint8_t number = 0;  // first run of digits in the name; 0 when none
    std::string name;         // the port's device name (COM n, or /dev/ttyUSB0 here)
    std::string friendlyName; // as the system lists it; names the instrument model of USB ports
};

// Picks the library's ports out of the system's list, in its order: Bluetooth
// ports are left out, and with onlyOpenable so are ports that canOpen refuses
// (in use by another program, no permission). At most maxCount records.
std::vector<SerialPortRecord> SelectSerialPorts(const std::vector<SerialPortInfo>& ports, bool onlyOpenable,
                                                std::size_t maxCount,
                                                const std::function<bool(const std::string&)>& canOpen);

// The system's serial ports, selected as above with the real open test.
std::vector<SerialPortRecord> ListSerialPorts(bool onlyOpenable, std::size_t maxCount);

// ---- the exported entry layout

inline constexpr std::size_t SerialPortEntrySize = 511;
inline constexpr std::size_t SerialPortEntryTextSize = 255;

// Writes one 511-byte entry: byte 0 the number, bytes 1..255 the name, bytes
// 256..510 the friendly name, each zero-terminated and cut to 254 bytes.
void WriteSerialPortEntry(const SerialPortRecord& record, std::uint8_t* entry);

// Copies text into a zero-filled field of size bytes, cut so that it ends
// with at least one zero byte and never in the middle of a UTF-8 character.
void WriteTextField(const std::string& text, std::uint8_t* field, std::size_t size);

} // namespace reflash
