// The line settings of a serial port (speed and character format) and, on
// POSIX systems, their translation into terminal attributes. The port is always used in raw binary
// mode without flow control: the instruments speak Modbus RTU and the
// bootloader protocol, where every byte value is data.
#pragma once

#include <string>

enum class SerialParity { None, Even, Odd, Mark, Space };
enum class SerialStopBits { One, Two };

struct SerialSettings {
    int baudRate = 9600; // bits per second
    int dataBits = 8;    // 5 to 8
    SerialParity parity = SerialParity::None;
    SerialStopBits stopBits = SerialStopBits::One;
};

#ifndef _WIN32
struct termios;

// Whether the rate has no termios speed constant and must be set as a custom
// divisor (256000, for example).
bool needsCustomBaudRate(int baudRate);

// Turns attributes into raw binary mode (no echo, no line editing, no
// character translation, no software or hardware flow control, receiver on,
// modem status lines ignored) with the settings' character format. Parity
// checking is on exactly when a parity bit is used; a character with a parity
// error then reads as 0, so a frame's checksum fails instead of passing a
// corrupted byte unnoticed. A standard rate is set too; a custom rate leaves a
// placeholder speed for the caller to replace. Returns an empty text, or why
// the settings cannot be expressed here.
std::string makeRawAttributes(termios& attributes, const SerialSettings& settings);
#endif
