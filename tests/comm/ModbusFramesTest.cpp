// Requests of both links byte for byte. The judging of answers is in
// ModbusAnswerTest.cpp.
#include "ModbusFrames.h"
#include "ModbusCrc.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Views the characters of text as bytes without copying; the span is only valid while the text is.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ModbusCrcTest, MatchesKnownChecksums) {
    // The nine digits are the usual check input for this CRC. The empty input returns the starting
    // value 0xFFFF unchanged.
    EXPECT_EQ(ModbusCrc(bytesOf("123456789")), 0x4B37);
    const Bytes request{0x01, 0x03, 0x00, 0x10, 0x00, 0x01};
    EXPECT_EQ(ModbusCrc(request), 0xCF85); // sent as 85 CF
    EXPECT_EQ(ModbusCrc(Bytes{}), 0xFFFF);
}

// Starting from ModbusCrcInitial and adding one byte at a time must give the CRC of the whole
// frame, so the CRC can be kept up as bytes arrive.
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
    // Wider than a byte so that a code above 255 can be tried; WideCodeRefused passes 259.
    std::uint32_t function;
    std::uint16_t start;
    std::uint16_t count;
    std::int16_t value;
    Bytes frame; // empty: refused
};

class RtuRequestTest : public testing::TestWithParam<RtuRequestCase> {};

TEST_P(RtuRequestTest, BuildsTheFrameWithItsCrc) {
    const RtuRequestCase& c = GetParam();
    // An empty expected frame means BuildRtuRequest must refuse the request.
    EXPECT_EQ(BuildRtuRequest(c.slave, c.function, c.start, c.count, c.value), c.frame);
}

// Start and count, or the write value, go high byte first and the CRC low byte first, so the read
// at 0x0010 ends 85 CF for CRC 0xCF85. Function 16 is refused on serial RTU, while RTU over TCP
// frames it.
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

// A read answer is address, function, byte count, data and two CRC bytes, so 5 plus the data. Ten
// coils take 2 bytes (7) and eight coils 1 (6); one register takes 2 (7) and two registers 4 (9).
// Writes echo address, function, start, value and CRC, 8 bytes. Function 16 gives 0, as the serial
// requests do not frame it.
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

// ---- Modbus TCP requests

TEST(ModbusTcpRequestTest, ReadCarriesTheMbapHeader) {
    // Transaction 1, protocol 0, length 6 (the unit byte and five PDU bytes), unit 1, then the PDU
    // as in RTU without a CRC.
    const Bytes expected{0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x10, 0x00, 0x01};
    EXPECT_EQ(BuildModbusTcpRequest(1, 1, 3, 0x0010, 1, 0, {}), expected);
}

TEST(ModbusTcpRequestTest, SingleWriteCarriesTheValue) {
    // The transaction goes high byte first (0x1234 as 12 34). Function 71 carries its value like
    // function 6, with -1 as FF FF.
    const Bytes expected{0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0x07, 0x06, 0x00, 0x20, 0x00, 0x05};
    EXPECT_EQ(BuildModbusTcpRequest(0x1234, 7, 6, 0x0020, 1, 5, {}), expected);
    const Bytes privateWrite{0x00, 0x02, 0x00, 0x00, 0x00, 0x06, 0x01, 0x47, 0x00, 0x30, 0xFF, 0xFF};
    EXPECT_EQ(BuildModbusTcpRequest(2, 1, 71, 0x0030, 1, -1, {}), privateWrite);
}

TEST(ModbusTcpRequestTest, MultipleWriteCarriesCountByteCountAndValues) {
    const std::array<std::int16_t, 2> values{1, -1};
    // Length 0x0B is 11: unit, function, start (2), count (2), byte count (1) and four data bytes.
    const Bytes expected{0x00, 0x03, 0x00, 0x00, 0x00, 0x0B, 0x01, 0x10, 0x00,
                         0x20, 0x00, 0x02, 0x04, 0x00, 0x01, 0xFF, 0xFF};
    EXPECT_EQ(BuildModbusTcpRequest(3, 1, 16, 0x0020, 2, 0, values), expected);
}

TEST(ModbusTcpRequestTest, RefusesWhatItCannotFrame) {
    const std::array<std::int16_t, 1> one{5};
    // Functions 4 and 5 are refused by both TCP builders.
    EXPECT_TRUE(BuildModbusTcpRequest(1, 1, 4, 0, 1, 0, {}).empty());
    EXPECT_TRUE(BuildModbusTcpRequest(1, 1, 5, 0, 1, 0, {}).empty());
    // Function 16 without the values to send, or with more than its byte count can say.
    EXPECT_TRUE(BuildModbusTcpRequest(1, 1, 16, 0, 2, 0, one).empty());
    const std::vector<std::int16_t> many(128, 0);
    // 128 registers would need a byte count of 256, which one byte cannot carry.
    EXPECT_TRUE(BuildModbusTcpRequest(1, 1, 16, 0, 128, 0, many).empty());
    EXPECT_TRUE(BuildRtuOverTcpRequest(1, 16, 0, 128, 0, many).empty());
}

// RTU over TCP sends the serial frame unchanged. It adds function 16 with its values, which the
// serial builder refuses.
TEST(RtuOverTcpRequestTest, IsTheRtuFrame) {
    EXPECT_EQ(BuildRtuOverTcpRequest(1, 3, 0x0010, 1, 0, {}), BuildRtuRequest(1, 3, 0x0010, 1, 0));
    EXPECT_EQ(BuildRtuOverTcpRequest(1, 6, 0x0020, 1, -1, {}), BuildRtuRequest(1, 6, 0x0020, 1, -1));
    const std::array<std::int16_t, 2> values{1, -1};
    const Bytes multiple{0x01, 0x10, 0x00, 0x20, 0x00, 0x02, 0x04, 0x00, 0x01, 0xFF, 0xFF, 0xA1, 0xC7};
    EXPECT_EQ(BuildRtuOverTcpRequest(1, 16, 0x0020, 2, 0, values), multiple);
    EXPECT_TRUE(BuildRtuOverTcpRequest(1, 4, 0, 1, 0, {}).empty());
    EXPECT_TRUE(BuildRtuOverTcpRequest(1, 5, 0, 1, 0, {}).empty());
}

} // namespace
