// --line: an instrument on a pseudo-terminal that answers only while the
// client uses the instrument's line settings, as on a real line, where a
// master at the wrong baud rate gets garbled bytes and one at the wrong
// parity or stop bits gets silence.
//
// A Linux pseudo-terminal passes every byte whatever the settings, so the
// settings are read from the terminal instead: it keeps the baud rate and
// CSTOPB exactly, forces 8 data bits and clears PARENB, but keeps PARODD,
// CMSPAR and the input flag INPCK. The parity is therefore seen through
// INPCK (a client that uses parity checks it; ours always does), PARODD
// (odd, or mark) and CMSPAR (mark or space). Not seen: the data bits, and
// a parity that the client sends without checking it on input.
#pragma once

#include <optional>
#include <string>

enum class LineParity { None, Even, Odd, Mark, Space };

struct LineSettings {
    int baudRate = 9600;
    LineParity parity = LineParity::None;
    int stopBits = 1; // 1 or 2

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// "BAUD,PARITY,STOP": "19200,none,1", "38400,O,2" (parity as none, even,
// odd, mark, space or their first letter, in any letter case). None when the
// text is not such a triple; the reason in error.
std::optional<LineSettings> parseLineSettings(const std::string& text, std::string& error);

// "19200 8N1"
std::string lineSettingsText(const LineSettings& settings);

// The settings the client of the terminal fd uses, as far as the terminal
// keeps them; none when they cannot be read.
std::optional<LineSettings> observeLineSettings(int terminalFd);

// What reaches the instrument, and what of its answer reaches the client.
enum class LineVerdict {
    Carried, // the settings agree: requests and answers pass
    Silent,  // same baud rate, other framing: the instrument drops the request
    Garbled, // another baud rate: an answer reaches the client as noise
};

LineVerdict judgeLine(const LineSettings& instrument, const LineSettings& client);
