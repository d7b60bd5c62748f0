// A serial port for the Modbus RTU link and the firmware library's serial
// driver: opened by name, raw binary mode with the given line settings, RTS
// switched by the caller (RS-485 adapters key their transmitter with it), and
// reads that wait with millisecond resolution. Used from one thread at a time.
// Failures come back as error codes with a readable text in lastErrorText();
// nothing throws.
#pragma once

#include "SerialSettings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

enum class SerialError {
    NotOpen = 1,        // the operation needs an open port
    OpenFailed,         // no such port, no permission, or in use by another program
    SettingsUnreadable, // the port's current line settings could not be read (not a serial port)
    SettingsRefused,    // the line settings cannot be set on this port or system
    TimedOut,           // a write did not finish in time
    IoFailed,           // reading, writing, flushing or a modem line failed, or the device went away
};

const std::error_category& serialErrorCategory();
std::error_code make_error_code(SerialError error);

template <> struct std::is_error_code_enum<SerialError> : std::true_type {};

class SerialPort {
public:
    using milliseconds = std::chrono::milliseconds;
    // A time-out that never expires.
    static constexpr milliseconds Unlimited = milliseconds::max();

    struct ReadResult {
        std::size_t count = 0; // bytes stored at the start of the buffer
        std::error_code error; // empty unless a system call failed
    };

    SerialPort() = default;
    ~SerialPort();
    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

#ifdef _WIN32
    using NativeHandle = void*; // the port's HANDLE
#else
    using NativeHandle = int; // the port's file descriptor
#endif

    // The device path for a port name. POSIX: a name with a slash is a path
    // already; a bare name such as "ttyUSB0" lies in /dev. Windows: a name
    // starting with a backslash is a path already; a bare name such as
    // "COM12" becomes "\\.\COM12" (the only form that reaches COM10 and up).
    static std::string devicePath(std::string_view name);

    // Whether the port can be opened now (exists, permitted, not in use). Its
    // line settings are left alone.
    static bool canOpen(std::string_view name);

    // Opens the port for exclusive use and puts it in raw mode with the
    // settings. Modem lines are left as the system set them on opening. An
    // open port is closed first. Errors: OpenFailed, SettingsUnreadable,
    // SettingsRefused.
    std::error_code open(std::string_view name, const SerialSettings& settings);

    // Closes the port. NotOpen when it was not open; IoFailed when the system
    // reported a failure (the port is closed all the same).
    std::error_code close();

#ifdef _WIN32
    bool isOpen() const { return handle_ != nullptr; }
#else
    bool isOpen() const { return fd_ >= 0; }
#endif
    // The device path of the open port (empty when closed).
    const std::string& path() const { return path_; }
    // For system calls this class does not wrap; -1 (POSIX) or null (Windows)
    // when closed.
#ifdef _WIN32
    NativeHandle nativeHandle() const { return handle_; }
#else
    NativeHandle nativeHandle() const { return fd_; }
#endif

    // Raise or drop RTS / DTR. A port without modem lines (a pseudo-terminal,
    // also behind a COM port under Wine) refuses these calls; that counts as
    // success because there is no line to switch.
    std::error_code setRts(bool raised);
    std::error_code setDtr(bool raised);

    // Discard everything not yet sent and everything received but not read.
    std::error_code purge();
    // Discard only what was received but not read.
    std::error_code discardInput();
    // Block until every written byte has left the port, e.g. before dropping
    // RTS after a frame: write() returns as soon as the bytes are queued.
    std::error_code waitUntilSent();

    // Writes all of data, waiting while the output queue is full; TimedOut
    // when it was not all queued within timeout.
    std::error_code write(std::span<const std::uint8_t> data, milliseconds timeout = Unlimited);

    // Reads into buffer until one of these, whichever comes first:
    // - the wanted count has arrived: expectedCount, or the buffer's size when
    //   expectedCount is 0 or larger than the buffer (never more);
    // - no byte has arrived within firstByteTimeout of the call;
    // - a byte has arrived and no further byte within interByteSilence of it;
    // - totalTimeout has passed since the call, even while bytes still arrive.
    // Bytes beyond the wanted count stay queued for the next read. Ending on a
    // time-out is no error: the count tells what arrived (0 on silence). A zero
    // time-out means "only what is already there".
    ReadResult read(std::span<std::uint8_t> buffer, std::size_t expectedCount, milliseconds firstByteTimeout,
                    milliseconds interByteSilence, milliseconds totalTimeout = Unlimited);

    // What went wrong in the last failed operation, with the port's path and
    // the system's reason.
    const std::string& lastErrorText() const { return lastError_; }

private:
    std::error_code fail(SerialError error, std::string text);
    std::error_code failWithErrno(SerialError error, const std::string& what);
    std::error_code switchModemLine(int line, bool raised, const char* lineName);

#ifdef _WIN32
    std::error_code failWithLastError(SerialError error, const std::string& what);
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::string path_;
    std::string lastError_;
};
