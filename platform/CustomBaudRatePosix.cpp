/*
 * On Linux, sets and reads arbitrary rates through the termios2 ioctls, reading the current
 * attributes first so that only the speed fields change; on other systems each call reports
 * ENOTSUP.
 */
#include "CustomBaudRate.h"

#include <cerrno>

#ifdef __linux__
#include <asm/termbits.h>
#include <sys/ioctl.h>
#endif

namespace CustomBaudRate {

#ifdef __linux__

bool available() {
    return true;
}

int apply(int fd, int rate) {
    termios2 attributes{};
    if (ioctl(fd, TCGETS2, &attributes) != 0)
        return errno;
    // Clears the speed bits of the output half and the input half (shifted by IBSHIFT) of c_cflag,
    // then marks both BOTHER so that c_ispeed and c_ospeed are taken as plain bits per second.
    attributes.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    attributes.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    attributes.c_ispeed = static_cast<speed_t>(rate);
    attributes.c_ospeed = static_cast<speed_t>(rate);
    if (ioctl(fd, TCSETS2, &attributes) != 0)
        return errno;
    return 0;
}

int current(int fd) {
    termios2 attributes{};
    if (ioctl(fd, TCGETS2, &attributes) != 0)
        return -1;
    return static_cast<int>(attributes.c_ospeed);
}

#else

bool available() {
    return false;
}

int apply(int, int) {
    return ENOTSUP;
}

int current(int) {
    errno = ENOTSUP;
    return -1;
}

#endif

} // namespace CustomBaudRate
