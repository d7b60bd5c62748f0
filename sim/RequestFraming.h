// The instrument's side of the Modbus framings: requests are cut out of the
// byte stream that arrives, and answers are framed, as pure functions over
// bytes. Modbus RTU (on a serial line, and carried unchanged over TCP) and
// Modbus TCP with its MBAP header.
//
// Addressing. RTU: the instrument carries out requests for its own address
// and the broadcast address 0, answers only the former, and stays silent for
// every other address (another instrument on the line would answer). Modbus
// TCP: a request for unit 0 is a broadcast as in RTU; a request for another
// unit gets exception 0B (gateway target device failed to respond), as from
// a gateway with nothing behind it at that address, so a client at the wrong
// address fails at once instead of waiting for its time-out.
#pragma once

#include "SimulatedInstrument.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using ModbusBytes = std::vector<std::uint8_t>;

// ---- Modbus RTU -----------------------------------------------------------------

// Length of an RTU request, CRC included, judged from its first bytes: 0 when
// more bytes are needed to tell, nothing when the function code does not
// tell its length.
std::optional<std::size_t> rtuRequestLength(std::span<const std::uint8_t> start);

// Cuts RTU requests out of a byte stream. A request is taken when its length
// (by function code) has arrived and its CRC holds; bytes in front of a
// request that do not form one (noise, the tail of a broken frame) are
// skipped one at a time. A request whose function code does not tell its
// length ends where the line goes quiet, as RTU frames do on the wire. What
// is held stays below a few hundred bytes whatever arrives.
class RtuRequestStream {
public:
    // For a bootloader, which answers a frame whose length field is wrong
    // rather than ignore it: bytes that fail the CRC at the length their
    // start announces are held until the line goes quiet, and are then taken
    // as one request when the CRC of all of them holds (else skipped as
    // usual). Off by default.
    void setKeepBrokenFrames(bool keep) { keepBrokenFrames_ = keep; }

    void append(std::span<const std::uint8_t> bytes);
    // The next whole request (CRC included), or nothing until more bytes come.
    std::optional<ModbusBytes> next();
    // The line went quiet, so what waits for more bytes will never be
    // completed: it is skipped byte by byte, and a whole request found
    // behind it is returned. Empty when nothing is left.
    std::optional<ModbusBytes> nextAtSilence();
    bool holdsPartial() const { return !buffer_.empty(); }
    std::size_t heldBytes() const { return buffer_.size(); }

private:
    ModbusBytes take(std::size_t count);

    ModbusBytes buffer_;
    bool keepBrokenFrames_ = false;
};

// The answer frame (CRC included) to one RTU request; empty when the
// instrument stays silent (another address, a broadcast, a wrong CRC).
ModbusBytes answerRtuRequest(SimulatedInstrument& instrument, std::span<const std::uint8_t> request);

// Appends the Modbus CRC, low byte first.
void appendModbusCrc(ModbusBytes& frame);

// ---- Modbus TCP -----------------------------------------------------------------

// Cuts Modbus TCP requests (MBAP header and PDU) out of a byte stream. A
// header with a protocol identifier other than 0 or a length outside 2..254
// cannot be followed: the stream is then broken and the connection should be
// closed.
class ModbusTcpRequestStream {
public:
    void append(std::span<const std::uint8_t> bytes);
    std::optional<ModbusBytes> next();
    bool broken() const { return broken_; }

private:
    ModbusBytes buffer_;
    bool broken_ = false;
};

// The answer (MBAP header and PDU) to one Modbus TCP request; empty for a
// broadcast.
ModbusBytes answerModbusTcpRequest(SimulatedInstrument& instrument, std::span<const std::uint8_t> request);

// The answer PDU framed for a Modbus TCP request: its transaction and unit
// identifiers, protocol 0 and the length. Empty for an empty PDU.
ModbusBytes frameModbusTcpAnswer(std::span<const std::uint8_t> request,
                                 std::span<const std::uint8_t> answerPdu);
