// The error category of SerialPort, shared by its POSIX and Win32 implementations.
#include "SerialPort.h"

namespace {

// Gives each SerialError a fixed English text for error_code::message(). Values outside the
// enumeration fall through to the generic text at the end.
class SerialErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "serial port"; }
    std::string message(int value) const override {
        switch (static_cast<SerialError>(value)) {
        case SerialError::NotOpen:
            return "the port is not open";
        case SerialError::OpenFailed:
            return "the port could not be opened";
        case SerialError::SettingsUnreadable:
            return "the port's line settings could not be read";
        case SerialError::SettingsRefused:
            return "the line settings were refused";
        case SerialError::TimedOut:
            return "the operation timed out";
        case SerialError::IoFailed:
            return "input/output on the port failed";
        }
        return "unknown serial port error";
    }
};

} // namespace

const std::error_category& serialErrorCategory() {
    // One category object for the whole program, built on first use, so that codes compare equal
    // by category identity.
    static const SerialErrorCategory category;
    return category;
}

// Found through the is_error_code_enum specialization, which lets SerialPort::fail return a
// SerialError as a std::error_code.
std::error_code make_error_code(SerialError error) {
    return {static_cast<int>(error), serialErrorCategory()};
}
