// Line settings as termios attributes.
#include "SerialSettings.h"

#include <termios.h>

#include <optional>

namespace {

std::optional<speed_t> standardSpeed(int baudRate) {
    switch (baudRate) {
    case 1200:
        return B1200;
    case 1800:
        return B1800;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
#ifdef B230400
    case 230400:
        return B230400;
#endif
#ifdef B460800
    case 460800:
        return B460800;
#endif
#ifdef B921600
    case 921600:
        return B921600;
#endif
    default:
        return std::nullopt;
    }
}

std::optional<tcflag_t> characterSize(int dataBits) {
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    case 8:
        return CS8;
    default:
        return std::nullopt;
    }
}

} // namespace

bool needsCustomBaudRate(int baudRate) {
    return baudRate > 0 && !standardSpeed(baudRate);
}

std::string makeRawAttributes(termios& attributes, const SerialSettings& settings) {
    if (settings.baudRate <= 0)
        return "baud rate " + std::to_string(settings.baudRate) + " is not valid";
    const std::optional<tcflag_t> size = characterSize(settings.dataBits);
    if (!size)
        return std::to_string(settings.dataBits) + " data bits are not supported (5 to 8)";
#ifndef CMSPAR
    if (settings.parity == SerialParity::Mark || settings.parity == SerialParity::Space)
        return "mark and space parity are not supported on this system";
#endif

    // What cfmakeraw does, spelled out because cfmakeraw is not POSIX, plus
    // no software flow control in either direction and no parity handling
    // left over from a previous user of the port.
    attributes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                                 IXON | IXOFF | IXANY | INPCK | IGNPAR);
    attributes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    attributes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    attributes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
#ifdef CMSPAR
    attributes.c_cflag &= ~static_cast<tcflag_t>(CMSPAR);
#endif
#ifdef CRTSCTS
    attributes.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
#endif
    attributes.c_cflag |= CLOCAL | CREAD | *size;
    if (settings.stopBits == SerialStopBits::Two)
        attributes.c_cflag |= CSTOPB;

    switch (settings.parity) {
    case SerialParity::None:
        break;
    case SerialParity::Even:
        attributes.c_cflag |= PARENB;
        break;
    case SerialParity::Odd:
        attributes.c_cflag |= PARENB | PARODD;
        break;
#ifdef CMSPAR
    // With CMSPAR the parity bit is constant: PARODD makes it 1 (mark), else 0.
    case SerialParity::Mark:
        attributes.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case SerialParity::Space:
        attributes.c_cflag |= PARENB | CMSPAR;
        break;
#else
    default:
        break;
#endif
    }
    if (settings.parity != SerialParity::None)
        attributes.c_iflag |= INPCK;

    // The port is non-blocking and waits with poll() itself. VMIN 1 makes a
    // read of an empty queue fail with EAGAIN, so that a read of 0 bytes means
    // the device has gone; with VMIN 0 both would read 0 bytes.
    attributes.c_cc[VMIN] = 1;
    attributes.c_cc[VTIME] = 0;

    // A custom rate gets a standard placeholder here and its real divisor
    // from the caller afterwards.
    const speed_t speed = standardSpeed(settings.baudRate).value_or(B38400);
    cfsetispeed(&attributes, speed);
    cfsetospeed(&attributes, speed);
    return {};
}
