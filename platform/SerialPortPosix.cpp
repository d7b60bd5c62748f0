// The serial port over a POSIX terminal device (termios, poll).
#include "SerialPort.h"

#include "CustomBaudRate.h"
#include "SerialDeadline.h"
#include "SerialPortAccess.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

#ifndef __linux__
// poll()'s time-out for waiting until deadline: rounded up, so that a wait
// never ends before the deadline; -1 waits for ever.
int pollTimeout(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max())
        return -1;
    const auto remaining = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(remaining, 0, INT_MAX));
}
#endif

// One wait for entry until deadline. Where the system offers it, the wait
// has the timer's full resolution: rounded up to whole milliseconds it would
// add most of a millisecond to every answer, whose end is a silence of just
// 1 ms at the higher baud rates.
int pollUntil(pollfd& entry, Clock::time_point deadline) {
#ifdef __linux__
    if (deadline == Clock::time_point::max())
        return ::ppoll(&entry, 1, nullptr, nullptr);
    const auto remaining = std::max(deadline - Clock::now(), Clock::duration::zero());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(remaining);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(remaining - seconds);
    const timespec timeout{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
    return ::ppoll(&entry, 1, &timeout, nullptr);
#else
    return ::poll(&entry, 1, pollTimeout(deadline));
#endif
}

// Waits until fd is ready for events or deadline passes. Returns the poll
// result: >0 ready (revents filled), 0 deadline passed, <0 failure (errno).
int waitFor(int fd, short events, Clock::time_point deadline, short& revents) {
    for (;;) {
        if (Clock::now() >= deadline)
            return 0;
        pollfd entry{fd, events, 0};
        const int result = pollUntil(entry, deadline);
        if (result < 0 && errno == EINTR)
            continue;
        if (result > 0)
            revents = entry.revents;
        if (result != 0)
            return result;
    }
}

// Opens path for exclusive use. Serial ports are single-user devices: two
// programs talking on one line garble each other's frames. flock() excludes
// other users of this class (and other programs that lock), TIOCEXCL every
// later open() by anyone without administrator rights. Returns the fd, or -1
// with the reason in error.
int openExclusive(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int errorNumber = errno;
        error = errorNumber == EBUSY ? path + " is in use by another program"
                                     : "cannot open " + path + ": " + std::strerror(errorNumber);
        // Not being in the device's group is the usual first-day failure on
        // Linux: say so, with the group to join.
        if (errorNumber == EACCES) {
            const std::string refusal = SerialPortAccess::describe(SerialPortAccess::permissionOf(path));
            if (!refusal.empty())
                error = refusal;
        }
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        error = path + " is in use by another program";
        return -1;
    }
    ::ioctl(fd, TIOCEXCL); // best effort: not every device supports it
    return fd;
}

void closeExclusive(int fd) {
    // The exclusive flag belongs to the device, not to this descriptor: clear
    // it, or it outlives us while another descriptor keeps the device open.
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

} // namespace

SerialPort::~SerialPort() {
    if (isOpen())
        close();
}

SerialPort::SerialPort(SerialPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)),
      lastError_(std::move(other.lastError_)) {
    other.path_.clear();
}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
    if (this != &other) {
        if (isOpen())
            close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        lastError_ = std::move(other.lastError_);
        other.path_.clear();
    }
    return *this;
}

std::string SerialPort::devicePath(std::string_view name) {
    if (name.find('/') != std::string_view::npos)
        return std::string(name);
    return "/dev/" + std::string(name);
}

bool SerialPort::canOpen(std::string_view name) {
    if (name.empty())
        return false;
    std::string error;
    const int fd = openExclusive(devicePath(name), error);
    if (fd < 0)
        return false;
    closeExclusive(fd);
    return true;
}

std::error_code SerialPort::open(std::string_view name, const SerialSettings& settings) {
    if (isOpen())
        close();
    if (name.empty())
        return fail(SerialError::OpenFailed, "no serial port name given");

    const std::string path = devicePath(name);
    std::string error;
    const int fd = openExclusive(path, error);
    if (fd < 0)
        return fail(SerialError::OpenFailed, error);

    auto refuse = [&](SerialError code, std::string text) {
        closeExclusive(fd);
        return fail(code, std::move(text));
    };

    termios attributes{};
    if (::tcgetattr(fd, &attributes) != 0)
        return refuse(SerialError::SettingsUnreadable,
                      "cannot read the line settings of " + path + ": " + std::strerror(errno));
    const std::string problem = makeRawAttributes(attributes, settings);
    if (!problem.empty())
        return refuse(SerialError::SettingsRefused, path + ": " + problem);
    const bool customRate = needsCustomBaudRate(settings.baudRate);
    if (customRate && !CustomBaudRate::available())
        return refuse(SerialError::SettingsRefused, path + ": baud rate " +
                                                        std::to_string(settings.baudRate) +
                                                        " is not supported on this system");
    if (::tcsetattr(fd, TCSANOW, &attributes) != 0)
        return refuse(SerialError::SettingsRefused,
                      "cannot set the line settings of " + path + ": " + std::strerror(errno));
    // The placeholder speed set above is replaced at once; nothing is sent
    // in between and callers purge before their first exchange.
    if (customRate) {
        if (const int errorNumber = CustomBaudRate::apply(fd, settings.baudRate); errorNumber != 0)
            return refuse(SerialError::SettingsRefused, "cannot set baud rate " +
                                                            std::to_string(settings.baudRate) + " on " +
                                                            path + ": " + std::strerror(errorNumber));
    }

    fd_ = fd;
    path_ = path;
    return {};
}

std::error_code SerialPort::close() {
    if (!isOpen())
        return fail(SerialError::NotOpen, "the serial port is not open");
    ::ioctl(fd_, TIOCNXCL);
    // On Linux the descriptor is released even when close() reports an error,
    // so it must not be closed again.
    const int result = ::close(fd_);
    const int errorNumber = errno;
    const std::string path = std::move(path_);
    fd_ = -1;
    path_.clear();
    if (result != 0)
        return fail(SerialError::IoFailed, "closing " + path + " failed: " + std::strerror(errorNumber));
    return {};
}

std::error_code SerialPort::setRts(bool raised) {
    return switchModemLine(TIOCM_RTS, raised, "RTS");
}

std::error_code SerialPort::setDtr(bool raised) {
    return switchModemLine(TIOCM_DTR, raised, "DTR");
}

std::error_code SerialPort::switchModemLine(int line, bool raised, const char* lineName) {
    if (!isOpen())
        return fail(SerialError::NotOpen, "the serial port is not open");
    if (::ioctl(fd_, raised ? TIOCMBIS : TIOCMBIC, &line) == 0)
        return {};
    // Pseudo-terminals and some adapters have no modem lines at all.
    if (errno == ENOTTY || errno == EINVAL)
        return {};
    return failWithErrno(SerialError::IoFailed, std::string(raised ? "raising " : "dropping ") + lineName);
}

std::error_code SerialPort::purge() {
    if (!isOpen())
        return fail(SerialError::NotOpen, "the serial port is not open");
    if (::tcflush(fd_, TCIOFLUSH) != 0)
        return failWithErrno(SerialError::IoFailed, "purging");
    return {};
}

std::error_code SerialPort::discardInput() {
    if (!isOpen())
        return fail(SerialError::NotOpen, "the serial port is not open");
    if (::tcflush(fd_, TCIFLUSH) != 0)
        return failWithErrno(SerialError::IoFailed, "discarding the input");
    return {};
}

std::error_code SerialPort::waitUntilSent() {
    if (!isOpen())
        return fail(SerialError::NotOpen, "the serial port is not open");
    while (::tcdrain(fd_) != 0) {
        if (errno != EINTR)
            return failWithErrno(SerialError::IoFailed, "waiting for the output to be sent");
    }
    return {};
}

std::error_code SerialPort::write(std::span<const std::uint8_t> data, milliseconds timeout) {
    if (!isOpen())
        return fail(SerialError::NotOpen, "the serial port is not open");
    const Clock::time_point deadline = SerialDeadline::after(Clock::now(), timeout);
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t result = ::write(fd_, data.data() + written, data.size() - written);
        if (result > 0) {
            written += static_cast<std::size_t>(result);
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return failWithErrno(SerialError::IoFailed, "writing");
        // The output queue is full: wait until it takes more.
        short revents = 0;
        const int ready = waitFor(fd_, POLLOUT, deadline, revents);
        if (ready < 0)
            return failWithErrno(SerialError::IoFailed, "waiting to write");
        if (ready == 0)
            return fail(SerialError::TimedOut, "writing to " + path_ + " timed out after " +
                                                   std::to_string(written) + " of " +
                                                   std::to_string(data.size()) + " bytes");
        if (revents & (POLLERR | POLLHUP | POLLNVAL))
            return fail(SerialError::IoFailed, "writing to " + path_ + " failed: the device went away");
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
    bool hungUp = false;

    while (result.count < wanted) {
        const ssize_t received = ::read(fd_, buffer.data() + result.count, wanted - result.count);
        if (received > 0) {
            result.count += static_cast<std::size_t>(received);
            deadline = std::min(SerialDeadline::after(Clock::now(), interByteSilence), totalDeadline);
            continue;
        }
        if (received < 0 && errno == EINTR)
            continue;
        // A terminal reads end of file once the device has gone (USB adapter
        // unplugged, other end of a pseudo-terminal closed).
        if (received == 0 || hungUp) {
            result.error =
                fail(SerialError::IoFailed, "reading from " + path_ + " failed: the device went away");
            return result;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            result.error = failWithErrno(SerialError::IoFailed, "reading");
            return result;
        }
        short revents = 0;
        const int ready = waitFor(fd_, POLLIN, deadline, revents);
        if (ready < 0) {
            result.error = failWithErrno(SerialError::IoFailed, "waiting to read");
            return result;
        }
        if (ready == 0)
            break;
        // After a hang-up poll() reports ready for ever; the next read tells
        // whether data is left or the device is gone.
        hungUp = (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (revents & POLLIN) == 0;
    }
    return result;
}

std::error_code SerialPort::failWithErrno(SerialError error, const std::string& what) {
    const int errorNumber = errno;
    return fail(error, what + " on " + path_ + " failed: " + std::strerror(errorNumber));
}
