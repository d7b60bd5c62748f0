// The wire formats of the two Modbus links, built and taken apart without any
// input/output: requests come out as bytes, answers go in as bytes and come
// back judged. The links (CModBusRTU, CModBusTCP) only move these bytes and
// wait for them.
//
// An answer is taken only when it belongs to its request: right CRC, the
// request's address (unit, transaction), the request's function code, the
// byte count the request implies with exactly that many data bytes, and for
// a write the echo of what was written. Anything else is refused with a
// reason that names what was wrong. Every check looks only at the bytes that
// arrived; values are stored into the caller's span, never beyond its end,
// and only once the answer is accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

using ModbusBytes = std::vector<std::uint8_t>;

// How the frames travel: RTU frames on a serial line, RTU frames over a TCP
// stream, or Modbus TCP (MBAP header, no CRC). Function codes 1 and 2 read
// bits on the serial line (one data byte per 8 coils) but 16-bit values on
// both TCP framings.
enum class ModbusFraming { SerialRtu, RtuOverTcp, ModbusTcp };

// What a request asked, for judging its answer.
struct ModbusRequest {
    std::uint8_t address = 1; // slave address; the unit identifier on Modbus TCP
    std::uint16_t functionCode = 3;
    std::uint16_t startAddress = 0;
    std::uint16_t count = 1;       // values read, or written by function 16
    std::int16_t singleValue = 0;  // the value written by 5, 6 and 71
    std::uint16_t transaction = 0; // Modbus TCP only
};

enum class AnswerFault : std::uint8_t {
    None,
    Missing, // nothing, or fewer bytes than a whole answer
    CrcWrong,
    ForeignAddress,   // another slave address or unit identifier
    ForeignProtocol,  // an MBAP protocol identifier other than 0
    StaleTransaction, // an MBAP answer to another request
    FunctionWrong,    // neither the request's function code nor its exception
    Exception,        // the instrument refused the request
    ByteCountWrong,
    LengthWrong, // a frame or MBAP length that does not fit what it carries
    EchoWrong,   // a write answer that does not repeat what was written
};

struct AnswerVerdict {
    AnswerFault fault = AnswerFault::None;
    std::uint8_t exceptionCode = 0; // with AnswerFault::Exception
    // What was wrong, for the log ("CRC wrong", "answer from address 99,
    // expected 1"); empty when the answer was accepted.
    std::string reason;

    bool accepted() const { return fault == AnswerFault::None; }
};

// "exception 02 (illegal data address)".
std::string ModbusExceptionText(std::uint8_t exceptionCode);

// ---- requests ------------------------------------------------------------------

// The serial RTU request with its CRC (low byte first): slave address,
// function code, start address, then the count (1, 2, 3, 4, 70) or the value
// (5, 6, 71), all high byte first. Empty for any other function code.
ModbusBytes BuildRtuRequest(std::uint8_t slaveAddress, std::uint32_t functionCode, std::uint16_t startAddress,
                            std::uint16_t count, std::int16_t value);

// The RTU request as sent over a TCP stream: address, function code, start
// address, then the count (1, 2, 3, 70), the single value (6, 71), or the
// count, a byte count of 2 × count and count values from values (16); then
// the CRC, low byte first. Empty for any other function code, and for a
// function 16 request whose values are missing or whose byte count does not
// fit in its byte.
ModbusBytes BuildRtuOverTcpRequest(std::uint8_t unitIdentifier, std::uint16_t functionCode,
                                   std::uint16_t startAddress, std::uint16_t count, std::int16_t singleValue,
                                   std::span<const std::int16_t> values);

inline constexpr std::size_t MbapHeaderLength = 6; // up to and including the length field

// The request with its MBAP header: transaction identifier, protocol 0, the
// length of what follows, unit identifier, function code, start address, then
// the count (1, 2, 3, 70), the single value (6, 71), or count, byte count and
// count values from values (16). Empty for any other function code and for a
// function 16 request whose values are missing or whose byte count does not
// fit in its byte.
ModbusBytes BuildModbusTcpRequest(std::uint16_t transactionIdentifier, std::uint8_t unitIdentifier,
                                  std::uint16_t functionCode, std::uint16_t startAddress, std::uint16_t count,
                                  std::int16_t singleValue, std::span<const std::int16_t> values);

// Whether the TCP links treat the function code as a write (6, 16, 71).
bool IsModbusTcpWrite(std::uint16_t functionCode);

// ---- answers -------------------------------------------------------------------

// Length of the serial answer expected for a request, CRC included:
// ceil(count / 8) + 5 for 1 and 2; 2 × count + 5 for 3, 4 and 70; 8 for 5, 6
// and 71. 0 for a function code the serial link does not handle.
std::size_t RtuExpectedLength(std::uint32_t functionCode, std::uint32_t count);

// Judges one whole RTU frame (serial or over TCP) and, when it is accepted,
// stores the values of a read: one element per data byte for coil reads on
// the serial line, else one value per register, high byte first.
AnswerVerdict CheckRtuFrame(std::span<const std::uint8_t> frame, ModbusFraming framing,
                            const ModbusRequest& request, std::span<std::int16_t> values);

// Judges what the serial line delivered: the answer is its last
// RtuExpectedLength bytes, so that up to RtuLeadingBytesSkipped bytes before
// it (the echo of the request on a two-wire adapter, or noise) are skipped;
// an exception answer, shorter than any answer, is taken from the last five
// bytes.
AnswerVerdict CheckSerialRtuAnswer(std::span<const std::uint8_t> received, const ModbusRequest& request,
                                   std::span<std::int16_t> values);

inline constexpr std::size_t RtuLeadingBytesSkipped = 8;

// Judges one whole Modbus TCP frame, header included, and stores the values
// of an accepted read. A frame with another transaction identifier is
// refused as StaleTransaction.
AnswerVerdict CheckModbusTcpFrame(std::span<const std::uint8_t> frame, const ModbusRequest& request,
                                  std::span<std::int16_t> values);

// Takes an answer out of a TCP stream (Modbus TCP or RTU over TCP) piece by
// piece. The link asks wanted() and receives at most that many bytes, so it
// never reads into whatever follows the answer; the reader frames the answer
// by what it announces and judges it as soon as it can. Modbus TCP answers
// to other transactions (stale ones, left by an earlier attempt or sent
// twice) are passed over and the reader goes on to the next frame.
class ModbusAnswerReader {
public:
    // values receives the values of an accepted read; it must outlive the reader.
    ModbusAnswerReader(ModbusFraming framing, const ModbusRequest& request, std::span<std::int16_t> values);

    // How many more bytes the reader takes before it can judge; 0 once judged.
    std::size_t wanted() const;
    // Takes bytes that arrived; anything beyond wanted() is ignored.
    void take(std::span<const std::uint8_t> bytes);

    bool judged() const { return judged_; }
    // The verdict once judged: accepted, or why not.
    const AnswerVerdict& verdict() const { return verdict_; }
    // What was wrong with the last stale answer passed over; empty when none.
    const std::string& staleNote() const { return staleNote_; }
    // How many bytes of the current frame have arrived.
    std::size_t pending() const { return frame_.size(); }

private:
    std::size_t frameLength() const;
    void judgeFrame();
    void refuse(AnswerVerdict verdict);

    ModbusFraming framing_;
    ModbusRequest request_;
    std::span<std::int16_t> values_;
    ModbusBytes frame_;
    bool judged_ = false;
    AnswerVerdict verdict_;
    std::string staleNote_;
};

// The answer a well-behaved instrument gives to a request: for reads the
// values (count of them; coil bytes for 1 and 2 on the serial line), for
// writes the echo. Empty for a function code the framing does not handle.
// Tests and the fuzzer compare accepted answers with it.
ModbusBytes BuildModbusAnswer(ModbusFraming framing, const ModbusRequest& request,
                              std::span<const std::int16_t> values);
