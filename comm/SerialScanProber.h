// The probes of a search on a serial line: Modbus RTU through the platform's
// serial port, keyed by RTS as the RTU link keys it, one request and one
// wait per probe.
#pragma once

#include "CModBusRTU.h"
#include "ScanProber.h"
#include "SerialPort.h"

#include <string>

class SerialScanProber : public ScanProber {
public:
    explicit SerialScanProber(std::string portName) : portName_(std::move(portName)) {}

    std::string open(const LineSetting& setting) override;
    ProbeAnswer probe(std::uint8_t address, const ProbeRead& read,
                      std::chrono::microseconds timeout) override;
    void close() override;

private:
    std::string portName_;
    SerialPort port_;
    LineSetting setting_;
    RtuTimeouts lineTimeouts_ = RtuTimeoutsForBaudRate(9600, 0);
};
