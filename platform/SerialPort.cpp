// What the serial port does alike on every system.
#include "SerialPort.h"

#include <utility>

std::error_code SerialPort::fail(SerialError error, std::string text) {
    lastError_ = std::move(text);
    return error;
}
