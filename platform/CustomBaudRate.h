// Baud rates without a termios speed constant (256000, for example). Linux
// sets them as an arbitrary divisor through termios2 (BOTHER). This lives in
// a unit of its own because the kernel's termios headers that define termios2
// clash with the C library's <termios.h>.
#pragma once

namespace CustomBaudRate {

// Whether this system can set a custom rate at all.
bool available();

// Sets both directions of the open terminal fd to rate bits per second,
// keeping every other attribute. Returns 0 or an errno value.
int apply(int fd, int rate);

// The output rate the terminal fd runs at, or -1 with errno set.
int current(int fd);

} // namespace CustomBaudRate
