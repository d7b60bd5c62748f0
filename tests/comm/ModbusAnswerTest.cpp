// How answers are judged against their requests, for the three framings: the
// answers that belong to the request are taken with their values; answers of
// another instrument, transaction or function, with a wrong CRC, byte count,
// length or echo, and exception answers are refused with a reason that says
// so, and leave the caller's values alone. The stream reader of the TCP
// links frames answers piece by piece without reading past them.
#include "ModbusFrames.h"
#include "ModbusTestFrames.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using ModbusTestFrames::concat;
using ModbusTestFrames::withCrc;
using Bytes = std::vector<std::uint8_t>;
// Put into the caller's buffer before each check. Finding it unchanged afterwards shows the check
// wrote nothing there. Finding it just past the span handed over shows the check kept inside that
// span.
constexpr std::int16_t Untouched = 0x5A5A;

// Reads one register (function 3) at 0x0010 from address 1, the same request RtuReadRequest holds
// as its echo. The transaction number matters only to the Modbus TCP cases, which compare it with
// the answer's header, as in stale transaction 12 against 13.
ModbusRequest readOne(std::uint16_t transaction = 0) {
    ModbusRequest request;
    request.address = 1;
    request.functionCode = 3;
    request.startAddress = 0x0010;
    request.count = 1;
    request.transaction = transaction;
    return request;
}

// Builds a request whose answer is an echo. Start 0x0020 is the address 32 that the echo reasons
// name, and singleValue is what a single write must see repeated. The value is compared as its
// 16-bit pattern, so -1 shows as 65535 in the reasons. count stays 1, which a multiple write (16)
// must echo back.
ModbusRequest writeOne(std::uint16_t functionCode, std::int16_t value, std::uint16_t transaction = 0) {
    ModbusRequest request;
    request.address = 1;
    request.functionCode = functionCode;
    request.startAddress = 0x0020;
    request.count = 1;
    request.singleValue = value;
    request.transaction = transaction;
    return request;
}

// One row of the tables: the framing picks the check, and the row gives the request being answered
// and what the check must report and leave in the first value.
struct AnswerCase {
    const char* name;
    ModbusFraming framing;
    ModbusRequest request;
    Bytes answer;       // what the serial line delivered, or one whole frame
    AnswerFault fault;  // None: accepted
    const char* reason; // the reason, word for word
    std::int16_t value; // the first value afterwards
};

// Judges the case the way its link does: the serial line's bytes as they
// came, a frame of a TCP framing whole.
AnswerVerdict judge(const AnswerCase& c, std::span<std::int16_t> values) {
    // Serial RTU gets the bytes as received, with any echo or noise in front, and must find the
    // answer among them. RTU over TCP is handed one whole frame and told its framing. Modbus TCP
    // gets one whole frame with its header.
    switch (c.framing) {
    case ModbusFraming::SerialRtu:
        return CheckSerialRtuAnswer(c.answer, c.request, values);
    case ModbusFraming::RtuOverTcp:
        return CheckRtuFrame(c.answer, c.framing, c.request, values);
    case ModbusFraming::ModbusTcp:
        return CheckModbusTcpFrame(c.answer, c.request, values);
    }
    // Reached only if framing holds none of the three enumerators; it keeps every path returning a
    // verdict.
    return {};
}

class AnswerVerdictTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerVerdictTest, TakesOnlyAnswersThatBelongToTheRequest) {
    const AnswerCase& c = GetParam();
    // Two values but a span of one: the second staying Untouched shows the check writes no further
    // than what it was given.
    std::array<std::int16_t, 2> values{Untouched, Untouched};
    const AnswerVerdict verdict = judge(c, std::span(values).first(1));
    // fault, reason and accepted() are each checked on their own, so a verdict whose flag and
    // fault disagree fails here.
    EXPECT_EQ(verdict.fault, c.fault);
    EXPECT_EQ(verdict.reason, c.reason);
    EXPECT_EQ(verdict.accepted(), c.fault == AnswerFault::None);
    // For refused cases the expected value is Untouched, so a refused answer must leave no data in
    // the buffer.
    EXPECT_EQ(values[0], c.value);
    EXPECT_EQ(values[1], Untouched);
}

// Address 1, function 3, byte count 2, the register 0x1234, then the CRC low byte first: 7 bytes,
// the length the Short case is counted against. The request is what readOne() sends and serves as
// the echo of a two-wire adapter. The exception answer carries function 3 with its high bit set
// (0x83) and exception code 2, five bytes in all.
const Bytes RtuRead = withCrc({0x01, 0x03, 0x02, 0x12, 0x34});
const Bytes RtuReadRequest = withCrc({0x01, 0x03, 0x00, 0x10, 0x00, 0x01});
const Bytes RtuException = withCrc({0x01, 0x83, 0x02});

constexpr auto Serial = ModbusFraming::SerialRtu;
constexpr auto OverTcp = ModbusFraming::RtuOverTcp;
constexpr auto Mbap = ModbusFraming::ModbusTcp;

// The serial checker gets everything received. A one-register read needs 7 bytes, so 3 are too
// short. CrcBytesSwapped is refused because withCrc appends the low byte first. A byte count of 4
// with two data bytes is refused on the count. With four data bytes, the last seven bytes fail
// their CRC instead. An exception answer is 5 bytes, so the 0x83 bit on a 7-byte frame is a length
// fault. The function 71 echo of -1 reads 65535, and an echo naming another address is refused
// even though its value matches.
INSTANTIATE_TEST_SUITE_P(
    SerialLine, AnswerVerdictTest,
    testing::Values(
        AnswerCase{"Read", Serial, readOne(), RtuRead, AnswerFault::None, "", 0x1234},
        AnswerCase{"NegativeValue", Serial, readOne(), withCrc({1, 3, 2, 0xFF, 0xFE}), AnswerFault::None, "",
                   -2},
        // The echo of a two-wire adapter, or noise, comes before the answer.
        AnswerCase{"AfterEcho", Serial, readOne(), concat(RtuReadRequest, RtuRead), AnswerFault::None, "",
                   0x1234},
        AnswerCase{"AfterNoise", Serial, readOne(), concat({0x00, 0xFF}, RtuRead), AnswerFault::None, "",
                   0x1234},
        AnswerCase{"Nothing", Serial, readOne(), {}, AnswerFault::Missing, "no answer", Untouched},
        AnswerCase{"Short",
                   Serial,
                   readOne(),
                   {0x01, 0x03, 0x02},
                   AnswerFault::Missing,
                   "answer too short: 3 of 7 bytes",
                   Untouched},
        AnswerCase{"CrcWrong",
                   Serial,
                   readOne(),
                   {0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x34},
                   AnswerFault::CrcWrong,
                   "CRC wrong",
                   Untouched},
        AnswerCase{"CrcBytesSwapped",
                   Serial,
                   readOne(),
                   {0x01, 0x03, 0x02, 0x12, 0x34, 0x33, 0xB5},
                   AnswerFault::CrcWrong,
                   "CRC wrong",
                   Untouched},
        AnswerCase{"AnotherInstrument", Serial, readOne(), withCrc({99, 0x03, 0x02, 0x12, 0x34}),
                   AnswerFault::ForeignAddress, "answer from address 99, expected 1", Untouched},
        AnswerCase{"AnotherFunction", Serial, readOne(), withCrc({0x01, 0x04, 0x02, 0x12, 0x34}),
                   AnswerFault::FunctionWrong, "function code 4 in the answer, expected 3", Untouched},
        AnswerCase{"ByteCountFour", Serial, readOne(), withCrc({0x01, 0x03, 0x04, 0x12, 0x34}),
                   AnswerFault::ByteCountWrong, "byte count 4, expected 2", Untouched},
        AnswerCase{"ByteCountZero", Serial, readOne(), withCrc({0x01, 0x03, 0x00, 0x12, 0x34}),
                   AnswerFault::ByteCountWrong, "byte count 0, expected 2", Untouched},
        // The last seven bytes of a longer answer are no frame: its own CRC
        // does not hold for them.
        AnswerCase{"TwoValuesForOne", Serial, readOne(), withCrc({0x01, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78}),
                   AnswerFault::CrcWrong, "CRC wrong", Untouched},
        AnswerCase{"Exception", Serial, readOne(), RtuException, AnswerFault::Exception,
                   "exception 02 (illegal data address)", Untouched},
        AnswerCase{"ExceptionAfterEcho", Serial, readOne(), concat(RtuReadRequest, RtuException),
                   AnswerFault::Exception, "exception 02 (illegal data address)", Untouched},
        AnswerCase{"ExceptionOfAnotherInstrument", Serial, readOne(), withCrc({7, 0x83, 0x02}),
                   AnswerFault::ForeignAddress, "answer from address 7, expected 1", Untouched},
        // The exception bit on what is otherwise a read answer.
        AnswerCase{"ExceptionBitWithoutException", Serial, readOne(), withCrc({0x01, 0x83, 0x02, 0x12, 0x34}),
                   AnswerFault::LengthWrong, "exception answer of 7 bytes, expected 5", Untouched},
        AnswerCase{"WriteEcho", Serial, writeOne(6, 5), withCrc({0x01, 0x06, 0x00, 0x20, 0x00, 0x05}),
                   AnswerFault::None, "", Untouched},
        AnswerCase{"WriteEchoOfAnotherValue", Serial, writeOne(6, 5),
                   withCrc({0x01, 0x06, 0x00, 0x20, 0x00, 0x06}), AnswerFault::EchoWrong,
                   "the write answer repeats address 32 value 6, expected address 32 value 5", Untouched},
        AnswerCase{"WriteEchoOfAnotherAddress", Serial, writeOne(71, -1),
                   withCrc({0x01, 0x47, 0x00, 0x21, 0xFF, 0xFF}), AnswerFault::EchoWrong,
                   "the write answer repeats address 33 value 65535, expected address 32 value 65535",
                   Untouched}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the frame arrives whole, so one byte more than its byte count allows (8 where 7 are
// expected) is refused by its length. Function 16, which the serial checker does not handle, is
// taken here. Its answer echoes start address and count, so a count of 2 for a one-register write
// is an echo fault.
INSTANTIATE_TEST_SUITE_P(
    RtuOverTcp, AnswerVerdictTest,
    testing::Values(AnswerCase{"Read", OverTcp, readOne(), RtuRead, AnswerFault::None, "", 0x1234},
                    AnswerCase{"CrcWrong",
                               OverTcp,
                               readOne(),
                               {0x01, 0x03, 0x02, 0x12, 0x34, 0x00, 0x00},
                               AnswerFault::CrcWrong,
                               "CRC wrong",
                               Untouched},
                    AnswerCase{"ByteCountOne", OverTcp, readOne(), withCrc({0x01, 0x03, 0x01, 0x12}),
                               AnswerFault::ByteCountWrong, "byte count 1, expected 2", Untouched},
                    AnswerCase{"LongerThanItsByteCount", OverTcp, readOne(),
                               withCrc({0x01, 0x03, 0x02, 0x12, 0x34, 0x56}), AnswerFault::LengthWrong,
                               "answer of 8 bytes, expected 7", Untouched},
                    AnswerCase{"MultipleWriteEcho", OverTcp, writeOne(16, 0),
                               withCrc({0x01, 0x10, 0x00, 0x20, 0x00, 0x01}), AnswerFault::None, "",
                               Untouched},
                    AnswerCase{"MultipleWriteEchoOfAnotherCount", OverTcp, writeOne(16, 0),
                               withCrc({0x01, 0x10, 0x00, 0x20, 0x00, 0x02}), AnswerFault::EchoWrong,
                               "the write answer repeats address 32 count 2, expected address 32 count 1",
                               Untouched}),
    [](const auto& info) { return std::string(info.param.name); });

// Each frame starts with the 7-byte header: transaction (two bytes), protocol identifier (must be
// 0), length (two bytes), then unit. The length counts the unit and everything after it. A
// one-register read answer has 5, an exception 3, and a single-write echo 6. A function 16 answer
// also needs 6 (unit, function, address, count), so 3 is refused. A length that disagrees with the
// bytes that follow, or with the byte count, is a length fault. A byte count other than 2 is
// refused on the count, even where the header agrees with it.
INSTANTIATE_TEST_SUITE_P(
    ModbusTcp, AnswerVerdictTest,
    testing::Values(
        AnswerCase{
            "Read", Mbap, readOne(1), {0, 1, 0, 0, 0, 5, 1, 3, 2, 0x12, 0x34}, AnswerFault::None, "", 0x1234},
        AnswerCase{"StaleTransaction",
                   Mbap,
                   readOne(13),
                   {0, 12, 0, 0, 0, 5, 1, 3, 2, 0x12, 0x34},
                   AnswerFault::StaleTransaction,
                   "stale transaction 12, expected 13",
                   Untouched},
        AnswerCase{"ForeignProtocol",
                   Mbap,
                   readOne(1),
                   {0, 1, 0, 1, 0, 5, 1, 3, 2, 0x12, 0x34},
                   AnswerFault::ForeignProtocol,
                   "protocol identifier 1, expected 0",
                   Untouched},
        AnswerCase{"AnotherUnit",
                   Mbap,
                   readOne(1),
                   {0, 1, 0, 0, 0, 5, 42, 3, 2, 0x12, 0x34},
                   AnswerFault::ForeignAddress,
                   "answer from unit 42, expected 1",
                   Untouched},
        AnswerCase{"AnotherFunction",
                   Mbap,
                   readOne(1),
                   {0, 1, 0, 0, 0, 5, 1, 1, 2, 0x12, 0x34},
                   AnswerFault::FunctionWrong,
                   "function code 1 in the answer, expected 3",
                   Untouched},
        AnswerCase{"Exception",
                   Mbap,
                   readOne(1),
                   {0, 1, 0, 0, 0, 3, 1, 0x83, 2},
                   AnswerFault::Exception,
                   "exception 02 (illegal data address)",
                   Untouched},
        AnswerCase{"GatewayException",
                   Mbap,
                   readOne(1),
                   {0, 1, 0, 0, 0, 3, 1, 0x83, 0x0B},
                   AnswerFault::Exception,
                   "exception 0B (gateway target device failed to respond)",
                   Untouched},
        AnswerCase{"ExceptionBitWithoutException",
                   Mbap,
                   readOne(1),
                   {0, 1, 0, 0, 0, 2, 1, 0x83},
                   AnswerFault::LengthWrong,
                   "exception answer with length 2 in the header, expected 3",
                   Untouched},
        AnswerCase{"ByteCountOne",
                   Mbap,
                   readOne(1),
                   {0, 1, 0, 0, 0, 4, 1, 3, 1, 0x12},
                   AnswerFault::ByteCountWrong,
                   "byte count 1, expected 2",
                   Untouched},
        AnswerCase{"ByteCountThree",
                   Mbap,
                   readOne(1),
                   {0, 1, 0, 0, 0, 6, 1, 3, 3, 0x12, 0x34, 0x56},
                   AnswerFault::ByteCountWrong,
                   "byte count 3, expected 2",
                   Untouched},
        AnswerCase{"ByteCountBeyondData",
                   Mbap,
                   readOne(1),
                   {0, 1, 0, 0, 0, 5, 1, 3, 4, 0x12, 0x34},
                   AnswerFault::ByteCountWrong,
                   "byte count 4, expected 2",
                   Untouched},
        AnswerCase{"LengthShorterThanTheFrame",
                   Mbap,
                   readOne(1),
                   {0, 1, 0, 0, 0, 4, 1, 3, 2, 0x12, 0x34},
                   AnswerFault::LengthWrong,
                   "length 4 in the header, 5 bytes follow",
                   Untouched},
        AnswerCase{"DataBeyondTheByteCount",
                   Mbap,
                   readOne(1),
                   {0, 1, 0, 0, 0, 6, 1, 3, 2, 0x12, 0x34, 0x56},
                   AnswerFault::LengthWrong,
                   "answer with length 6 in the header, expected 5",
                   Untouched},
        AnswerCase{"WriteEcho",
                   Mbap,
                   writeOne(6, 5, 1),
                   {0, 1, 0, 0, 0, 6, 1, 6, 0, 0x20, 0, 5},
                   AnswerFault::None,
                   "",
                   Untouched},
        AnswerCase{"WriteEchoOfAnotherValue",
                   Mbap,
                   writeOne(6, 5, 1),
                   {0, 1, 0, 0, 0, 6, 1, 6, 0, 0x20, 0, 9},
                   AnswerFault::EchoWrong,
                   "the write answer repeats address 32 value 9, expected address 32 value 5",
                   Untouched},
        AnswerCase{"ShortMultipleWriteAnswer",
                   Mbap,
                   writeOne(16, 0, 1),
                   {0, 1, 0, 0, 0, 3, 1, 16, 0},
                   AnswerFault::LengthWrong,
                   "answer with length 3 in the header, expected 6",
                   Untouched}),
    [](const auto& info) { return std::string(info.param.name); });

// For function 1 a data byte carries up to eight coils, so ten coils take two bytes. Each data
// byte lands in one element as it came (0xCD, then 0x01). The elements beyond the bytes stay
// Untouched, although the request counts ten.
TEST(AnswerVerdictTest, SerialCoilReadStoresOneElementPerDataByte) {
    ModbusRequest request = readOne();
    request.functionCode = 1;
    request.count = 10;
    std::array<std::int16_t, 10> values;
    values.fill(Untouched);
    EXPECT_TRUE(CheckSerialRtuAnswer(withCrc({0x01, 0x01, 0x02, 0xCD, 0x01}), request, values).accepted());
    EXPECT_EQ(values[0], 0xCD);
    EXPECT_EQ(values[1], 0x01);
    EXPECT_EQ(values[2], Untouched);
}

// Function 4 with two registers. Handed a span of one, the check stores the first value and still
// accepts the answer. Handed both elements, it stores the second too.
TEST(AnswerVerdictTest, StoresNoMoreThanTheCallersBufferHolds) {
    ModbusRequest request = readOne();
    request.functionCode = 4;
    request.count = 2;
    const Bytes answer = withCrc({0x01, 0x04, 0x04, 0x00, 0x01, 0x00, 0x02});
    std::array<std::int16_t, 2> values{Untouched, Untouched};
    EXPECT_TRUE(CheckSerialRtuAnswer(answer, request, std::span(values).first(1)).accepted());
    EXPECT_EQ(values, (std::array<std::int16_t, 2>{1, Untouched}));
    EXPECT_TRUE(CheckSerialRtuAnswer(answer, request, values).accepted());
    EXPECT_EQ(values[1], 2);
}

// Serial RTU refuses function 16, which BuildRtuRequest does not frame either, with a reason of
// its own. Modbus TCP gives function 4 a function fault even though the answer's function byte is
// 4; its request builder refuses 4 as well. In neither case is the value written.
TEST(AnswerVerdictTest, FunctionCodesAFramingDoesNotHandleAreRefused) {
    std::int16_t value = Untouched;
    ModbusRequest request = readOne();
    request.functionCode = 16;
    EXPECT_EQ(CheckSerialRtuAnswer(RtuRead, request, std::span(&value, 1)).reason,
              "function code 16 is not handled");
    request.functionCode = 4;
    EXPECT_EQ(CheckModbusTcpFrame(Bytes{0, 0, 0, 0, 0, 5, 1, 4, 2, 0x12, 0x34}, request, std::span(&value, 1))
                  .fault,
              AnswerFault::FunctionWrong);
    EXPECT_EQ(value, Untouched);
}

// ---- well-behaved answers: what the instrument gives is what is taken

TEST(WellBehavedAnswerTest, EveryFramingTakesItsOwnAnswersWithTheirValues) {
    // -1 checks that a register's sign survives each framing.
    const std::array<std::int16_t, 3> sent{0x1234, -1, 7};
    for (const ModbusFraming framing : {Serial, OverTcp, Mbap}) {
        for (const std::uint16_t functionCode : {1, 2, 3, 4, 5, 6, 16, 70, 71}) {
            SCOPED_TRACE(testing::Message()
                         << "framing " << static_cast<int>(framing) << " function " << functionCode);
            // writeOne serves every code here. Transaction 77 goes into the Modbus TCP header, and
            // 0x0F0F is the value echoed by 6 and 71. Count 3 applies to the reads and is the
            // count a multiple write echoes.
            ModbusRequest request = writeOne(functionCode, 0x0F0F, 77);
            request.count = 3;
            // BuildModbusAnswer gives what an instrument would send. An empty result means the
            // framing has no answer for that code, and then the check must refuse too.
            const Bytes answer = BuildModbusAnswer(framing, request, sent);
            std::array<std::int16_t, 3> values{Untouched, Untouched, Untouched};
            const AnswerVerdict verdict = framing == Serial ? CheckSerialRtuAnswer(answer, request, values)
                                          : framing == OverTcp
                                              ? CheckRtuFrame(answer, framing, request, values)
                                              : CheckModbusTcpFrame(answer, request, values);
            if (answer.empty()) {
                EXPECT_FALSE(verdict.accepted());
                continue;
            }
            EXPECT_TRUE(verdict.accepted()) << verdict.reason;
            // On the serial line, functions 1 and 2 answer with packed bit bytes. Three coils fit
            // in one data byte, which is stored as one element, as in the coil test. The TCP
            // framings give these codes three values, like the register reads.
            const bool serialBits = framing == Serial && functionCode <= 2;
            // Codes 5, 6, 16 and 71 are answered by an echo, which carries no values to store.
            const bool read = functionCode <= 4 || functionCode == 70;
            if (serialBits) {
                EXPECT_EQ(values[0], 0x34); // one data byte for three coils
            } else if (read) {
                EXPECT_EQ(values, sent);
            } else {
                EXPECT_EQ(values[0], Untouched);
            }
        }
    }
}

// ---- the stream reader of the TCP links

// Feeds the stream to a reader the way the link does: never more than the
// reader wants. Returns how many bytes it took.
std::size_t feed(ModbusAnswerReader& reader, const Bytes& stream, std::size_t piece) {
    // Each step takes no more than the reader still wants, so once an answer is whole the loop
    // stops at judged() and the next answer's bytes stay in the stream. With piece 2 and a reader
    // wanting 7, it gets 2, 2, 2 and then 1.
    std::size_t taken = 0;
    while (!reader.judged() && taken < stream.size()) {
        const std::size_t step = std::min({reader.wanted(), piece, stream.size() - taken});
        reader.take(std::span(stream).subspan(taken, step));
        taken += step;
    }
    return taken;
}

// The 0xEE bytes stand for the start of the following answer. taken equal to the answer's length
// shows the reader stopped at its end, whether it was fed one byte, two or all at once. The Modbus
// TCP answer carries transaction 7 to match readOne(7).
TEST(ModbusAnswerReaderTest, TakesExactlyOneAnswerWhateverThePieces) {
    const Bytes next{0xEE, 0xEE, 0xEE};
    const Bytes mbap{0, 7, 0, 0, 0, 5, 1, 3, 2, 0x12, 0x34};
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{100}}) {
        for (const ModbusFraming framing : {OverTcp, Mbap}) {
            SCOPED_TRACE(testing::Message() << "piece " << piece << " framing " << static_cast<int>(framing));
            const Bytes& answer = framing == Mbap ? mbap : RtuRead;
            std::int16_t value = Untouched;
            ModbusAnswerReader reader(framing, readOne(7), std::span(&value, 1));
            EXPECT_EQ(feed(reader, concat(answer, next), piece), answer.size());
            ASSERT_TRUE(reader.judged());
            EXPECT_TRUE(reader.verdict().accepted()) << reader.verdict().reason;
            EXPECT_EQ(value, 0x1234);
            EXPECT_EQ(reader.wanted(), 0u);
        }
    }
}

// Three 11-byte frames are fed in pieces of 3 and the reader takes all 33. It passes both stale
// frames without a verdict, stores 0x2222 from the current frame and keeps the stale frame's
// reason in staleNote.
TEST(ModbusAnswerReaderTest, PassesOverStaleAnswersToTheOneAskedFor) {
    // The answer to transaction 6 came twice; the reader waits for 7's.
    const Bytes stale{0, 6, 0, 0, 0, 5, 1, 3, 2, 0x11, 0x11};
    const Bytes current{0, 7, 0, 0, 0, 5, 1, 3, 2, 0x22, 0x22};
    std::int16_t value = Untouched;
    ModbusAnswerReader reader(Mbap, readOne(7), std::span(&value, 1));
    EXPECT_EQ(feed(reader, concat(concat(stale, stale), current), 3), 3 * stale.size());
    EXPECT_TRUE(reader.verdict().accepted());
    EXPECT_EQ(value, 0x2222);
    EXPECT_EQ(reader.staleNote(), "stale transaction 6, expected 7");
}

// The stale frame is passed over and the reader starts on the next frame, so it has no verdict and
// wants a header and unit again.
TEST(ModbusAnswerReaderTest, AStaleAnswerAloneLeavesTheReaderWaiting) {
    std::int16_t value = Untouched;
    ModbusAnswerReader reader(Mbap, readOne(7), std::span(&value, 1));
    feed(reader, {0, 6, 0, 0, 0, 5, 1, 3, 2, 0x11, 0x11}, 100);
    EXPECT_FALSE(reader.judged());
    EXPECT_EQ(reader.wanted(), 7u); // the next header and unit
    EXPECT_EQ(value, Untouched);
}

// A lying header or first bytes are refused before the rest is waited for.
TEST(ModbusAnswerReaderTest, RefusesAsSoonAsTheAnswerCannotFit) {
    // taken is how many bytes the reader had read when it refused, so the rest of a frame that
    // cannot fit is never waited for.
    struct Case {
        const char* name;
        ModbusFraming framing;
        Bytes stream;
        std::size_t taken;
        const char* reason;
    };
    // Modbus TCP is judged after its 7 header bytes: 0xEA60 is length 60000, length 1 cannot hold
    // a function code, and 0xABCD is protocol 43981. RTU over TCP is judged after 2 bytes on the
    // function code (0x41 is 65 in the random bytes), or after 3 bytes on a byte count of 255
    // where 2 was expected.
    const Case cases[] = {
        {"MbapLength60000", Mbap, {0, 7, 0, 0, 0xEA, 0x60, 1, 3, 2}, 7, "length 60000 in the header"},
        {"MbapLengthOne", Mbap, {0, 7, 0, 0, 0, 1, 1, 3, 2}, 7, "length 1 in the header"},
        {"MbapProtocol", Mbap, {0, 7, 0xAB, 0xCD, 0, 5, 1, 3, 2}, 7, "protocol identifier 43981, expected 0"},
        {"RtuByteCountTooLarge", OverTcp, {1, 3, 0xFF, 0, 0}, 3, "byte count 255, expected 2"},
        {"RtuAnotherFunction",
         OverTcp,
         {1, 0x10, 0, 0x10, 0, 1},
         2,
         "function code 16 in the answer, expected 3"},
        {"RandomBytes", OverTcp, {0x9C, 0x41, 0x07, 0x00}, 2, "function code 65 in the answer, expected 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int16_t value = Untouched;
        ModbusAnswerReader reader(c.framing, readOne(7), std::span(&value, 1));
        EXPECT_EQ(feed(reader, c.stream, 100), c.taken);
        ASSERT_TRUE(reader.judged());
        EXPECT_EQ(reader.verdict().reason, c.reason);
        EXPECT_EQ(value, Untouched);
    }
}

// The frame is address, 0x86 (function 6 with the exception bit), code 4 and two CRC bytes. Fed
// one byte at a time, the reader stops after these five and leaves the 0xEE. The verdict carries
// the exception code itself.
TEST(ModbusAnswerReaderTest, AnRtuExceptionAnswerIsFiveBytes) {
    std::int16_t value = Untouched;
    ModbusAnswerReader reader(OverTcp, writeOne(6, 5), std::span(&value, 1));
    const Bytes exception = withCrc({0x01, 0x86, 0x04});
    EXPECT_EQ(feed(reader, concat(exception, {0xEE}), 1), exception.size());
    EXPECT_EQ(reader.verdict().fault, AnswerFault::Exception);
    EXPECT_EQ(reader.verdict().exceptionCode, 4);
}

} // namespace
