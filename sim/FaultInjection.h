// Faults the simulator can put into its answers, so that tests can check how
// a client copes with an echoing adapter, line noise, lost and damaged
// answers, slow instruments and broken connections. Pure: it shapes bytes
// and counts answers; the server carries out delays and closes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

enum class Framing {
    Rtu,        // Modbus RTU on a serial line or pseudo-terminal
    RtuOverTcp, // Modbus RTU frames over a TCP connection
    ModbusTcp,  // Modbus TCP (MBAP header)
};

inline bool isRtuFraming(Framing framing) {
    return framing != Framing::ModbusTcp;
}
inline bool isTcpFraming(Framing framing) {
    return framing != Framing::Rtu;
}

struct FaultSettings {
    bool echo = false;                  // RTU framings: send each request back before its answer
    std::size_t noiseBytes = 0;         // bytes of noise in front of each answer
    unsigned dropEvery = 0;             // every Nth answer is not sent (0: none)
    unsigned corruptCrcEvery = 0;       // RTU framings: every Nth answer gets a wrong CRC (0: none)
    std::chrono::milliseconds delay{0}; // wait before each answer
    bool closeMidAnswer = false;        // TCP framings: send half of each answer, then close
};

// What to send for one request.
struct OutgoingBytes {
    std::vector<std::uint8_t> bytes; // may be empty
    std::chrono::milliseconds delay{0};
    bool closeAfter = false; // close the connection once the bytes are sent
};

class FaultInjector {
public:
    explicit FaultInjector(FaultSettings settings = {}) : settings_(settings) {}
    const FaultSettings& settings() const { return settings_; }

    // Shapes what is sent for a request: its echo (when asked for), then the
    // answer (empty when the instrument stays silent) with the faults due.
    // Answers are counted across all connections; the Nth answer is the one
    // dropped or corrupted.
    OutgoingBytes shape(Framing framing, std::span<const std::uint8_t> request,
                        std::vector<std::uint8_t> answer);

private:
    FaultSettings settings_;
    unsigned answers_ = 0;
};

// The byte the noise consists of.
inline constexpr std::uint8_t NoiseByte = 0x55;
