// The network link against a scripted loopback peer: both framings, split
// answers, exception answers, silence and the connection made again, lying
// lengths, endless senders, and the connection failures. Answers spoiled on
// purpose are in HostileAnswersTest.cpp.
#include "CModBusTCP.h"
#include "HostileModbusPeer.h"
#include "ScriptedTcpPeer.h"
#include "UiHooks.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using Reply = ScriptedTcpPeer::Reply;
using Clock = std::chrono::steady_clock;
using Pieces = std::vector<Bytes>;

// Put into every value before a read, so a test that still finds this pattern after the call knows
// the link stored nothing, after a failure or a write answer alike.
constexpr std::int16_t Untouched = 0x5A5A;
// Time-outs go to Connect as text, in milliseconds, as ConnectsAndClosesOnce shows with "250"
// becoming Timeout() 250; the short one keeps tests quick whose three attempts all wait it out.
const std::string ShortTimeout = "100";
const std::string LongTimeout = "1000";

// The bytes the link must send for Exchange::read in Modbus TCP framing, compared with what the
// peer recorded; the answer below carries the value 0x1234 the tests expect.
const Bytes TcpReadRequest{0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x10, 0x00, 0x01};
const Bytes TcpReadAnswer{0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x01, 0x03, 0x02, 0x12, 0x34};
// The same request and answer in RTU framing, each closing with the CRC the link must produce and
// check.
const Bytes RtuReadRequest{0x01, 0x03, 0x00, 0x10, 0x00, 0x01, 0x85, 0xCF};
const Bytes RtuReadAnswer{0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33};

// One frame sent by the peer as a single piece; only the pieces of the Reply are given.
Reply answer(Bytes bytes) {
    return Reply{{std::move(bytes)}};
}

// Connects a link to a peer with the script and reads register 0x0010 of
// unit 1 through it.
struct Exchange {
    // One framing constant picks both the link's framing and the peer's, and any framing other
    // than ModbusTcp gets an RTU peer; the connection checks are EXPECTs, so a failed connect
    // shows up again as failing reads.
    Exchange(int framing, std::vector<Reply> script, const std::string& timeout = LongTimeout)
        : peer(framing == CModBusTCP::ModbusTcp ? ScriptedTcpPeer::Framing::ModbusTcp
                                                : ScriptedTcpPeer::Framing::Rtu,
               std::move(script)) {
        EXPECT_TRUE(peer.valid());
        EXPECT_EQ(link.Connect("127.0.0.1", peer.port(), timeout), 0);
    }
    // CloseSocket's result is ignored because a time-out may already have closed the connection,
    // in which case it returns -1 (see SilenceEndsEachAttemptAfterTheTimeout).
    ~Exchange() { link.CloseSocket(); }

    // CModBusTCP::Transact takes framing, value buffer, address, function, unit, count and a last
    // value that single writes send; here it is a one-register read with function 3 from unit 1,
    // returning 0 on success and -1 on failure.
    int read(int framing, std::int16_t& value) { return link.Transact(framing, &value, 0x0010, 3, 1, 1, 0); }

    // Declared before link, so the peer is listening when the constructor connects, and it is
    // destroyed only after the link.
    ScriptedTcpPeer peer;
    CModBusTCP link;
};

// Restores the default message hook after capturing what the link shows.
struct CapturedMessages {
    CapturedMessages() {
        // The hook captures this, so the destructor must reset it before the object goes away, or
        // later messages would reach a dead object.
        SetMessageHook([this](const QString& message) { messages << message; });
    }
    ~CapturedMessages() { SetMessageHook(nullptr); }
    QStringList messages;
};

// Counts the calls the link makes to the pump hook while it waits, and restores the default hook
// when it goes out of scope.
struct PumpCounter {
    PumpCounter() {
        SetPumpHook([this] { ++calls; });
    }
    ~PumpCounter() { SetPumpHook(nullptr); }
    int calls = 0;
};

TEST(CModBusTCPTest, ModbusTcpReadSendsTheMbapRequest) {
    Exchange exchange(CModBusTCP::ModbusTcp, {answer(TcpReadAnswer)});
    std::int16_t value = Untouched;
    EXPECT_EQ(exchange.read(CModBusTCP::ModbusTcp, value), 0);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(exchange.peer.requests(), std::vector<Bytes>{TcpReadRequest});
}

// The second answer carries transaction identifier 2 to match the second request; the counter is 0
// before any request and 2 after two, so the first request uses 1.
TEST(CModBusTCPTest, TransactionIdentifierCountsEveryRequest) {
    Bytes second = TcpReadAnswer;
    second[1] = 2;
    Exchange exchange(CModBusTCP::ModbusTcp, {answer(TcpReadAnswer), answer(second)});
    std::int16_t value = Untouched;
    EXPECT_EQ(exchange.link.TransactionCounter(), 0);
    EXPECT_EQ(exchange.read(CModBusTCP::ModbusTcp, value), 0);
    EXPECT_EQ(exchange.read(CModBusTCP::ModbusTcp, value), 0);
    ASSERT_EQ(exchange.peer.requests().size(), 2u);
    EXPECT_EQ(exchange.peer.requests()[1][1], 2);
    EXPECT_EQ(exchange.link.TransactionCounter(), 2);
}

TEST(CModBusTCPTest, ModbusTcpWritesOneOrSeveralValues) {
    const Bytes single{0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x06, 0x00, 0x20, 0x00, 0x05};
    // Function 16 sends both values from the buffer, -1 going out as 0xFFFF, with a byte count of
    // four.
    const Bytes multiple{0x00, 0x02, 0x00, 0x00, 0x00, 0x0B, 0x01, 0x10, 0x00,
                         0x20, 0x00, 0x02, 0x04, 0x00, 0x01, 0xFF, 0xFF};
    // The single write is answered with the request itself as its echo; the multiple write's
    // answer repeats its header fields.
    Exchange exchange(CModBusTCP::ModbusTcp, {answer(single), answer({0x00, 0x02, 0x00, 0x00, 0x00, 0x06,
                                                                      0x01, 0x10, 0x00, 0x20, 0x00, 0x02})});
    std::int16_t values[2] = {1, -1};
    // The single write sends its last argument, 5, and not values[0]; the multiple write takes its
    // two values from the buffer.
    EXPECT_EQ(exchange.link.Transact(CModBusTCP::ModbusTcp, values, 0x0020, 6, 1, 1, 5), 0);
    EXPECT_EQ(exchange.link.Transact(CModBusTCP::ModbusTcp, values, 0x0020, 16, 1, 2, 0), 0);
    EXPECT_EQ(exchange.peer.requests(), (std::vector<Bytes>{single, multiple}));
    EXPECT_EQ(values[0], 1); // a write answer stores nothing
}

TEST(CModBusTCPTest, RtuOverTcpSendsTheRtuFrame) {
    Exchange exchange(CModBusTCP::RtuOverTcp, {answer(RtuReadAnswer)});
    std::int16_t value = Untouched;
    EXPECT_EQ(exchange.read(CModBusTCP::RtuOverTcp, value), 0);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(exchange.peer.requests(), std::vector<Bytes>{RtuReadRequest});
    // RTU framing has no transaction identifier, so the counter stays 0.
    EXPECT_EQ(exchange.link.TransactionCounter(), 0);
}

TEST(CModBusTCPTest, RtuOverTcpRefusesAnAnswerWithAWrongCrc) {
    Bytes wrongCrc = RtuReadAnswer;
    // Spoils one CRC byte; the peer gets three copies because the link makes three attempts, as
    // the three recorded requests confirm.
    wrongCrc[5] ^= 0xFF;
    Exchange exchange(CModBusTCP::RtuOverTcp, {answer(wrongCrc), answer(wrongCrc), answer(wrongCrc)});
    std::int16_t value = Untouched;
    EXPECT_EQ(exchange.read(CModBusTCP::RtuOverTcp, value), -1);
    EXPECT_EQ(value, Untouched);
    EXPECT_EQ(exchange.link.LastFailure(), "CRC wrong");
    EXPECT_EQ(exchange.peer.requestsOnceThere(3).size(), 3u);
}

TEST(CModBusTCPTest, RtuOverTcpWriteWaitsForTheEightByteAnswer) {
    // The request doubles as the answer, because a single-register write is answered with its own
    // echo; the last argument, -1, supplies the written value, so the buffer stays untouched.
    const Bytes request{0x01, 0x06, 0x00, 0x20, 0xFF, 0xFF, 0x89, 0xB0};
    Exchange exchange(CModBusTCP::RtuOverTcp, {answer(request)});
    std::int16_t value = Untouched;
    EXPECT_EQ(exchange.link.Transact(CModBusTCP::RtuOverTcp, &value, 0x0020, 6, 1, 1, -1), 0);
    EXPECT_EQ(exchange.peer.requests(), std::vector<Bytes>{request});
    EXPECT_EQ(value, Untouched);
}

TEST(CModBusTCPTest, AnswersSplitIntoSegmentsAreJoined) {
    for (const int framing : {CModBusTCP::ModbusTcp, CModBusTCP::RtuOverTcp}) {
        SCOPED_TRACE(framing);
        const Bytes& whole = framing == CModBusTCP::ModbusTcp ? TcpReadAnswer : RtuReadAnswer;
        std::vector<Bytes> pieces;
        // One byte per piece, with 5 ms in the reply, so the link must join 11 segments for Modbus
        // TCP and 7 for RTU into one answer.
        for (const std::uint8_t byte : whole)
            pieces.push_back({byte});
        // Created before the Exchange so it counts every call made during the read.
        PumpCounter pump;
        Exchange exchange(framing, {Reply{pieces, 5ms}});
        std::int16_t value = Untouched;
        EXPECT_EQ(exchange.read(framing, value), 0);
        EXPECT_EQ(value, 0x1234);
        EXPECT_EQ(exchange.peer.requests().size(), 1u);
        EXPECT_GT(pump.calls, 0); // window messages ran while waiting
    }
}

TEST(CModBusTCPTest, ExceptionAnswerFailsEveryAttemptWithoutWaiting) {
    // Exception answers to the read with code 02, in both framings.
    const Bytes tcpException{0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x83, 0x02};
    const Bytes rtuException{0x01, 0x83, 0x02, 0xC0, 0xF1};
    for (const int framing : {CModBusTCP::ModbusTcp, CModBusTCP::RtuOverTcp}) {
        SCOPED_TRACE(framing);
        Bytes reply = framing == CModBusTCP::ModbusTcp ? tcpException : rtuException;
        // The transaction identifiers of the three attempts.
        Bytes second = reply;
        Bytes third = reply;
        if (framing == CModBusTCP::ModbusTcp) {
            second[1] = 2;
            third[1] = 3;
        }
        Exchange exchange(framing, {answer(reply), answer(second), answer(third)});
        std::int16_t value = Untouched;
        // Staying well under the one-second LongTimeout on all three attempts shows the link
        // failed each one as soon as the exception arrived.
        const auto start = Clock::now();
        EXPECT_EQ(exchange.read(framing, value), -1);
        // Well within one time-out of a second: nothing was waited for.
        EXPECT_LT(Clock::now() - start, 900ms);
        EXPECT_FALSE(exchange.link.TimedOut());
        EXPECT_EQ(value, Untouched);
        EXPECT_EQ(exchange.link.LastFailure(), "exception 02 (illegal data address)");
        EXPECT_EQ(exchange.peer.requestsOnceThere(3).size(), 3u);
    }
}

// A time-out closes the connection; each later attempt connects again, so a
// retry can succeed after a lost answer.
TEST(CModBusTCPTest, EachAttemptAfterATimeoutConnectsAgain) {
    for (const auto transport :
         {HostileModbusPeer::Transport::ModbusTcp, HostileModbusPeer::Transport::RtuOverTcp}) {
        const int framing = transport == HostileModbusPeer::Transport::ModbusTcp ? CModBusTCP::ModbusTcp
                                                                                 : CModBusTCP::RtuOverTcp;
        SCOPED_TRACE(framing);
        // Requests 0 and 1 go unanswered and request 2 gets the honest answer: two time-outs of
        // 100 ms give at least 200 ms, and each time-out closes the connection, so three attempts
        // mean three connections.
        HostileModbusPeer peer(transport, [](const HostileModbusPeer::Request& request) {
            return request.index < 2 ? Pieces{} : Pieces{HostileModbusPeer::HonestAnswer(request)};
        });
        ASSERT_TRUE(peer.valid());
        CModBusTCP link;
        ASSERT_EQ(link.Connect("127.0.0.1", std::to_string(peer.port()), ShortTimeout), 0);
        std::int16_t value = Untouched;
        const auto start = Clock::now();
        EXPECT_EQ(link.Transact(framing, &value, 0x0010, 3, 1, 1, 0), 0);
        EXPECT_GE(Clock::now() - start, 200ms);
        EXPECT_EQ(value, HostileModbusPeer::ValueAt(0x0010));
        EXPECT_EQ(peer.requests().size(), 3u);
        EXPECT_EQ(peer.connections(), 3);
        // The successful third attempt leaves the connection open, so the close succeeds.
        EXPECT_TRUE(link.IsConnected());
        EXPECT_EQ(link.CloseSocket(), 0);
    }
}

TEST(CModBusTCPTest, SilenceEndsEachAttemptAfterTheTimeout) {
    for (const auto transport :
         {HostileModbusPeer::Transport::ModbusTcp, HostileModbusPeer::Transport::RtuOverTcp}) {
        const int framing = transport == HostileModbusPeer::Transport::ModbusTcp ? CModBusTCP::ModbusTcp
                                                                                 : CModBusTCP::RtuOverTcp;
        SCOPED_TRACE(framing);
        // The peer never answers, so all three attempts wait out the 100 ms time-out, hence at
        // least 300 ms.
        HostileModbusPeer peer(transport, [](const HostileModbusPeer::Request&) { return Pieces{}; });
        ASSERT_TRUE(peer.valid());
        CModBusTCP link;
        ASSERT_EQ(link.Connect("127.0.0.1", std::to_string(peer.port()), ShortTimeout), 0);
        std::int16_t value = Untouched;
        const auto start = Clock::now();
        EXPECT_EQ(link.Transact(framing, &value, 0x0010, 3, 1, 1, 0), -1);
        const auto elapsed = Clock::now() - start;
        EXPECT_GE(elapsed, 300ms);
        EXPECT_LT(elapsed, 3000ms);
        EXPECT_TRUE(link.TimedOut());
        EXPECT_EQ(link.LastFailure(), "no answer");
        EXPECT_EQ(peer.requests().size(), 3u);
        // The last time-out closed the connection again.
        EXPECT_FALSE(link.IsConnected());
        // With nothing open, CloseSocket returns -1.
        EXPECT_EQ(link.CloseSocket(), -1);
    }
}

// The instrument closes the connection half-way through an answer: the
// attempt fails at once and the next one connects again.
TEST(CModBusTCPTest, AConnectionTheInstrumentClosesIsMadeAgainAtOnce) {
    HostileModbusPeer peer(
        HostileModbusPeer::Transport::ModbusTcp, [](const HostileModbusPeer::Request& request) {
            const Bytes answer = HostileModbusPeer::HonestAnswer(request);
            if (request.index > 0)
                return Pieces{answer};
            // Request 0 gets only the first four bytes of its answer before the peer closes; later
            // requests are answered honestly.
            return Pieces{Bytes(answer.begin(), answer.begin() + 4), HostileModbusPeer::CloseConnection};
        });
    ASSERT_TRUE(peer.valid());
    CModBusTCP link;
    ASSERT_EQ(link.Connect("127.0.0.1", std::to_string(peer.port()), LongTimeout), 0);
    std::int16_t value = Untouched;
    const auto start = Clock::now();
    EXPECT_EQ(link.Transact(CModBusTCP::ModbusTcp, &value, 0x0010, 3, 1, 1, 0), 0);
    // Under 900 ms with the one-second time-out shows the close was noticed without waiting, and
    // two connections show the retry reconnected.
    EXPECT_LT(Clock::now() - start, 900ms);
    EXPECT_EQ(value, HostileModbusPeer::ValueAt(0x0010));
    EXPECT_EQ(peer.connections(), 2);
    EXPECT_FALSE(link.TimedOut());
}

// A byte count the request does not call for is refused as soon as it
// arrives, without waiting for the data it announces.
TEST(CModBusTCPTest, RtuByteCountBeyondTheRequestIsRefusedAtOnce) {
    // The count announces four data bytes for a one-register read; one copy for each of the three
    // attempts.
    const Reply reply = answer({0x01, 0x03, 0x04, 0x12, 0x34});
    Exchange exchange(CModBusTCP::RtuOverTcp, {reply, reply, reply});
    std::int16_t value = Untouched;
    const auto start = Clock::now();
    // Failing under 900 ms shows the link refused on the count alone, without waiting for the
    // missing data or CRC.
    EXPECT_EQ(exchange.read(CModBusTCP::RtuOverTcp, value), -1);
    EXPECT_LT(Clock::now() - start, 900ms);
    EXPECT_EQ(value, Untouched);
    EXPECT_FALSE(exchange.link.TimedOut());
    EXPECT_EQ(exchange.link.LastFailure(), "byte count 4, expected 2");
}

TEST(CModBusTCPTest, MoreValuesThanAskedForAreRefused) {
    std::vector<Reply> replies;
    // Each attempt gets an answer with its own transaction identifier, 1 to 3, so the only thing
    // wrong is the byte count of two registers.
    for (std::uint8_t transaction = 1; transaction <= 3; ++transaction)
        replies.push_back(
            answer({0x00, transaction, 0x00, 0x00, 0x00, 0x07, 0x01, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78}));
    Exchange exchange(CModBusTCP::ModbusTcp, replies);
    std::int16_t value[2] = {Untouched, Untouched};
    EXPECT_EQ(exchange.read(CModBusTCP::ModbusTcp, value[0]), -1);
    EXPECT_EQ(value[0], Untouched);
    // value[1] shows nothing was written past the one value the read asked for.
    EXPECT_EQ(value[1], Untouched);
    EXPECT_EQ(exchange.link.LastFailure(), "byte count 4, expected 2");
}

TEST(CModBusTCPTest, EndlessSenderCannotHoldTheLink) {
    // A flood of 0xFF announces lengths far beyond the buffer; a trickle never
    // completes a header before the time-out.
    const Reply flood{{}, 0ms, true, 0xFF};
    const Reply trickle{{}, 40ms, true, 0x00, 1};
    // Either sender must be cut off within 1500 ms with the 100 ms time-out, and leave the value
    // untouched.
    for (const Reply& reply : {flood, trickle}) {
        Exchange exchange(CModBusTCP::ModbusTcp, {reply}, ShortTimeout);
        std::int16_t value = Untouched;
        const auto start = Clock::now();
        EXPECT_EQ(exchange.read(CModBusTCP::ModbusTcp, value), -1);
        EXPECT_LT(Clock::now() - start, 1500ms);
        EXPECT_EQ(value, Untouched);
    }
}

TEST(CModBusTCPTest, RefusesUnknownFramingsAndFunctions) {
    Exchange exchange(CModBusTCP::ModbusTcp, {}, ShortTimeout);
    std::int16_t value = Untouched;
    // Framing 2 is neither known framing; function 4 with Modbus TCP and function 5 with RTU over
    // TCP are refused as well.
    EXPECT_EQ(exchange.link.Transact(2, &value, 0x0010, 3, 1, 1, 0), -1);
    EXPECT_EQ(exchange.link.Transact(CModBusTCP::ModbusTcp, &value, 0x0010, 4, 1, 1, 0), -1);
    EXPECT_EQ(exchange.link.Transact(CModBusTCP::RtuOverTcp, &value, 0x0010, 5, 1, 1, 0), -1);
    // Gives the peer time to record any request that was sent; it records none, so each refusal
    // came before sending.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(exchange.peer.requests().empty());
    EXPECT_EQ(value, Untouched);
}

TEST(CModBusTCPTest, ExceptionFromThePumpEndsTheExchange) {
    // A pump hook that throws must make the read return -1 with the value untouched; the default
    // hook is restored afterwards for the later tests.
    SetPumpHook([] { throw std::runtime_error("window closed"); });
    Exchange exchange(CModBusTCP::ModbusTcp, {answer(TcpReadAnswer)});
    std::int16_t value = Untouched;
    EXPECT_EQ(exchange.read(CModBusTCP::ModbusTcp, value), -1);
    SetPumpHook(nullptr);
    EXPECT_EQ(value, Untouched);
}

TEST(CModBusTCPConnectTest, ConnectsAndClosesOnce) {
    ScriptedTcpPeer peer(ScriptedTcpPeer::Framing::ModbusTcp, {});
    CModBusTCP link;
    // 3000 ms is the default before any Connect; Connect replaces it with the time-out it parses.
    EXPECT_EQ(link.Timeout(), 3000);
    EXPECT_EQ(link.Connect("localhost", peer.port(), "250"), 0);
    EXPECT_EQ(link.Timeout(), 250);
    EXPECT_EQ(link.CloseSocket(), 0);
    // The second close finds nothing open and returns -1.
    EXPECT_EQ(link.CloseSocket(), -1);
}

TEST(CModBusTCPConnectTest, RefusedConnection) {
    CModBusTCP link;
    // A refused connection returns -5.
    EXPECT_EQ(link.Connect("127.0.0.1", std::to_string(ClosedLoopbackPort()), ShortTimeout), -5);
}

TEST(CModBusTCPConnectTest, UnreachableHostGivesUpAtTheTimeout) {
    CModBusTCP link;
    const auto start = Clock::now();
    EXPECT_EQ(link.Connect("192.0.2.1", "502", "200"), -5); // documentation network: never answers
    // Giving up within a second shows the 200 ms time-out bounds the connect as well.
    EXPECT_LT(Clock::now() - start, 1s);
}

TEST(CModBusTCPConnectTest, UnresolvableHostShowsWhy) {
    CapturedMessages shown;
    CModBusTCP link;
    // A host name that does not resolve returns -6 and shows exactly one message.
    EXPECT_EQ(link.Connect("no-such-instrument.invalid", "502", ShortTimeout), -6);
    EXPECT_EQ(shown.messages, QStringList{QStringLiteral("The host was not found.")});
}

TEST(CModBusTCPConnectTest, TextsThatAreNotNumbersFailQuietly) {
    CapturedMessages shown;
    ScriptedTcpPeer peer(ScriptedTcpPeer::Framing::ModbusTcp, {});
    for (const auto& [port, timeout] : std::vector<std::pair<std::string, std::string>>{
             {peer.port(), "soon"}, {peer.port(), ""}, {"modbus", "100"}, {"70000", "100"}}) {
        CModBusTCP link;
        EXPECT_EQ(link.Connect("127.0.0.1", port, timeout), -6) << port << " " << timeout;
    }
    EXPECT_TRUE(shown.messages.isEmpty());
}

} // namespace
