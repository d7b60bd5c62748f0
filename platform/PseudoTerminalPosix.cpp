/*
 * Makes a pseudo-terminal pair: this object drives the controlling end (peer_) while the terminal
 * end's device path (path_) can be opened like a serial port. The constructor opens both ends with
 * openpty. If that fails, both descriptors are -1 and path_ is not set. send, receive and
 * receiveSome all act on peer_. closePeer may end that side early, and the destructor closes
 * whatever is still open.
 */
#include "PseudoTerminal.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

bool PseudoTerminal::portsAreExclusive() {
    return true;
}

PseudoTerminal::PseudoTerminal() {
    char name[PATH_MAX] = {};
    // openpty puts the controlling end in peer_ and the terminal end in terminal_, and writes the
    // terminal end's path into name.
    if (openpty(&peer_, &terminal_, name, nullptr, nullptr) != 0) {
        // Both set to -1 so that closePeer and the destructor skip them.
        peer_ = terminal_ = -1;
        return;
    }
    path_ = name;
    // The terminal side stays open here so that the pair lives even between
    // the port's close and a reopen.
}

PseudoTerminal::~PseudoTerminal() {
    closePeer();
    if (terminal_ >= 0)
        ::close(terminal_);
}

void PseudoTerminal::send(const std::vector<std::uint8_t>& bytes) const {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t result = ::write(peer_, bytes.data() + sent, bytes.size() - sent);
        // A signal came before any byte went, so the same range is retried.
        if (result < 0 && errno == EINTR)
            continue;
        // A failure or a zero-byte write gives up, leaving the rest unsent.
        if (result <= 0)
            return;
        sent += static_cast<std::size_t>(result);
    }
}

std::vector<std::uint8_t> PseudoTerminal::receive(std::size_t count,
                                                  std::chrono::milliseconds timeout) const {
    std::vector<std::uint8_t> bytes;
    // One deadline covers the whole call, so the time left shrinks with each chunk.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd entry{peer_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            continue;
        std::uint8_t chunk[256];
        // Never asks for more than is still missing: with count 10 and 4 bytes held, at most 6 are
        // read, and the rest stays queued.
        const ssize_t result = ::read(peer_, chunk, std::min(sizeof chunk, count - bytes.size()));
        if (result <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + result);
    }
    return bytes;
}

std::vector<std::uint8_t> PseudoTerminal::receiveSome(std::chrono::milliseconds wait) const {
    pollfd entry{peer_, POLLIN, 0};
    // Only one wait and at most one read, so a burst that arrives in pieces yields only its first
    // piece.
    if (::poll(&entry, 1, static_cast<int>(wait.count())) <= 0 || !(entry.revents & POLLIN))
        return {};
    std::uint8_t chunk[512];
    const ssize_t count = ::read(peer_, chunk, sizeof chunk);
    if (count <= 0)
        return {};
    return std::vector<std::uint8_t>(chunk, chunk + count);
}

void PseudoTerminal::closePeer() {
    if (peer_ >= 0)
        ::close(peer_);
    // After this, a second call or the destructor's call does nothing.
    peer_ = -1;
}
