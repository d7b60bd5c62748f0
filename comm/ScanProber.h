// The probes of an instrument search. A probe is one identification read
// sent once, with its own time-out, whose answer either belongs to it or
// counts as no instrument at all: unlike the links, there are no further
// attempts, because on a search almost every address is silent.
//
// A prober owns the port (or the connection) of the search; the search opens
// it for one line setting at a time and closes it after.
#pragma once

#include "ScanPlan.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

enum class ProbeOutcome {
    Answered,   // the answer to the read, with its values
    Refused,    // an exception answer from the instrument at the address: someone is there
    Absent,     // silence, noise, or a gateway saying that nobody answers at the address
    PortFailed, // the port or connection failed; the search cannot go on
};

struct ProbeAnswer {
    ProbeOutcome outcome = ProbeOutcome::Absent;
    std::vector<std::int16_t> values; // Answered: the registers read, in order
    std::uint8_t exceptionCode = 0;   // Refused, or Absent because of a gateway's exception
    bool noise = false;               // Absent: bytes came that were no answer
    std::string failure;              // PortFailed: why
};

class ScanProber {
public:
    virtual ~ScanProber() = default;
    // Opens the port with the line setting (a TCP prober connects and
    // ignores it). The reason when that failed, empty on success.
    virtual std::string open(const LineSetting& setting) = 0;
    // One read of the registers from the address, waiting at most timeout
    // from the moment it starts.
    virtual ProbeAnswer probe(std::uint8_t address, const ProbeRead& read,
                              std::chrono::microseconds timeout) = 0;
    virtual void close() = 0;
};

// What received bytes say about a probe's answer.
enum class ProbeVerdict {
    Pending,   // no whole answer yet
    Answer,    // they end in the answer to the read from that address
    Exception, // they end in an exception answer from that address
};

// Judges the RTU bytes a probe has received so far. The answer is taken from
// the end, so that whatever came before it (the echo of the request on a
// two-wire adapter, noise, a late answer to an earlier probe) is passed over.
// An answer needs the probe's address, its function code, a byte count of
// twice the registers read and a valid CRC; its values then go into values.
// An exception answer needs the address, the function code with the top bit
// set and a valid CRC; its code goes into exceptionCode.
ProbeVerdict JudgeRtuProbeAnswer(std::span<const std::uint8_t> received, std::uint8_t address,
                                 const ProbeRead& read, std::vector<std::int16_t>& values,
                                 std::uint8_t& exceptionCode);
