// Frames of both links byte for byte, and the answer parsers on valid,
// short, corrupt and lying answers.
#include "ModbusFrames.h"
#include "ModbusCrc.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int16_t Untouched = 0x5A5A;
// What the TCP link can hold after an MBAP header.
constexpr std::size_t MaxBody = 994;

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ModbusCrcTest, MatchesKnownChecksums) {
    EXPECT_EQ(ModbusCrc(bytesOf("123456789")), 0x4B37);
    const Bytes request{0x01, 0x03, 0x00, 0x10, 0x00, 0x01};
    EXPECT_EQ(ModbusCrc(request), 0xCF85); // sent as 85 CF
    EXPECT_EQ(ModbusCrc(Bytes{}), 0xFFFF);
}

TEST(ModbusCrcTest, FoldsByteByByteLikeTheWholeFrame) {
    const Bytes frame{0x11, 0x47, 0x00, 0x30, 0x12, 0x34};
    std::uint16_t crc = ModbusCrcInitial;
    for (const std::uint8_t byte : frame)
        crc = ModbusCrcAdd(crc, byte);
    EXPECT_EQ(crc, ModbusCrc(frame));
}

// ---- serial RTU requests and answers

struct RtuRequestCase {
    const char* name;
    std::uint8_t slave;
    std::uint32_t function;
    std::uint16_t start;
    std::uint16_t count;
    std::int16_t value;
    Bytes frame; // empty: refused
};

class RtuRequestTest : public testing::TestWithParam<RtuRequestCase> {};

TEST_P(RtuRequestTest, BuildsTheFrameWithItsCrc) {
    const RtuRequestCase& c = GetParam();
    EXPECT_EQ(BuildRtuRequest(c.slave, c.function, c.start, c.count, c.value), c.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, RtuRequestTest,
    testing::Values(
        RtuRequestCase{"ReadHolding", 1, 3, 0x0010, 1, 0, {0x01, 0x03, 0x00, 0x10, 0x00, 0x01, 0x85, 0xCF}},
        RtuRequestCase{"ReadInput", 1, 4, 0x0010, 2, 0, {0x01, 0x04, 0x00, 0x10, 0x00, 0x02, 0x70, 0x0E}},
        // The value of a write goes high byte first; -1 is FF FF.
        RtuRequestCase{
            "WriteMinusOne", 1, 6, 0x0020, 1, -1, {0x01, 0x06, 0x00, 0x20, 0xFF, 0xFF, 0x89, 0xB0}},
        RtuRequestCase{
            "PrivateRead", 0x11, 70, 0x0030, 1, 0, {0x11, 0x46, 0x00, 0x30, 0x00, 0x01, 0x4B, 0x5A}},
        RtuRequestCase{
            "PrivateWrite", 0x11, 71, 0x0030, 1, 0x1234, {0x11, 0x47, 0x00, 0x30, 0x12, 0x34, 0xBA, 0x2D}},
        RtuRequestCase{"WriteMultipleRefused", 1, 16, 0x0020, 1, 5, {}},
        RtuRequestCase{"UnknownRefused", 1, 7, 0, 1, 0, {}},
        // Only the whole code counts: 259 is not 3.
        RtuRequestCase{"WideCodeRefused", 1, 259, 0, 1, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RtuExpectedLengthTest, FollowsTheFunctionCode) {
    EXPECT_EQ(RtuExpectedLength(1, 10), 7u); // two data bytes for ten coils
    EXPECT_EQ(RtuExpectedLength(2, 8), 6u);
    EXPECT_EQ(RtuExpectedLength(3, 1), 7u);
    EXPECT_EQ(RtuExpectedLength(4, 2), 9u);
    EXPECT_EQ(RtuExpectedLength(70, 1), 7u);
    for (const std::uint32_t write : {5u, 6u, 71u})
        EXPECT_EQ(RtuExpectedLength(write, 1), 8u) << write;
    EXPECT_EQ(RtuExpectedLength(16, 1), 0u);
}

struct RtuAnswerCase {
    const char* name;
    Bytes received;
    std::uint8_t error;
    std::int16_t value; // first element afterwards
};

class RtuAnswerTest : public testing::TestWithParam<RtuAnswerCase> {};

TEST_P(RtuAnswerTest, JudgesTheLastExpectedBytes) {
    const RtuAnswerCase& c = GetParam();
    std::array<std::int16_t, 2> values{Untouched, Untouched};
    EXPECT_EQ(ParseRtuAnswer(c.received, 3, 1, std::span(values).first(1)), c.error);
    EXPECT_EQ(values[0], c.value);
    EXPECT_EQ(values[1], Untouched);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RtuAnswerTest,
    testing::Values(
        RtuAnswerCase{"Valid", {0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33}, RtuAnswerValid, 0x1234},
        RtuAnswerCase{"NegativeValue", {0x01, 0x03, 0x02, 0xFF, 0xFE, 0x78, 0x34}, RtuAnswerValid, -2},
        RtuAnswerCase{
            "AfterEchoedRequest",
            {0x01, 0x03, 0x00, 0x10, 0x00, 0x01, 0x85, 0xCF, 0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33},
            RtuAnswerValid,
            0x1234},
        RtuAnswerCase{
            "AfterNoise", {0x00, 0xFF, 0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33}, RtuAnswerValid, 0x1234},
        RtuAnswerCase{"Exception", {0x01, 0x83, 0x02, 0xC0, 0xF1}, RtuAnswerTooShort, Untouched},
        RtuAnswerCase{"Nothing", {}, RtuAnswerTooShort, Untouched},
        RtuAnswerCase{
            "WrongCrc", {0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x34}, RtuAnswerCrcMismatch, Untouched},
        RtuAnswerCase{
            "CrcBytesSwapped", {0x01, 0x03, 0x02, 0x12, 0x34, 0x33, 0xB5}, RtuAnswerCrcMismatch, Untouched}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RtuAnswerParsingTest, CoilReadStoresOneElementPerDataByte) {
    const Bytes answer{0x01, 0x01, 0x02, 0xCD, 0x01, 0x2C, 0xAC};
    std::array<std::int16_t, 10> values;
    values.fill(Untouched);
    EXPECT_EQ(ParseRtuAnswer(answer, 1, 10, values), RtuAnswerValid);
    EXPECT_EQ(values[0], 0xCD);
    EXPECT_EQ(values[1], 0x01);
    EXPECT_EQ(values[2], Untouched);
}

TEST(RtuAnswerParsingTest, WriteAnswerIsNotComparedAndStoresNothing) {
    // The echo of a different write, with a valid CRC.
    const Bytes answer{0x01, 0x06, 0x00, 0x20, 0x00, 0x05, 0x48, 0x03};
    std::int16_t value = -1;
    EXPECT_EQ(ParseRtuAnswer(answer, 6, 1, std::span(&value, 1)), RtuAnswerValid);
    EXPECT_EQ(value, -1);
}

TEST(RtuAnswerParsingTest, StoresNoMoreThanTheCallersBufferHolds) {
    const Bytes answer{0x01, 0x04, 0x04, 0x00, 0x01, 0x00, 0x02, 0x2B, 0x85};
    std::array<std::int16_t, 2> values{Untouched, Untouched};
    EXPECT_EQ(ParseRtuAnswer(answer, 4, 2, std::span(values).first(1)), RtuAnswerValid);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], Untouched);
    EXPECT_EQ(ParseRtuAnswer(answer, 4, 2, values), RtuAnswerValid);
    EXPECT_EQ(values[1], 2);
}

TEST(RtuAnswerParsingTest, UnhandledFunctionIsTooShort) {
    const Bytes answer{0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33};
    EXPECT_EQ(ParseRtuAnswer(answer, 16, 1, {}), RtuAnswerTooShort);
}

// ---- Modbus TCP requests

TEST(ModbusTcpRequestTest, ReadCarriesTheMbapHeader) {
    const Bytes expected{0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x10, 0x00, 0x01};
    EXPECT_EQ(BuildModbusTcpRequest(1, 1, 3, 0x0010, 1, 0, {}), expected);
}

TEST(ModbusTcpRequestTest, SingleWriteCarriesTheValue) {
    const Bytes expected{0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0x07, 0x06, 0x00, 0x20, 0x00, 0x05};
    EXPECT_EQ(BuildModbusTcpRequest(0x1234, 7, 6, 0x0020, 1, 5, {}), expected);
    const Bytes privateWrite{0x00, 0x02, 0x00, 0x00, 0x00, 0x06, 0x01, 0x47, 0x00, 0x30, 0xFF, 0xFF};
    EXPECT_EQ(BuildModbusTcpRequest(2, 1, 71, 0x0030, 1, -1, {}), privateWrite);
}

TEST(ModbusTcpRequestTest, MultipleWriteCarriesCountByteCountAndValues) {
    const std::array<std::int16_t, 2> values{1, -1};
    const Bytes expected{0x00, 0x03, 0x00, 0x00, 0x00, 0x0B, 0x01, 0x10, 0x00,
                         0x20, 0x00, 0x02, 0x04, 0x00, 0x01, 0xFF, 0xFF};
    EXPECT_EQ(BuildModbusTcpRequest(3, 1, 16, 0x0020, 2, 0, values), expected);
}

TEST(ModbusTcpRequestTest, RefusesWhatItCannotFrame) {
    const std::array<std::int16_t, 1> one{5};
    EXPECT_TRUE(BuildModbusTcpRequest(1, 1, 4, 0, 1, 0, {}).empty());
    EXPECT_TRUE(BuildModbusTcpRequest(1, 1, 5, 0, 1, 0, {}).empty());
    // Function 16 without the values to send, or with more than its byte count can say.
    EXPECT_TRUE(BuildModbusTcpRequest(1, 1, 16, 0, 2, 0, one).empty());
    const std::vector<std::int16_t> many(128, 0);
    EXPECT_TRUE(BuildModbusTcpRequest(1, 1, 16, 0, 128, 0, many).empty());
    EXPECT_TRUE(BuildRtuOverTcpRequest(1, 16, 0, 128, 0, many).empty());
}

TEST(RtuOverTcpRequestTest, IsTheRtuFrame) {
    EXPECT_EQ(BuildRtuOverTcpRequest(1, 3, 0x0010, 1, 0, {}), BuildRtuRequest(1, 3, 0x0010, 1, 0));
    EXPECT_EQ(BuildRtuOverTcpRequest(1, 6, 0x0020, 1, -1, {}), BuildRtuRequest(1, 6, 0x0020, 1, -1));
    const std::array<std::int16_t, 2> values{1, -1};
    const Bytes multiple{0x01, 0x10, 0x00, 0x20, 0x00, 0x02, 0x04, 0x00, 0x01, 0xFF, 0xFF, 0xA1, 0xC7};
    EXPECT_EQ(BuildRtuOverTcpRequest(1, 16, 0x0020, 2, 0, values), multiple);
    EXPECT_TRUE(BuildRtuOverTcpRequest(1, 4, 0, 1, 0, {}).empty());
    EXPECT_TRUE(BuildRtuOverTcpRequest(1, 5, 0, 1, 0, {}).empty());
}

// ---- Modbus TCP answers

struct TcpAnswerCase {
    const char* name;
    std::uint16_t function;
    Bytes answer;
    bool valid;
    std::int16_t value;
};

class ModbusTcpAnswerTest : public testing::TestWithParam<TcpAnswerCase> {};

TEST_P(ModbusTcpAnswerTest, ParsesWithinTheBytesThatArrived) {
    const TcpAnswerCase& c = GetParam();
    std::array<std::int16_t, 2> values{Untouched, Untouched};
    EXPECT_EQ(ParseModbusTcpAnswer(c.answer, c.function, std::span(values).first(1), MaxBody), c.valid);
    EXPECT_EQ(values[0], c.value);
    EXPECT_EQ(values[1], Untouched);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ModbusTcpAnswerTest,
    testing::Values(
        TcpAnswerCase{"Read", 3, {0, 1, 0, 0, 0, 5, 1, 3, 2, 0x12, 0x34}, true, 0x1234},
        TcpAnswerCase{"Exception", 3, {0, 1, 0, 0, 0, 3, 1, 0x83, 2}, false, Untouched},
        TcpAnswerCase{"WriteException", 6, {0, 1, 0, 0, 0, 3, 1, 0x86, 2}, false, Untouched},
        TcpAnswerCase{"LengthTwo", 3, {0, 1, 0, 0, 0, 2, 1, 3}, false, Untouched},
        TcpAnswerCase{
            "LengthBeyondBuffer", 3, {0, 1, 0, 0, 0xEA, 0x60, 1, 3, 2, 0x12, 0x34}, false, Untouched},
        TcpAnswerCase{"BodyShorterThanAnnounced", 3, {0, 1, 0, 0, 0, 5, 1, 3, 2}, false, Untouched},
        TcpAnswerCase{"ByteCountBeyondData", 3, {0, 1, 0, 0, 0, 5, 1, 3, 4, 0x12, 0x34}, false, Untouched},
        TcpAnswerCase{"ByteCountOne", 3, {0, 1, 0, 0, 0, 4, 1, 3, 1, 0x12}, false, Untouched},
        TcpAnswerCase{"HeaderOnly", 3, {0, 1, 0, 0, 0}, false, Untouched},
        // More values than asked for: only the caller's buffer is filled.
        TcpAnswerCase{
            "MoreValuesThanAsked", 3, {0, 1, 0, 0, 0, 7, 1, 3, 4, 0x12, 0x34, 0x56, 0x78}, true, 0x1234},
        // An odd byte count takes a last value whose low byte lies past the
        // data; past the answer it reads as zero.
        TcpAnswerCase{"OddByteCount", 3, {0, 1, 0, 0, 0, 6, 1, 3, 3, 0x12, 0x34, 0x56}, true, 0x1234},
        // Transaction, protocol and unit identifiers are not checked, nor
        // the echo of a write.
        TcpAnswerCase{"ForeignIdentifiers", 3, {9, 9, 7, 7, 0, 5, 42, 3, 2, 0xFF, 0xFF}, true, -1},
        TcpAnswerCase{"WriteAnswer", 6, {0, 1, 0, 0, 0, 6, 1, 6, 0, 0x20, 0, 5}, true, Untouched},
        TcpAnswerCase{"MultipleWriteAnswer", 16, {0, 1, 0, 0, 0, 3, 1, 16, 0}, true, Untouched}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModbusTcpAnswerParsingTest, OddByteCountLastValueKeepsItsHighByte) {
    const Bytes answer{0, 1, 0, 0, 0, 6, 1, 3, 3, 0x12, 0x34, 0x56};
    std::array<std::int16_t, 2> values{Untouched, Untouched};
    EXPECT_TRUE(ParseModbusTcpAnswer(answer, 3, values, MaxBody));
    EXPECT_EQ(values[1], 0x5600);
}

TEST(ModbusTcpAnswerParsingTest, HeaderAnnouncesTheBodyLength) {
    const Bytes header{0, 1, 0, 0, 0x03, 0xE2};
    EXPECT_EQ(ModbusTcpBodyLength(header, MaxBody), std::optional<std::size_t>(994));
    const Bytes tooLong{0, 1, 0, 0, 0x03, 0xE3};
    EXPECT_EQ(ModbusTcpBodyLength(tooLong, MaxBody), std::nullopt);
    EXPECT_EQ(ModbusTcpBodyLength(std::span(header).first(5), MaxBody), std::nullopt);
}

// ---- RTU answers over TCP

struct RtuOverTcpAnswerCase {
    const char* name;
    std::uint16_t function;
    Bytes answer;
    bool valid;
    std::int16_t value;
};

class RtuOverTcpAnswerTest : public testing::TestWithParam<RtuOverTcpAnswerCase> {};

TEST_P(RtuOverTcpAnswerTest, ParsesWithinTheBytesThatArrived) {
    const RtuOverTcpAnswerCase& c = GetParam();
    std::array<std::int16_t, 2> values{Untouched, Untouched};
    EXPECT_EQ(ParseRtuOverTcpAnswer(c.answer, c.function, std::span(values).first(1)), c.valid);
    EXPECT_EQ(values[0], c.value);
    EXPECT_EQ(values[1], Untouched);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RtuOverTcpAnswerTest,
    testing::Values(
        RtuOverTcpAnswerCase{"Read", 3, {0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33}, true, 0x1234},
        // The CRC of an answer over TCP is not checked.
        RtuOverTcpAnswerCase{"WrongCrcAccepted", 3, {0x01, 0x03, 0x02, 0x12, 0x34, 0x00, 0x00}, true, 0x1234},
        RtuOverTcpAnswerCase{"Exception", 3, {0x01, 0x83, 0x02, 0xC0, 0xF1}, false, Untouched},
        RtuOverTcpAnswerCase{"ByteCountOne", 3, {0x01, 0x03, 0x01, 0x12, 0x00, 0x00}, false, Untouched},
        RtuOverTcpAnswerCase{
            "ByteCountBeyondData", 3, {0x01, 0x03, 0x04, 0x12, 0x34, 0xB5, 0x33}, false, Untouched},
        RtuOverTcpAnswerCase{"MissingCrc", 3, {0x01, 0x03, 0x02, 0x12, 0x34}, false, Untouched},
        RtuOverTcpAnswerCase{
            "MoreValuesThanAsked", 3, {0x01, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78, 0, 0}, true, 0x1234},
        RtuOverTcpAnswerCase{"Write", 6, {0x01, 0x06, 0x00, 0x20, 0x00, 0x05, 0x48, 0x03}, true, Untouched},
        RtuOverTcpAnswerCase{"ShortWrite", 6, {0x01, 0x06, 0x00, 0x20, 0x00, 0x05, 0x48}, false, Untouched},
        RtuOverTcpAnswerCase{"WriteException", 71, {0x01, 0xC7, 0x02, 0, 0, 0, 0, 0}, false, Untouched}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RtuOverTcpAnswerParsingTest, ReceivesInTwoParts) {
    EXPECT_EQ(RtuOverTcpFirstPartLength(3), 3u);
    EXPECT_EQ(RtuOverTcpFirstPartLength(16), 8u);
    const Bytes header{0x01, 0x03, 0x04};
    EXPECT_EQ(RtuOverTcpRestLength(header, 3), std::optional<std::size_t>(6));
    EXPECT_EQ(RtuOverTcpRestLength(std::span(header).first(2), 3), std::nullopt);
}

} // namespace
