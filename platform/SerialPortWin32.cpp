// The serial port over a Windows COM device: port state (DCB), time-outs,
// purge and RTS/DTR through EscapeCommFunction, synchronous reads and writes.
//
// A waiting read is one ReadFile whose interval time-out is the silence
// between bytes and whose total time-out is what is left until the first
// byte's (or the whole read's) deadline; further calls follow while bytes
// keep coming. (Wine does not honour the documented "return with the first
// bytes" combination of MAXDWORD time-outs, and it would wait its whole
// total time-out there.)
#include "SerialPort.h"

#include "SerialDeadline.h"
#include "Win32Text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The longest wait one ReadFile may be given (MAXDWORD is reserved).
constexpr DWORD LongestReadWait = MAXDWORD - 1;

// Sizes the driver is asked for: far above any frame the programs exchange.
constexpr DWORD InputQueueSize = 66000;
constexpr DWORD OutputQueueSize = 128;

HANDLE openExclusive(const std::string& path, std::string& error) {
    // COM ports are exclusive devices: a second open fails with access denied.
    const HANDLE handle = CreateFileW(Win32Text::toWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        error = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION
                    ? path + " is in use by another program"
                    : "cannot open " + path + ": " + Win32Text::errorText(code);
        return nullptr;
    }
    return handle;
}

// The settings as a device control block, on top of the port's current one
// (fields this class does not decide keep the driver's values). Raw binary
// mode: no flow control of any kind, no character replacement, and errors
// never stop the driver (fAbortOnError would make every later read fail until
// the error is cleared). DTR is held on, RTS left to setRts().
std::string makeDeviceControlBlock(DCB& block, const SerialSettings& settings) {
    if (settings.baudRate <= 0)
        return "baud rate " + std::to_string(settings.baudRate) + " is not valid";
    if (settings.dataBits < 5 || settings.dataBits > 8)
        return std::to_string(settings.dataBits) + " data bits are not supported (5 to 8)";
    block.DCBlength = sizeof block;
    block.BaudRate = static_cast<DWORD>(settings.baudRate);
    block.ByteSize = static_cast<BYTE>(settings.dataBits);
    block.StopBits = settings.stopBits == SerialStopBits::Two ? TWOSTOPBITS : ONESTOPBIT;
    switch (settings.parity) {
    case SerialParity::None:
        block.Parity = NOPARITY;
        break;
    case SerialParity::Even:
        block.Parity = EVENPARITY;
        break;
    case SerialParity::Odd:
        block.Parity = ODDPARITY;
        break;
    case SerialParity::Mark:
        block.Parity = MARKPARITY;
        break;
    case SerialParity::Space:
        block.Parity = SPACEPARITY;
        break;
    }
    block.fParity = settings.parity != SerialParity::None;
    block.fBinary = TRUE;
    block.fOutxCtsFlow = FALSE;
    block.fOutxDsrFlow = FALSE;
    block.fDtrControl = DTR_CONTROL_ENABLE;
    block.fDsrSensitivity = FALSE;
    block.fTXContinueOnXoff = TRUE;
    block.fOutX = FALSE;
    block.fInX = FALSE;
    block.fErrorChar = FALSE;
    block.fNull = FALSE;
    block.fRtsControl = RTS_CONTROL_DISABLE;
    block.fAbortOnError = FALSE;
    block.ErrorChar = 0;
    block.EvtChar = 0;
    block.XonLim = 0;
    block.XoffLim = 0;
    return {};
}

// Milliseconds from now until deadline, rounded up so that a wait never ends
// early; 0 once it has passed.
DWORD millisecondsUntil(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max())
        return LongestReadWait;
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    return static_cast<DWORD>(std::clamp<long long>(left, 0, LongestReadWait));
}

} // namespace

SerialPort::~SerialPort() {
    if (isOpen())
        close();
}

SerialPort::SerialPort(SerialPort&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)),
      lastError_(std::move(other.lastError_)) {
    other.path_.clear();
}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
    if (this != &other) {
        if (isOpen())
            close();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        lastError_ = std::move(other.lastError_);
        other.path_.clear();
    }
    return *this;
}

std::string SerialPort::devicePath(std::string_view name) {
    if (!name.empty() && (name.front() == '\\' || name.front() == '/'))
        return std::string(name);
    return "\\\\.\\" + std::string(name);
}

bool SerialPort::canOpen(std::string_view name) {
    if (name.empty())
        return false;
    std::string error;
    const HANDLE handle = openExclusive(devicePath(name), error);
    if (!handle)
        return false;
    CloseHandle(handle);
    return true;
}

std::error_code SerialPort::open(std::string_view name, const SerialSettings& settings) {
    if (isOpen())
        close();
    if (name.empty())
        return fail(SerialError::OpenFailed, "no serial port name given");

    const std::string path = devicePath(name);
    std::string error;
    const HANDLE handle = openExclusive(path, error);
    if (!handle)
        return fail(SerialError::OpenFailed, error);

    auto refuse = [&](SerialError code, std::string text) {
        CloseHandle(handle);
        return fail(code, std::move(text));
    };

    DCB block{};
    block.DCBlength = sizeof block;
    if (!GetCommState(handle, &block))
        return refuse(SerialError::SettingsUnreadable,
                      "cannot read the line settings of " + path + ": " + Win32Text::errorText(GetLastError()));
    const std::string problem = makeDeviceControlBlock(block, settings);
    if (!problem.empty())
        return refuse(SerialError::SettingsRefused, path + ": " + problem);
    if (!SetCommState(handle, &block))
        return refuse(SerialError::SettingsRefused,
                      "cannot set the line settings of " + path + ": " + Win32Text::errorText(GetLastError()));
    // Queue sizes are a request the driver may round or ignore.
    SetupComm(handle, InputQueueSize, OutputQueueSize);
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD; // reads return at once until read() sets a wait
    if (!SetCommTimeouts(handle, &timeouts))
        return refuse(SerialError::SettingsRefused,
                      "cannot set the time-outs of " + path + ": " + Win32Text::errorText(GetLastError()));
    PurgeComm(handle, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);

    handle_ = handle;
    path_ = path;
    return {};
}

std::error_code SerialPort::close() {
    if (!isOpen())
        return fail(SerialError::NotOpen, "the serial port is not open");
    const BOOL closed = CloseHandle(handle_);
    const DWORD code = GetLastError();
    const std::string path = std::move(path_);
    handle_ = nullptr;
    path_.clear();
    if (!closed)
        return fail(SerialError::IoFailed, "closing " + path + " failed: " + Win32Text::errorText(code));
    return {};
}

std::error_code SerialPort::setRts(bool raised) {
    return switchModemLine(raised ? SETRTS : CLRRTS, raised, "RTS");
}

std::error_code SerialPort::setDtr(bool raised) {
    return switchModemLine(raised ? SETDTR : CLRDTR, raised, "DTR");
}

std::error_code SerialPort::switchModemLine(int function, bool raised, const char* lineName) {
    if (!isOpen())
        return fail(SerialError::NotOpen, "the serial port is not open");
    if (EscapeCommFunction(handle_, static_cast<DWORD>(function)))
        return {};
    // A pseudo-terminal behind a COM port (Wine) has no modem lines.
    if (GetLastError() == ERROR_NOT_SUPPORTED || GetLastError() == ERROR_INVALID_FUNCTION)
        return {};
    return failWithLastError(SerialError::IoFailed, std::string(raised ? "raising " : "dropping ") + lineName);
}

std::error_code SerialPort::purge() {
    if (!isOpen())
        return fail(SerialError::NotOpen, "the serial port is not open");
    if (!PurgeComm(handle_, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
        return failWithLastError(SerialError::IoFailed, "purging");
    return {};
}

std::error_code SerialPort::discardInput() {
    if (!isOpen())
        return fail(SerialError::NotOpen, "the serial port is not open");
    if (!PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR))
        return failWithLastError(SerialError::IoFailed, "discarding the input");
    return {};
}

std::error_code SerialPort::waitUntilSent() {
    if (!isOpen())
        return fail(SerialError::NotOpen, "the serial port is not open");
    if (!FlushFileBuffers(handle_))
        return failWithLastError(SerialError::IoFailed, "waiting for the output to be sent");
    return {};
}

std::error_code SerialPort::write(std::span<const std::uint8_t> data, milliseconds timeout) {
    if (!isOpen())
        return fail(SerialError::NotOpen, "the serial port is not open");
    // Reads set their own time-outs (read()).
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant =
        timeout == Unlimited ? 0 : static_cast<DWORD>(std::clamp<long long>(timeout.count(), 1, LongestReadWait));
    if (!SetCommTimeouts(handle_, &timeouts))
        return failWithLastError(SerialError::IoFailed, "setting the write time-out");
    std::size_t written = 0;
    while (written < data.size()) {
        DWORD count = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - written, MAXDWORD));
        if (!WriteFile(handle_, data.data() + written, chunk, &count, nullptr))
            return failWithLastError(SerialError::IoFailed, "writing");
        if (count == 0)
            return fail(SerialError::TimedOut, "writing to " + path_ + " timed out after " +
                                                   std::to_string(written) + " of " +
                                                   std::to_string(data.size()) + " bytes");
        written += count;
    }
    return {};
}

SerialPort::ReadResult SerialPort::read(std::span<std::uint8_t> buffer, std::size_t expectedCount,
                                        milliseconds firstByteTimeout, milliseconds interByteSilence,
                                        milliseconds totalTimeout) {
    ReadResult result;
    if (!isOpen()) {
        result.error = fail(SerialError::NotOpen, "the serial port is not open");
        return result;
    }
    const std::size_t wanted = expectedCount == 0 ? buffer.size() : std::min(expectedCount, buffer.size());
    const Clock::time_point start = Clock::now();
    const Clock::time_point totalDeadline = SerialDeadline::after(start, totalTimeout);
    Clock::time_point deadline = std::min(SerialDeadline::after(start, firstByteTimeout), totalDeadline);
    const DWORD silence = static_cast<DWORD>(std::clamp<long long>(interByteSilence.count(), 1, LongestReadWait));

    while (result.count < wanted) {
        const bool waitForever = deadline == Clock::time_point::max();
        const DWORD wait = waitForever ? 0 : millisecondsUntil(deadline);
        // Past the deadline only what is there already is taken.
        const bool immediate = !waitForever && wait == 0;
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = immediate ? MAXDWORD : silence;
        timeouts.ReadTotalTimeoutConstant = immediate ? 0 : wait;
        // Writes set their own time-out (write()).
        if (!SetCommTimeouts(handle_, &timeouts)) {
            result.error = failWithLastError(SerialError::IoFailed, "setting the read time-outs");
            return result;
        }
        DWORD received = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wanted - result.count, MAXDWORD));
        if (!ReadFile(handle_, buffer.data() + result.count, chunk, &received, nullptr)) {
            result.error = failWithLastError(SerialError::IoFailed, "reading");
            return result;
        }
        result.count += received;
        if (received == 0 || immediate)
            break;
        deadline = std::min(SerialDeadline::after(Clock::now(), interByteSilence), totalDeadline);
    }
    return result;
}

std::error_code SerialPort::failWithLastError(SerialError error, const std::string& what) {
    const DWORD code = GetLastError();
    return fail(error, what + " on " + path_ + " failed: " + Win32Text::errorText(code));
}
