// The self-pipe way: the handler only writes the signal's number into a
// pipe, which is all a signal handler may safely do.
#include "TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace TerminationSignals {
namespace {

int pipeEnds[2] = {-1, -1};

extern "C" void noteSignal(int number) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

int install() {
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        if (::sigaction(number, &action, nullptr) != 0)
            return -1;
    return pipeEnds[0];
}

} // namespace

int watch() {
    static const int descriptor = install();
    return descriptor;
}

int take() {
    if (pipeEnds[0] < 0)
        return 0;
    int last = 0;
    unsigned char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) == 1)
        last = byte;
    return last;
}

} // namespace TerminationSignals
