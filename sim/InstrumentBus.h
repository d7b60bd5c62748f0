// Several simulated instruments on one port, each with its own description
// and Modbus address, as instruments on one RS-485 line are; optionally the
// line's settings (--line) and a Modbus TCP gateway in front of it
// (--gateway). Pure: it routes request bytes to the instruments and shapes
// what comes back; the server moves the bytes.
//
// RTU (on a line, or carried over TCP): the instrument at the request's
// address answers, the others stay silent, nobody answers an address no
// instrument has; a broadcast (address 0) reaches them all. With line
// settings, a request sent at other settings reaches no instrument: at
// another baud rate the addressed instrument's answer arrives as noise, at
// another parity or stop bits there is silence.
//
// Modbus TCP: the unit identifier chooses the instrument. A gateway answers
// exception 0B (target device failed to respond) for a unit 1 to 247 that
// no instrument has, and 0A (gateway path unavailable) for units above 247.
#pragma once

#include "FaultInjection.h"
#include "LineSettingsGate.h"
#include "RequestFraming.h"
#include "SimulatedInstrument.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class InstrumentBus {
public:
    // The instruments are not owned; each must outlive the bus. The first is
    // the one a server without a bus would serve alone.
    void add(SimulatedInstrument& instrument) { members_.push_back(&instrument); }
    std::size_t size() const { return members_.size(); }

    // The line's settings and how to see the client's; without them every
    // request is carried.
    void setLine(LineSettings line, std::function<std::optional<LineSettings>()> observeClient);
    // Modbus TCP: answer for units that no instrument has, as a gateway does.
    void setGateway(bool gateway) { gateway_ = gateway; }

    // What the port sends back for one request (empty for silence).
    ModbusBytes answer(Framing framing, std::span<const std::uint8_t> request);

    // The events of every instrument but the first (whose events the server
    // reports itself), with the address it answered at.
    std::vector<std::pair<std::uint8_t, InstrumentEvent>> takeOtherEvents();

private:
    SimulatedInstrument* memberAt(std::uint8_t address) const;
    ModbusBytes answerRtu(std::span<const std::uint8_t> request);
    ModbusBytes answerModbusTcp(std::span<const std::uint8_t> request);

    std::vector<SimulatedInstrument*> members_;
    std::optional<LineSettings> line_;
    std::function<std::optional<LineSettings>()> observeClient_;
    bool gateway_ = false;
};

// Bytes a receiver at the client's baud rate makes of an answer of
// answerLength bytes sent at the instrument's rate: about answerLength ×
// clientBaud / instrumentBaud bytes (at least one) that never end in a
// frame with a valid CRC. The same seed gives the same bytes.
ModbusBytes garbledAnswer(std::size_t answerLength, int instrumentBaud, int clientBaud, std::uint32_t seed);

// Length of the RTU answer to a request, CRC included, as the instruments
// give it: 2 × count + 5 for reads (3, 4), 8 for single and multiple
// writes; 5 (an exception) for anything else.
std::size_t rtuAnswerLength(std::span<const std::uint8_t> request);
