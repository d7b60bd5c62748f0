// A pseudo-terminal pair standing in for a serial line: a serial port opens
// the terminal side by its path, and the other side answers as the instrument
// would. Used by the tests and by the firmware library's simulated instrument.
// POSIX only (PseudoTerminalPosix.cpp): Windows has no pseudo-terminals, and
// the platform library holds no implementation there. The Windows tests run
// under Wine, where tests/support gives the same class as two COM ports that
// Wine maps onto pseudo-terminals linked by socat (tests/windows): the port
// under test opens the first, the instrument's side is the second.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SerialPort;

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Whether an open port keeps every other opener out, as Linux and
    // Windows do (Wine lets a COM port be opened twice).
    static bool portsAreExclusive();

    // The path the port under test opens (/dev/pts/N, or COMn under Wine).
    const std::string& path() const { return path_; }
#ifdef _WIN32
    bool valid() const;
#else
    bool valid() const { return peer_ >= 0; }
    // The instrument's side, for peers that poll and read it themselves;
    // terminal attributes read here are the port's.
    int peerHandle() const { return peer_; }
#endif

    // Sends bytes from the instrument's side.
    void send(const std::vector<std::uint8_t>& bytes) const;
    // Receives up to count bytes on the instrument's side, waiting at most
    // timeout for them.
    std::vector<std::uint8_t> receive(std::size_t count,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(2)) const;
    // The bytes that arrive on the instrument's side within wait, returned as
    // soon as some have come (at most 512); empty when none came.
    std::vector<std::uint8_t> receiveSome(std::chrono::milliseconds wait) const;
    // Hangs up the instrument's side (only closes it under Wine, where the
    // port under test sees no hang-up).
    void closePeer();

private:
#ifdef _WIN32
    std::unique_ptr<SerialPort> peer_;
#else
    int peer_ = -1;
    int terminal_ = -1;
#endif
    std::string path_;
};
