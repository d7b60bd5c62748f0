// A pseudo-terminal pair for serial port tests: the port under test opens the
// terminal side by its path; the test talks through the other side as the
// instrument would.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool valid() const { return peer_ >= 0; }
    // The path the port under test opens (/dev/pts/N).
    const std::string& path() const { return path_; }
    // The instrument's side, for peers that poll and read it themselves;
    // terminal attributes read here are the port's.
    int peerHandle() const { return peer_; }

    // Sends bytes from the instrument's side.
    void send(const std::vector<std::uint8_t>& bytes) const;
    // Receives up to count bytes on the instrument's side, waiting at most
    // timeout for them.
    std::vector<std::uint8_t> receive(std::size_t count,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(2)) const;
    // Hangs up the instrument's side.
    void closePeer();

private:
    int peer_ = -1;
    int terminal_ = -1;
    std::string path_;
};
