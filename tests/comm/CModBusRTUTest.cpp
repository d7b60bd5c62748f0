// The serial link against a scripted instrument on a pseudo-terminal: frames
// on the wire, echoing adapters, noise, exception answers, CRC errors,
// silence and the retries.
#include "CModBusRTU.h"
#include "ModbusTestFrames.h"
#include "ScriptedSerialPeer.h"

#include <gtest/gtest.h>

#include <termios.h>

namespace {

using ModbusTestFrames::concat;
using ModbusTestFrames::withCrc;
using namespace std::chrono_literals;
using Reply = ScriptedSerialPeer::Reply;
using Clock = std::chrono::steady_clock;

// A sentinel that shows a failed transaction left the output value unchanged.
constexpr std::int16_t Untouched = 0x5A5A;
// An index into the link's baud-rate table, not a rate itself.
constexpr int Baud9600 = 3;
constexpr std::uint32_t ExtraTimeoutMs = 20; // keeps silent attempts short

// The exact frame readRegister must put on the wire, and the answer the tests expect to yield
// 0x1234.
const Bytes ReadRequest{0x01, 0x03, 0x00, 0x10, 0x00, 0x01, 0x85, 0xCF};
const Bytes ReadAnswer{0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33};

class CModBusRTUTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.valid());
        // The stop and parity codes 0 and 2 are one stop bit and no parity, per the line cases
        // further down. Open returns 0 on success.
        ASSERT_EQ(link.Open(peer.path(), Baud9600, ExtraTimeoutMs, 0, 2, 3), 0);
    }
    void TearDown() override { link.Close(); }

    // Transact returns 0 on success and 1 on failure, filling `value` only on success.
    int readRegister(std::int16_t& value) { return link.Transact(1, 3, 0x0010, 1, &value); }

    ScriptedSerialPeer peer;
    CModBusRTU link;
};

struct AcceptedAnswer {
    const char* name;
    Reply reply;
};

class CModBusRTUAcceptsTest : public CModBusRTUTest, public testing::WithParamInterface<AcceptedAnswer> {};

// Every accepted reply needs just one request, leaves ReceiveError at 0, and produces the value on
// the first attempt.
TEST_P(CModBusRTUAcceptsTest, FirstAttemptYieldsTheValue) {
    peer.start({GetParam().reply});
    std::int16_t value = Untouched;
    EXPECT_EQ(readRegister(value), 0);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(link.ReceiveError(), 0);
    EXPECT_EQ(peer.requests(), std::vector<Bytes>{ReadRequest});
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CModBusRTUAcceptsTest,
    testing::Values(AcceptedAnswer{"Plain", {{ReadAnswer}}},
                    // A two-wire adapter hands the request back before the answer.
                    AcceptedAnswer{"EchoThenAnswer", {{concat(ReadRequest, ReadAnswer)}}},
                    AcceptedAnswer{"EchoThenAnswerLater", {{ReadRequest, ReadAnswer}, 10ms}},
                    AcceptedAnswer{"NoiseThenAnswer", {{concat({0x00, 0xFF, 0x55}, ReadAnswer)}}},
                    AcceptedAnswer{"AnswerInPieces", {{{0x01, 0x03}, {0x02, 0x12, 0x34, 0xB5, 0x33}}, 5ms}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectedAnswer {
    const char* name;
    Bytes reply; // sent to every attempt; empty: silence
    std::uint8_t receiveError;
    const char* failure;
};

class CModBusRTURejectsTest : public CModBusRTUTest, public testing::WithParamInterface<RejectedAnswer> {};

TEST_P(CModBusRTURejectsTest, TriesThreeTimesThenFails) {
    const Bytes& reply = GetParam().reply;
    // An empty byte list becomes Reply{}, a step in which the peer stays silent.
    const Reply step = reply.empty() ? Reply{} : Reply{{reply}};
    peer.start({step, step, step});
    std::int16_t value = Untouched;
    EXPECT_EQ(readRegister(value), 1);
    EXPECT_EQ(value, Untouched);
    EXPECT_EQ(link.ReceiveError(), GetParam().receiveError);
    EXPECT_EQ(link.LastFailure(), GetParam().failure);
    // Exactly three identical requests, so every failed attempt, of whatever kind, is retried the
    // same way.
    EXPECT_EQ(peer.requests(), std::vector<Bytes>(3, ReadRequest));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CModBusRTURejectsTest,
    testing::Values(
        RejectedAnswer{"Exception", {0x01, 0x83, 0x02, 0xC0, 0xF1}, 1, "exception 02 (illegal data address)"},
        RejectedAnswer{"WrongCrc", {0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x34}, 2, "CRC wrong"},
        RejectedAnswer{"Silence", {}, 1, "no answer"},
        // Another instrument on the bus, or another request's answer.
        RejectedAnswer{"AnotherAddress", withCrc({0x63, 0x03, 0x02, 0x12, 0x34}), 3,
                       "answer from address 99, expected 1"},
        RejectedAnswer{"AnotherFunction", withCrc({0x01, 0x04, 0x02, 0x12, 0x34}), 3,
                       "function code 4 in the answer, expected 3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CModBusRTUTest, LaterAttemptMaySucceed) {
    // Silence, then an exception, then a good answer. Neither kind of failure ends the transaction
    // before the third attempt.
    peer.start({Reply{}, Reply{{{0x01, 0x83, 0x02, 0xC0, 0xF1}}}, Reply{{ReadAnswer}}});
    std::int16_t value = Untouched;
    EXPECT_EQ(readRegister(value), 0);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(peer.requests().size(), 3u);
}

TEST_F(CModBusRTUTest, WriteSendsTheValueHighByteFirst) {
    const Bytes request{0x01, 0x06, 0x00, 0x20, 0xFF, 0xFF, 0x89, 0xB0};
    peer.start({Reply{{request}}}); // a write is answered with its own echo
    std::int16_t value = -1;
    EXPECT_EQ(link.Transact(1, 6, 0x0020, 1, &value), 0);
    // After the echoed answer, the value still holds what was written.
    EXPECT_EQ(value, -1);
    EXPECT_EQ(peer.requests(), std::vector<Bytes>{request});
}

TEST_F(CModBusRTUTest, UnsupportedFunctionFailsAtOnceWithoutSending) {
    peer.start({});
    std::int16_t value = 5;
    const auto start = Clock::now();
    EXPECT_EQ(link.Transact(1, 16, 0x0020, 1, &value), 1);
    // Returning within 50 ms shows that no answer timeout was waited for.
    EXPECT_LT(Clock::now() - start, 50ms);
    // The extra wait gives the peer time to receive any late bytes, so an empty request list
    // really means nothing was sent.
    std::this_thread::sleep_for(60ms);
    EXPECT_TRUE(peer.requests().empty());
}

TEST_F(CModBusRTUTest, ClosesOnce) {
    EXPECT_EQ(link.Close(), 0);
    EXPECT_FALSE(link.IsOpen());
    // A second Close returns 1, because there is no open port left to close.
    EXPECT_EQ(link.Close(), 1);
    std::int16_t value = Untouched;
    EXPECT_EQ(readRegister(value), 1); // nothing to talk through
}

TEST(CModBusRTUOpenTest, ReportsWhyThePortDidNotOpen) {
    CModBusRTU link;
    // -1 for a path that does not open, -2 for a file that is not a terminal, -3 for the rejected
    // last setting.
    EXPECT_EQ(link.Open("/dev/no-such-port-here", Baud9600, 0, 0, 2, 3), -1);
    EXPECT_EQ(link.Open("/dev/null", Baud9600, 0, 0, 2, 3), -2); // not a terminal
    ScriptedSerialPeer peer;
    ASSERT_TRUE(peer.valid());
    EXPECT_EQ(link.Open(peer.path(), Baud9600, 0, 0, 2, 5), -3); // ten data bits
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.Close(), 1);
}

TEST(CModBusRTUOpenTest, BaudRateIndexOutsideTheTableGives9600) {
    ScriptedSerialPeer peer;
    ASSERT_TRUE(peer.valid());
    // Indexes outside the table, both 9 and -1, fall back to 9600 rather than failing.
    for (const auto& [index, rate] :
         std::vector<std::pair<int, int>>{{0, 1200}, {7, 115200}, {9, 9600}, {-1, 9600}}) {
        CModBusRTU link;
        ASSERT_EQ(link.Open(peer.path(), index, 0, 0, 2, 3), 0) << index;
        EXPECT_EQ(link.BaudRate(), rate) << index;
        link.Close();
    }
    // Index 8 is checked through the table function alone, without opening a port.
    EXPECT_EQ(RtuBaudRateFromIndex(8), 256000);
}

struct LineCase {
    int stopBitsCode;
    int parityCode;
    tcflag_t parityKind; // PARODD | CMSPAR as set
    bool parityChecked;
    bool twoStopBits;
};

// A pseudo-terminal keeps eight data bits and no parity bit whatever is asked
// (its master reports PARENB and CSIZE forced), but it keeps the parity kind,
// the parity check and the stop bits, which show how the codes were read.
TEST(CModBusRTUOpenTest, SetsTheLineFromTheSettingsCodes) {
    const LineCase cases[] = {
        {0, 2, 0, false, false},              // none: no parity check
        {1, 0, 0, true, true},                // even, checked
        {0, 1, PARODD, true, false},          // odd
        {0, 3, PARODD | CMSPAR, true, false}, // mark
        {0, 4, CMSPAR, true, false},          // space
        {5, 9, CMSPAR, true, true},           // other codes: space, two stop bits
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "stop " << c.stopBitsCode << " parity " << c.parityCode);
        ScriptedSerialPeer peer;
        ASSERT_TRUE(peer.valid());
        CModBusRTU link;
        // Stop code 0 gives one stop bit. Codes 1 and 5 give two.
        ASSERT_EQ(link.Open(peer.path(), Baud9600, 0, c.stopBitsCode, c.parityCode, 3), 0);
        termios attributes{};
        // The attributes are read from the peer's handle, which reports what the link set on the
        // pseudo-terminal.
        ASSERT_EQ(tcgetattr(peer.peerHandle(), &attributes), 0);
        EXPECT_EQ(attributes.c_cflag & (PARODD | CMSPAR), c.parityKind);
        EXPECT_EQ((attributes.c_iflag & INPCK) != 0, c.parityChecked);
        EXPECT_EQ((attributes.c_cflag & CSTOPB) != 0, c.twoStopBits);
        link.Close();
    }
}

TEST(RtuTimeoutsTest, FollowTheBaudRateAndTheConfiguredTimeout) {
    const RtuTimeouts slow = RtuTimeoutsForBaudRate(1200, 100);
    EXPECT_EQ(slow.intervalBetweenBytes, 640ms);
    // At 1200 baud with a 100 ms timeout, 15 bytes give 32 × 15 + 48 + 100 = 628 ms.
    EXPECT_EQ(slow.total(15), 32ms * 15 + 48ms + 100ms);
    EXPECT_EQ(slow.waitBeforeRtsDrops, 8ms);
    const RtuTimeouts usual = RtuTimeoutsForBaudRate(9600, 100);
    EXPECT_EQ(usual.intervalBetweenBytes, 80ms);
    // At 9600 baud, 15 bytes with the same 100 ms timeout give 166 ms in total.
    EXPECT_EQ(usual.total(15), 166ms);
    const RtuTimeouts fast = RtuTimeoutsForBaudRate(115200, 3000);
    EXPECT_EQ(fast.intervalBetweenBytes, 1ms);
    // At 115200 baud, 15 bytes with a 3000 ms timeout give 2 × 15 + 2 + 3000 = 3032 ms.
    EXPECT_EQ(fast.total(15), 2ms * 15 + 2ms + 3000ms);
    EXPECT_EQ(fast.waitBeforeRtsDrops, 1ms);
}

} // namespace
