/*
 * Builds Modbus requests for the three framings and judges answers against the request they belong
 * to, without any input or output. kindOf maps a framing and a function code to a bit read, a
 * register read or a write, and dataBytesOf and pduLengthOf derive from that the lengths an answer
 * must have. CheckRtuFrame and CheckModbusTcpFrame strip the address and CRC or the MBAP header
 * and pass the PDU to checkPdu, which stores values only on acceptance. ModbusAnswerReader grows
 * one frame from a stream, asks frameLength how much is still missing, refuses early on a bad
 * header, then runs the same checks.
 */
#include "ModbusFrames.h"

#include "ModbusCrc.h"

#include <algorithm>
#include <cstdio>

namespace {

// The MBAP header with the unit identifier: what precedes the function code.
constexpr std::size_t MbapPrefixLength = MbapHeaderLength + 1;
// MBAP lengths count the unit identifier and a PDU of at most 253 bytes.
constexpr std::size_t MbapLongestLength = 254;
// Address, exception function code, exception code, CRC.
constexpr std::size_t RtuExceptionLength = 5;

// High byte first, as for every Modbus field except the CRC: 0x1234 appends 0x12 then 0x34.
void appendWord(ModbusBytes& frame, std::uint16_t word) {
    frame.push_back(static_cast<std::uint8_t>(word >> 8));
    frame.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

// The CRC covers every byte already in the frame, so it must be appended last; unlike the other
// fields it goes low byte first.
void appendCrc(ModbusBytes& frame) {
    const std::uint16_t crc = ModbusCrc(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

// Reads a high-byte-first word; the caller must make sure index + 1 lies inside the span.
std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t index) {
    return static_cast<std::uint16_t>((bytes[index] << 8) | bytes[index + 1]);
}

// Recomputes the CRC over everything but the last two bytes and compares it with them, low byte
// first. A frame of fewer than 2 bytes has no CRC to match.
bool crcMatches(std::span<const std::uint8_t> frame) {
    if (frame.size() < 2)
        return false;
    const std::uint16_t crc = ModbusCrc(frame.first(frame.size() - 2));
    return (crc & 0xFF) == frame[frame.size() - 2] && (crc >> 8) == frame[frame.size() - 1];
}

// What a function code does on a framing.
enum class Kind { Unhandled, ReadBits, ReadWords, WriteSingle, WriteMultiple };

Kind kindOf(ModbusFraming framing, std::uint16_t functionCode) {
    const bool serial = framing == ModbusFraming::SerialRtu;
    switch (functionCode) {
    case 1:
    case 2:
        return serial ? Kind::ReadBits : Kind::ReadWords;
    case 3:
    case 70:
        return Kind::ReadWords;
    case 4:
        return serial ? Kind::ReadWords : Kind::Unhandled;
    case 5:
        return serial ? Kind::WriteSingle : Kind::Unhandled;
    case 6:
    case 71:
        return Kind::WriteSingle;
    case 16:
        return serial ? Kind::Unhandled : Kind::WriteMultiple;
    default:
        return Kind::Unhandled;
    }
}

// The byte count a read answer must carry.
std::size_t dataBytesOf(Kind kind, std::uint16_t count) {
    // Bits pack eight to a byte, rounded up: count 10 gives (10 + 7) / 8 = 2 bytes. Registers take
    // two bytes each, so count 10 gives 20.
    return kind == Kind::ReadBits ? (std::size_t{count} + 7) / 8 : 2 * std::size_t{count};
}

// How long the PDU (function code onwards) of a good answer is.
std::size_t pduLengthOf(Kind kind, std::uint16_t count) {
    // Reads carry the function code, the byte count and the data, so 3 registers give 2 + 6 = 8.
    // Writes echo the function code, the address and a value or count, so always 5. The 0 for an
    // unhandled kind is passed on by RtuExpectedLength as not handled.
    switch (kind) {
    case Kind::ReadBits:
    case Kind::ReadWords:
        return 2 + dataBytesOf(kind, count);
    case Kind::WriteSingle:
    case Kind::WriteMultiple:
        return 5;
    case Kind::Unhandled:
        break;
    }
    return 0;
}

// Builds a refusing verdict; exceptionCode stays 0 unless the caller sets it afterwards.
AnswerVerdict refused(AnswerFault fault, std::string reason) {
    AnswerVerdict verdict;
    verdict.fault = fault;
    verdict.reason = std::move(reason);
    return verdict;
}

std::string number(long long value) {
    return std::to_string(value);
}

// "answer of 9 bytes, expected 7" for RTU frames; for Modbus TCP the MBAP
// length field, which counts the unit identifier and the PDU.
std::string lengthMismatch(ModbusFraming framing, const char* what, std::size_t pduLength,
                           std::size_t expectedPduLength) {
    // The lengths passed in are PDU lengths. An RTU frame adds the address and two CRC bytes (+3),
    // and the MBAP length field adds the unit identifier (+1). A 7-byte PDU is therefore reported
    // as 10 bytes, or as length 8.
    if (framing == ModbusFraming::ModbusTcp)
        return std::string(what) + " with length " + number(static_cast<long long>(pduLength + 1)) +
               " in the header, expected " + number(static_cast<long long>(expectedPduLength + 1));
    return std::string(what) + " of " + number(static_cast<long long>(pduLength + 3)) + " bytes, expected " +
           number(static_cast<long long>(expectedPduLength + 3));
}

// Stores an accepted read's values: one element per data byte for bits,
// else one per register, never beyond the caller's span.
void storeValues(Kind kind, std::span<const std::uint8_t> data, std::span<std::int16_t> values) {
    // Each data byte is stored whole in one element, not split into coils, so a read of 10 coils
    // fills two elements.
    if (kind == Kind::ReadBits) {
        const std::size_t stored = std::min(data.size(), values.size());
        for (std::size_t i = 0; i < stored; ++i)
            values[i] = data[i];
        return;
    }
    // A caller span shorter than the answer keeps only its first registers; the rest are dropped
    // without a fault.
    const std::size_t stored = std::min(data.size() / 2, values.size());
    for (std::size_t i = 0; i < stored; ++i)
        values[i] = static_cast<std::int16_t>(wordAt(data, 2 * i));
}

// Judges the PDU of an answer (function code onwards) against the request;
// the same rules hold whatever carried it.
AnswerVerdict checkPdu(std::span<const std::uint8_t> pdu, ModbusFraming framing, const ModbusRequest& request,
                       std::span<std::int16_t> values) {
    // The kind comes from the request, not the answer, so the expected lengths never depend on
    // bytes the instrument chose.
    const Kind kind = kindOf(framing, request.functionCode);
    if (kind == Kind::Unhandled)
        return refused(AnswerFault::FunctionWrong,
                       "function code " + number(request.functionCode) + " is not handled");
    if (pdu.empty())
        return refused(AnswerFault::Missing, "answer without a function code");
    const auto asked = static_cast<std::uint8_t>(request.functionCode);
    const std::uint8_t function = pdu[0];
    // An exception answer has the request's function code with the high bit set, 0x83 for 3,
    // followed by exactly one exception code. It is tested before the plain function check, which
    // would otherwise refuse it as FunctionWrong.
    if (function == (asked | 0x80)) {
        if (pdu.size() != 2)
            return refused(AnswerFault::LengthWrong,
                           lengthMismatch(framing, "exception answer", pdu.size(), 2));
        AnswerVerdict verdict = refused(AnswerFault::Exception, ModbusExceptionText(pdu[1]));
        verdict.exceptionCode = pdu[1];
        return verdict;
    }
    if (function != asked)
        return refused(AnswerFault::FunctionWrong,
                       "function code " + number(function) + " in the answer, expected " + number(asked));

    const std::size_t expectedLength = pduLengthOf(kind, request.count);
    if (kind == Kind::ReadBits || kind == Kind::ReadWords) {
        // Guards the read of pdu[1] below; a read answer cut off after its function code is a
        // length fault.
        if (pdu.size() < 2)
            return refused(AnswerFault::LengthWrong,
                           lengthMismatch(framing, "answer", pdu.size(), expectedLength));
        const std::size_t expectedBytes = dataBytesOf(kind, request.count);
        // The byte count is checked before the length, so a wrong count is reported as such and
        // not as a length mismatch.
        if (pdu[1] != expectedBytes)
            return refused(AnswerFault::ByteCountWrong, "byte count " + number(pdu[1]) + ", expected " +
                                                            number(static_cast<long long>(expectedBytes)));
        // Values are stored only after the count and the exact length agree, so a refused answer
        // leaves the caller's span untouched.
        if (pdu.size() != expectedLength)
            return refused(AnswerFault::LengthWrong,
                           lengthMismatch(framing, "answer", pdu.size(), expectedLength));
        storeValues(kind, pdu.subspan(2), values);
        return {};
    }

    if (pdu.size() != expectedLength)
        return refused(AnswerFault::LengthWrong,
                       lengthMismatch(framing, "answer", pdu.size(), expectedLength));
    // Both echoed words sit at fixed offsets 1 and 3, which the exact length check above
    // guarantees exist.
    const std::uint16_t echoedAddress = wordAt(pdu, 1);
    const std::uint16_t echoedValue = wordAt(pdu, 3);
    // Function 16 echoes the register count and single writes echo the value. Writing -1 to
    // address 40 with function 6 expects 00 28 FF FF after the function code.
    const std::uint16_t writtenValue =
        kind == Kind::WriteMultiple ? request.count : static_cast<std::uint16_t>(request.singleValue);
    if (echoedAddress != request.startAddress || echoedValue != writtenValue) {
        const char* what = kind == Kind::WriteMultiple ? " count " : " value ";
        return refused(AnswerFault::EchoWrong, "the write answer repeats address " + number(echoedAddress) +
                                                   what + number(echoedValue) + ", expected address " +
                                                   number(request.startAddress) + what +
                                                   number(writtenValue));
    }
    return {};
}

// The PDU after the function code, shared by both TCP framings; false when
// the request cannot be built.
bool appendTcpPdu(ModbusBytes& frame, std::uint16_t functionCode, std::uint16_t startAddress,
                  std::uint16_t count, std::int16_t singleValue, std::span<const std::int16_t> values) {
    // The start address is common to every kind, so it is appended before the kind is known; when
    // false is returned the caller discards the frame.
    appendWord(frame, startAddress);
    switch (kindOf(ModbusFraming::ModbusTcp, functionCode)) {
    case Kind::ReadWords:
        appendWord(frame, count);
        return true;
    case Kind::WriteSingle:
        appendWord(frame, static_cast<std::uint16_t>(singleValue));
        return true;
    case Kind::WriteMultiple:
        // The byte count has one byte; the values come from the caller's buffer.
        if (2u * count > 0xFF || values.size() < count)
            return false;
        appendWord(frame, count);
        frame.push_back(static_cast<std::uint8_t>(2 * count));
        for (std::size_t i = 0; i < count; ++i)
            appendWord(frame, static_cast<std::uint16_t>(values[i]));
        return true;
    // ReadBits never arises here because the TCP framing reads 1 and 2 as registers; only
    // unhandled codes end up in this branch.
    default:
        return false;
    }
}

} // namespace

std::string ModbusExceptionText(std::uint8_t exceptionCode) {
    const char* meaning = nullptr;
    switch (exceptionCode) {
    case 1:
        meaning = "illegal function";
        break;
    case 2:
        meaning = "illegal data address";
        break;
    case 3:
        meaning = "illegal data value";
        break;
    case 4:
        meaning = "server device failure";
        break;
    case 5:
        meaning = "acknowledge";
        break;
    case 6:
        meaning = "server device busy";
        break;
    case 8:
        meaning = "memory parity error";
        break;
    case 10:
        meaning = "gateway path unavailable";
        break;
    case 11:
        meaning = "gateway target device failed to respond";
        break;
    default:
        break;
    }
    // Two hex digits and the terminator fit, since the code is one byte. A code without a known
    // meaning, such as 7, gives just "exception 07".
    char code[4];
    std::snprintf(code, sizeof code, "%02X", exceptionCode);
    std::string text = std::string("exception ") + code;
    if (meaning)
        text += std::string(" (") + meaning + ")";
    return text;
}

ModbusBytes BuildRtuRequest(std::uint8_t slaveAddress, std::uint32_t functionCode, std::uint16_t startAddress,
                            std::uint16_t count, std::int16_t value) {
    // Rejected before the cast to a byte, which would otherwise turn 0x103 into function 3.
    if (functionCode > 0xFF)
        return {};
    std::uint16_t last;
    // The last word is the count for reads and the value for writes, so both kinds share the same
    // body.
    switch (kindOf(ModbusFraming::SerialRtu, static_cast<std::uint16_t>(functionCode))) {
    case Kind::ReadBits:
    case Kind::ReadWords:
        last = count;
        break;
    case Kind::WriteSingle:
        last = static_cast<std::uint16_t>(value);
        break;
    default:
        return {};
    }
    // Every serial request is 8 bytes: address, function code, two words and the CRC.
    ModbusBytes frame{slaveAddress, static_cast<std::uint8_t>(functionCode)};
    appendWord(frame, startAddress);
    appendWord(frame, last);
    appendCrc(frame);
    return frame;
}

ModbusBytes BuildRtuOverTcpRequest(std::uint8_t unitIdentifier, std::uint16_t functionCode,
                                   std::uint16_t startAddress, std::uint16_t count, std::int16_t singleValue,
                                   std::span<const std::int16_t> values) {
    // Unlike the serial request this goes through appendTcpPdu, so it can carry function 16 and
    // refuses 4 and 5.
    ModbusBytes frame{unitIdentifier, static_cast<std::uint8_t>(functionCode)};
    if (!appendTcpPdu(frame, functionCode, startAddress, count, singleValue, values))
        return {};
    appendCrc(frame);
    return frame;
}

ModbusBytes BuildModbusTcpRequest(std::uint16_t transactionIdentifier, std::uint8_t unitIdentifier,
                                  std::uint16_t functionCode, std::uint16_t startAddress, std::uint16_t count,
                                  std::int16_t singleValue, std::span<const std::int16_t> values) {
    ModbusBytes frame;
    appendWord(frame, transactionIdentifier);
    appendWord(frame, 0); // protocol identifier
    appendWord(frame, 0); // length, filled in below
    frame.push_back(unitIdentifier);
    frame.push_back(static_cast<std::uint8_t>(functionCode));
    if (!appendTcpPdu(frame, functionCode, startAddress, count, singleValue, values))
        return {};
    // The length counts everything after the length field, unit identifier included. A
    // one-register read is 12 bytes, so it gives 12 − 6 = 6, written high byte first into bytes 4
    // and 5.
    const std::size_t length = frame.size() - MbapHeaderLength;
    frame[4] = static_cast<std::uint8_t>(length >> 8);
    frame[5] = static_cast<std::uint8_t>(length & 0xFF);
    return frame;
}

// Judged by the TCP kinds, so 5 does not count as a write here although the serial line writes
// with it.
bool IsModbusTcpWrite(std::uint16_t functionCode) {
    const Kind kind = kindOf(ModbusFraming::ModbusTcp, functionCode);
    return kind == Kind::WriteSingle || kind == Kind::WriteMultiple;
}

std::size_t RtuExpectedLength(std::uint32_t functionCode, std::uint32_t count) {
    // Out-of-range inputs are refused before they are narrowed, so they cannot wrap onto a handled
    // code or a small count.
    if (functionCode > 0xFF || count > 0xFFFF)
        return 0;
    const std::size_t pdu =
        pduLengthOf(kindOf(ModbusFraming::SerialRtu, static_cast<std::uint16_t>(functionCode)),
                    static_cast<std::uint16_t>(count));
    // The RTU frame adds the address and the CRC. Function 3 with count 2 gives 2 + 4 + 3 = 9, and
    // function 5 gives 5 + 3 = 8.
    return pdu == 0 ? 0 : pdu + 3;
}

AnswerVerdict CheckRtuFrame(std::span<const std::uint8_t> frame, ModbusFraming framing,
                            const ModbusRequest& request, std::span<std::int16_t> values) {
    // Five bytes is the shortest RTU answer, an exception; anything shorter cannot be judged.
    if (frame.size() < RtuExceptionLength)
        return refused(AnswerFault::Missing,
                       "answer too short: " + number(static_cast<long long>(frame.size())) + " bytes");
    // The CRC is checked before the address, so a garbled address byte is reported as a CRC fault.
    if (!crcMatches(frame))
        return refused(AnswerFault::CrcWrong, "CRC wrong");
    if (frame[0] != request.address)
        return refused(AnswerFault::ForeignAddress,
                       "answer from address " + number(frame[0]) + ", expected " + number(request.address));
    // The PDU leaves out the address in front and the two CRC bytes at the end.
    return checkPdu(frame.subspan(1, frame.size() - 3), framing, request, values);
}

AnswerVerdict CheckSerialRtuAnswer(std::span<const std::uint8_t> received, const ModbusRequest& request,
                                   std::span<std::int16_t> values) {
    const std::size_t expected = RtuExpectedLength(request.functionCode, request.count);
    if (expected == 0)
        return refused(AnswerFault::FunctionWrong,
                       "function code " + number(request.functionCode) + " is not handled");
    AnswerVerdict whole;
    // The answer is taken from the end of what arrived. With 8 echoed request bytes before a
    // 9-byte answer, 17 bytes arrive and the last 9 are judged.
    if (received.size() >= expected) {
        whole = CheckRtuFrame(received.last(expected), ModbusFraming::SerialRtu, request, values);
        if (whole.accepted())
            return whole;
    }
    // An exception answer, or a short answer from another instrument, ends
    // the bytes that arrived; only a whole frame with its CRC counts.
    if (received.size() >= RtuExceptionLength) {
        // The 5-byte tail is tried only when it carries the exception bit and a valid CRC, so the
        // end of an ordinary answer is not taken for one. Eight echo bytes plus a 5-byte exception
        // make 13 bytes: the last 9 fail and the last 5 are judged as the exception.
        const auto tail = received.last(RtuExceptionLength);
        if ((tail[1] & 0x80) && crcMatches(tail))
            return CheckRtuFrame(tail, ModbusFraming::SerialRtu, request, values);
    }
    // With enough bytes but no exception tail, the whole-frame verdict explains the refusal better
    // than a short-answer message would.
    if (received.size() >= expected)
        return whole;
    if (received.empty())
        return refused(AnswerFault::Missing, "no answer");
    return refused(AnswerFault::Missing,
                   "answer too short: " + number(static_cast<long long>(received.size())) + " of " +
                       number(static_cast<long long>(expected)) + " bytes");
}

AnswerVerdict CheckModbusTcpFrame(std::span<const std::uint8_t> frame, const ModbusRequest& request,
                                  std::span<std::int16_t> values) {
    // Requires at least the 7-byte prefix and a function code, which also keeps the wordAt reads
    // below inside the frame.
    if (frame.size() < MbapPrefixLength + 1)
        return refused(AnswerFault::Missing,
                       "answer too short: " + number(static_cast<long long>(frame.size())) + " bytes");
    const std::uint16_t protocol = wordAt(frame, 2);
    if (protocol != 0)
        return refused(AnswerFault::ForeignProtocol,
                       "protocol identifier " + number(protocol) + ", expected 0");
    const std::uint16_t length = wordAt(frame, 4);
    // The header length must match exactly the bytes that follow it, so extra bytes are refused as
    // well as missing ones.
    if (length != frame.size() - MbapHeaderLength)
        return refused(AnswerFault::LengthWrong,
                       "length " + number(length) + " in the header, " +
                           number(static_cast<long long>(frame.size() - MbapHeaderLength)) + " bytes follow");
    // The transaction is checked only after protocol and length agree, so a frame refused as stale
    // is otherwise well framed and can be skipped whole.
    const std::uint16_t transaction = wordAt(frame, 0);
    if (transaction != request.transaction)
        return refused(AnswerFault::StaleTransaction, "stale transaction " + number(transaction) +
                                                          ", expected " + number(request.transaction));
    if (frame[MbapHeaderLength] != request.address)
        return refused(AnswerFault::ForeignAddress, "answer from unit " + number(frame[MbapHeaderLength]) +
                                                        ", expected " + number(request.address));
    // The PDU starts right after the unit identifier.
    return checkPdu(frame.subspan(MbapPrefixLength), ModbusFraming::ModbusTcp, request, values);
}

ModbusAnswerReader::ModbusAnswerReader(ModbusFraming framing, const ModbusRequest& request,
                                       std::span<std::int16_t> values)
    : framing_(framing), request_(request), values_(values) {
    // Enough room for the longest MBAP frame, 6 + 254 bytes.
    frame_.reserve(MbapHeaderLength + MbapLongestLength);
    // Serial framing and unhandled codes are refused at construction, so wanted() is 0 from the
    // start and the link reads nothing.
    if (framing_ == ModbusFraming::SerialRtu || kindOf(framing_, request_.functionCode) == Kind::Unhandled)
        refuse(refused(AnswerFault::FunctionWrong,
                       "function code " + number(request_.functionCode) + " is not handled"));
}

std::size_t ModbusAnswerReader::frameLength() const {
    // Until the 7-byte prefix is complete the length field is unknown, so only the prefix is asked
    // for. After that the frame is 6 plus the header length, for example 6 + 7 = 13 for a
    // two-register read.
    if (framing_ == ModbusFraming::ModbusTcp) {
        if (frame_.size() < MbapPrefixLength)
            return MbapPrefixLength;
        return MbapHeaderLength + wordAt(frame_, 4);
    }
    // RTU: address and function code first; they tell how the rest goes.
    if (frame_.size() < 2)
        return 2;
    const auto asked = static_cast<std::uint8_t>(request_.functionCode);
    // An exception frame is address, function code, exception code and CRC, whatever was asked.
    if (frame_[1] == (asked | 0x80))
        return RtuExceptionLength;
    const Kind kind = kindOf(framing_, request_.functionCode);
    if (kind == Kind::ReadWords || kind == Kind::ReadBits)
        return frame_.size() < 3 ? 3 : 3 + std::size_t{frame_[2]} + 2;
    // Writes have a fixed length: 1 + 5 + 2 = 8.
    return 1 + pduLengthOf(kind, request_.count) + 2;
}

std::size_t ModbusAnswerReader::wanted() const {
    if (judged_)
        return 0;
    const std::size_t length = frameLength();
    // Once the frame has reached its length nothing more is wanted, never a negative amount.
    return length > frame_.size() ? length - frame_.size() : 0;
}

void ModbusAnswerReader::take(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty() && !judged_) {
        // Bytes are taken only up to the current frame's length. The loop goes on with the rest of
        // the span only after a stale frame was cleared.
        const std::size_t step = std::min(wanted(), bytes.size());
        frame_.insert(frame_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(step));
        bytes = bytes.subspan(step);

        // Whatever can be judged before the whole frame has arrived is judged
        // at once, so that a lying header never makes the link wait.
        if (framing_ == ModbusFraming::ModbusTcp) {
            // Checked once, when the prefix completes. A protocol other than 0, or a length below
            // 2 (unit and function code) or above 254, is refused before waiting for the bytes it
            // announces.
            if (frame_.size() == MbapPrefixLength) {
                const std::uint16_t protocol = wordAt(frame_, 2);
                const std::uint16_t length = wordAt(frame_, 4);
                if (protocol != 0) {
                    refuse(refused(AnswerFault::ForeignProtocol,
                                   "protocol identifier " + number(protocol) + ", expected 0"));
                    return;
                }
                if (length < 2 || length > MbapLongestLength) {
                    refuse(refused(AnswerFault::LengthWrong, "length " + number(length) + " in the header"));
                    return;
                }
            }
        } else {
            const auto asked = static_cast<std::uint8_t>(request_.functionCode);
            // At the second byte the function code is known, and anything but the request's code
            // or its exception form is refused without waiting for more.
            if (frame_.size() == 2 && frame_[1] != asked && frame_[1] != (asked | 0x80)) {
                refuse(refused(AnswerFault::FunctionWrong, "function code " + number(frame_[1]) +
                                                               " in the answer, expected " + number(asked)));
                return;
            }
            const Kind kind = kindOf(framing_, request_.functionCode);
            const bool read = kind == Kind::ReadWords || kind == Kind::ReadBits;
            // At the third byte a read's byte count is compared with the request, before
            // frameLength uses it to size the frame.
            if (read && frame_.size() == 3 && frame_[1] == asked &&
                frame_[2] != dataBytesOf(kind, request_.count)) {
                refuse(refused(AnswerFault::ByteCountWrong,
                               "byte count " + number(frame_[2]) + ", expected " +
                                   number(static_cast<long long>(dataBytesOf(kind, request_.count)))));
                return;
            }
        }
        // The frame is judged as soon as the announced length is reached.
        if (frame_.size() >= frameLength())
            judgeFrame();
    }
}

void ModbusAnswerReader::judgeFrame() {
    // RTU over TCP has no transaction to skip, so its verdict, acceptance included, is final.
    if (framing_ == ModbusFraming::RtuOverTcp) {
        refuse(CheckRtuFrame(frame_, framing_, request_, values_));
        return;
    }
    AnswerVerdict verdict = CheckModbusTcpFrame(frame_, request_, values_);
    // A stale frame is dropped and judged_ stays false, so wanted() asks for the next 7-byte
    // prefix and the reader starts over.
    if (verdict.fault == AnswerFault::StaleTransaction) {
        // The answer to an earlier request: passed over, the right one may follow.
        staleNote_ = std::move(verdict.reason);
        frame_.clear();
        return;
    }
    refuse(std::move(verdict));
}

// Records any verdict, accepted or not, and stops the reader; wanted() returns 0 afterwards.
void ModbusAnswerReader::refuse(AnswerVerdict verdict) {
    verdict_ = std::move(verdict);
    judged_ = true;
}

ModbusBytes BuildModbusAnswer(ModbusFraming framing, const ModbusRequest& request,
                              std::span<const std::int16_t> values) {
    const Kind kind = kindOf(framing, request.functionCode);
    // The PDU is built first and framed afterwards, so the TCP length and the RTU CRC cover
    // exactly what was built.
    ModbusBytes pdu{static_cast<std::uint8_t>(request.functionCode)};
    switch (kind) {
    case Kind::ReadBits:
    case Kind::ReadWords: {
        const std::size_t dataBytes = dataBytesOf(kind, request.count);
        // A byte count above 255 cannot be encoded; 128 registers, for example, need 256 bytes.
        if (dataBytes > 0xFF)
            return {};
        pdu.push_back(static_cast<std::uint8_t>(dataBytes));
        // Missing values are sent as 0. For bits, each value supplies one whole data byte, cut to
        // its low 8 bits.
        for (std::size_t i = 0; i < (kind == Kind::ReadBits ? dataBytes : request.count); ++i) {
            const auto value = static_cast<std::uint16_t>(i < values.size() ? values[i] : 0);
            if (kind == Kind::ReadBits)
                pdu.push_back(static_cast<std::uint8_t>(value));
            else
                appendWord(pdu, value);
        }
        break;
    }
    case Kind::WriteSingle:
        appendWord(pdu, request.startAddress);
        appendWord(pdu, static_cast<std::uint16_t>(request.singleValue));
        break;
    case Kind::WriteMultiple:
        appendWord(pdu, request.startAddress);
        appendWord(pdu, request.count);
        break;
    case Kind::Unhandled:
        return {};
    }

    ModbusBytes frame;
    if (framing == ModbusFraming::ModbusTcp) {
        appendWord(frame, request.transaction);
        appendWord(frame, 0);
        // The MBAP length counts the unit identifier and the PDU, hence the + 1.
        appendWord(frame, static_cast<std::uint16_t>(pdu.size() + 1));
        frame.push_back(request.address);
        frame.insert(frame.end(), pdu.begin(), pdu.end());
        return frame;
    }
    // RTU framings put the address in front and the CRC last.
    frame.push_back(request.address);
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    appendCrc(frame);
    return frame;
}
