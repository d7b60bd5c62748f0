// The probes of a search behind one host and port: Modbus TCP to a gateway
// (or an instrument) with one transaction per probe, or RTU frames carried
// over the TCP stream. One connection serves the whole search; a peer that
// closes it is connected again at the next probe.
//
// A gateway answers at once for a unit it cannot reach, with exception 0A
// (path unavailable) or 0B (target device failed to respond): that unit is
// absent, without waiting for the time-out.
#pragma once

#include "ScanProber.h"
#include "TcpSocket.h"

#include <string>

class TcpScanProber : public ScanProber {
public:
    enum class Framing { ModbusTcp, RtuOverTcp };

    TcpScanProber(std::string host, std::uint16_t port, Framing framing)
        : host_(std::move(host)), port_(port), framing_(framing) {}

    // Connects; the line setting means nothing here.
    std::string open(const LineSetting& setting) override;
    ProbeAnswer probe(std::uint8_t address, const ProbeRead& read,
                      std::chrono::microseconds timeout) override;
    void close() override;

private:
    std::string connect();

    std::string host_;
    std::uint16_t port_;
    Framing framing_;
    TcpSocket socket_;
    std::uint16_t transaction_ = 0;
};

// Judges the Modbus TCP bytes a probe has received so far. Frames are taken
// one after another by their MBAP length; one of another transaction (a late
// answer to an earlier probe) is passed over. The answer needs the probe's
// transaction, protocol 0, its unit, the function code, a byte count of twice
// the registers read and the length that fits it; an exception answer the
// function code with the top bit set.
ProbeVerdict JudgeModbusTcpProbeAnswer(std::span<const std::uint8_t> received, std::uint16_t transaction,
                                       std::uint8_t unit, const ProbeRead& read,
                                       std::vector<std::int16_t>& values, std::uint8_t& exceptionCode);
