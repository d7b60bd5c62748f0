// Both links against a peer that answers wrongly on purpose, over Modbus
// TCP, RTU over TCP and a serial pseudo-terminal: duplicated and stale
// answers, foreign protocol, unit, address and function, exception answers
// with and without their code, wrong byte counts, bad CRCs, trailing
// garbage, random bytes, silence and lying lengths. A read either fails or
// yields the register's own value; it never yields another value. When the
// peer misbehaves on every other request only, the retries read every
// register right.
#include "CModBusRTU.h"
#include "CModBusTCP.h"
#include "HostileModbusPeer.h"
#include "ModbusTestFrames.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace {

using ModbusTestFrames::concat;
using Bytes = HostileModbusPeer::Bytes;
using Request = HostileModbusPeer::Request;
using Transport = HostileModbusPeer::Transport;
using Pieces = std::vector<Bytes>;

// The TCP link's time-out in milliseconds, passed to Connect as text.
constexpr int TcpTimeoutMs = 250;
// Passed to CModBusRTU::Open as the serial link's time-out.
constexpr std::uint32_t SerialExtraTimeoutMs = 60;
constexpr int Baud19200 = 4; // its 40 ms of silence end each serial answer

// The honest PDU changed by `change`, framed again (with a fresh CRC).
Bytes spoiledPdu(const Request& request, const std::function<void(Bytes&)>& change) {
    // The change is applied before framing, so in RTU the CRC fits the spoiled contents and only
    // the change itself can make the link refuse the answer.
    Bytes pdu = HostileModbusPeer::HonestPdu(request);
    change(pdu);
    return HostileModbusPeer::Frame(request, pdu);
}

// The honest answer framed for a request with other identifiers.
Bytes honestFor(Request request, const std::function<void(Request&)>& change) {
    // The PDU answers the true request, while the header is built from the changed copy; the
    // request is taken by value, so the caller's copy stays as it was.
    const Bytes pdu = HostileModbusPeer::HonestPdu(request);
    change(request);
    return HostileModbusPeer::Frame(request, pdu);
}

// A read answer with another byte count; the data stays two bytes.
Bytes withByteCount(const Request& request, std::uint8_t byteCount) {
    // pdu[0] is the function code and pdu[1] the byte count; only the count changes, so a count
    // other than 2 disagrees with the two data bytes that follow.
    return spoiledPdu(request, [byteCount](Bytes& pdu) { pdu[1] = byteCount; });
}

Bytes randomBytes(int seed) {
    // The same seed always gives the same bytes: a multiplicative hash of seed+1 sets the length
    // from 1 to 40, then a linear congruential step makes each byte from its top eight bits.
    std::uint32_t state = 2654435761u * static_cast<std::uint32_t>(seed + 1);
    Bytes bytes(1 + state % 40);
    for (std::uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

struct HostileCase {
    const char* name;
    std::set<Transport> transports;
    // Each returned piece goes out as its own write, as DuplicatedAnswerInTwoWrites relies on;
    // concat joins frames into one piece.
    std::function<std::vector<Bytes>(const Request&)> answer;
    // What a read that fails because of this answer reports; empty: not checked.
    std::string reason;
};

// The transports a case applies to: Mbap only Modbus TCP, Rtu both RTU-framed transports.
const std::set<Transport> Every{Transport::ModbusTcp, Transport::RtuOverTcp, Transport::SerialPty};
const std::set<Transport> Mbap{Transport::ModbusTcp};
const std::set<Transport> Rtu{Transport::RtuOverTcp, Transport::SerialPty};
const std::set<Transport> Tcp{Transport::ModbusTcp, Transport::RtuOverTcp};

std::vector<HostileCase> hostileCases() {
    using HP = HostileModbusPeer;
    return {
        {"DuplicatedAnswer", Every,
         [](const Request& r) { return Pieces{concat(HP::HonestAnswer(r), HP::HonestAnswer(r))}; }, ""},
        {"DuplicatedAnswerInTwoWrites", Mbap,
         [](const Request& r) {
             return Pieces{HP::HonestAnswer(r), HP::HonestAnswer(r)};
         },
         ""},
        // The previous register's answer, as a peer one answer behind sends it.
        {"AnswerOfThePreviousRequestFirst", Mbap,
         [](const Request& r) {
             Request previous = r;
             // Transaction and address are one less than the request's, for example register 0x0F
             // before 0x10, so the stale answer comes first in the same piece and must be passed
             // over.
             previous.transaction = static_cast<std::uint16_t>(r.transaction - 1);
             previous.address = static_cast<std::uint16_t>(r.address - 1);
             return Pieces{concat(HP::HonestAnswer(previous), HP::HonestAnswer(r))};
         },
         ""},
        {"WrongTransaction", Mbap,
         [](const Request& r) { return Pieces{honestFor(r, [](Request& q) { q.transaction += 100; })}; },
         "no answer (passed over: stale transaction"},
        {"WrongProtocol", Mbap,
         [](const Request& r) {
             Bytes frame = HP::HonestAnswer(r);
             // Sets the protocol identifier of the MBAP header to 1 instead of 0.
             frame[3] = 1;
             return Pieces{frame};
         },
         "protocol identifier 1, expected 0"},
        {"AnotherUnitOrAddress", Every,
         [](const Request& r) { return Pieces{honestFor(r, [](Request& q) { q.unit = 99; })}; },
         "99, expected 1"},
        {"WrongFunction", Every,
         [](const Request& r) { return Pieces{spoiledPdu(r, [](Bytes& pdu) { pdu[0] = 4; })}; },
         "function code 4 in the answer, expected 3"},
        {"ExceptionAnswer", Every, [](const Request& r) { return Pieces{HP::ExceptionAnswer(r, 2)}; },
         "exception 02 (illegal data address)"},
        {"ExceptionBitWithoutException", Every,
         [](const Request& r) { return Pieces{spoiledPdu(r, [](Bytes& pdu) { pdu[0] |= 0x80; })}; }, ""},
        {"ByteCount0", Every, [](const Request& r) { return Pieces{withByteCount(r, 0)}; }, ""},
        {"ByteCount1", Every, [](const Request& r) { return Pieces{withByteCount(r, 1)}; }, ""},
        {"ByteCount3", Every, [](const Request& r) { return Pieces{withByteCount(r, 3)}; }, ""},
        {"ByteCount4", Every, [](const Request& r) { return Pieces{withByteCount(r, 4)}; }, ""},
        {"ByteCountTooLarge", Every, [](const Request& r) { return Pieces{withByteCount(r, 255)}; }, ""},
        {"BadCrc", Rtu,
         [](const Request& r) {
             Bytes frame = HP::HonestAnswer(r);
             // Spoils the last byte, which belongs to the CRC.
             frame.back() ^= 0x5A;
             return Pieces{frame};
         },
         "CRC wrong"},
        {"MbapLengthBeyondTheAnswer", Mbap,
         [](const Request& r) {
             Bytes frame = HP::HonestAnswer(r);
             // The MBAP length claims more bytes than are ever sent, so the link waits until the
             // time-out.
             frame[5] = 40;
             return Pieces{frame};
         },
         "answer incomplete at the time-out"},
        {"TrailingGarbage", Every,
         [](const Request& r) {
             return Pieces{concat(HP::HonestAnswer(r), {0xDE, 0xAD, 0xBE, 0xEF})};
         },
         ""},
        {"Truncated", Every,
         [](const Request& r) {
             Bytes frame = HP::HonestAnswer(r);
             // Keeps the first half of the frame, rounded down.
             frame.resize(frame.size() / 2);
             return Pieces{frame};
         },
         ""},
        {"RandomBytes", Every, [](const Request& r) { return Pieces{randomBytes(r.index)}; }, ""},
        {"Silence", Every, [](const Request&) { return Pieces{}; }, "no answer"},
    };
}

// The link of a transport, opened to the peer, reading one register at a time.
class LinkUnderTest {
public:
    // The serial link opens the peer's pseudo-terminal at 19200 baud; the TCP link connects to the
    // peer's port with the 250 ms time-out.
    LinkUnderTest(Transport transport, const HostileModbusPeer& peer) : transport_(transport) {
        if (transport_ == Transport::SerialPty) {
            opened_ = rtu_.Open(peer.path(), Baud19200, SerialExtraTimeoutMs, 0, 2, 3) == 0;
        } else {
            opened_ =
                tcp_.Connect("127.0.0.1", std::to_string(peer.port()), std::to_string(TcpTimeoutMs)) == 0;
        }
    }
    ~LinkUnderTest() {
        if (transport_ == Transport::SerialPty)
            rtu_.Close();
        else
            tcp_.CloseSocket();
    }

    bool opened() const { return opened_; }

    // The value read, or nothing with the reason in failure.
    std::optional<std::int16_t> read(std::uint16_t address, std::string& failure) {
        // Returned only when Transact succeeds; failure is overwritten after every call.
        std::int16_t value = 0;
        bool succeeded = false;
        if (transport_ == Transport::SerialPty) {
            // CModBusRTU::Transact takes unit, function, address, count and data, an order unlike
            // CModBusTCP's.
            succeeded = rtu_.Transact(1, 3, address, 1, &value) == 0;
            failure = rtu_.LastFailure();
        } else {
            const int framing =
                transport_ == Transport::ModbusTcp ? CModBusTCP::ModbusTcp : CModBusTCP::RtuOverTcp;
            succeeded = tcp_.Transact(framing, &value, address, 3, 1, 1, 0) == 0;
            failure = tcp_.LastFailure();
        }
        return succeeded ? std::optional(value) : std::nullopt;
    }

    bool write(std::uint16_t address, std::int16_t value, std::string& failure) {
        std::int16_t data = value;
        bool succeeded = false;
        if (transport_ == Transport::SerialPty) {
            succeeded = rtu_.Transact(1, 6, address, 1, &data) == 0;
            failure = rtu_.LastFailure();
        } else {
            const int framing =
                transport_ == Transport::ModbusTcp ? CModBusTCP::ModbusTcp : CModBusTCP::RtuOverTcp;
            // The value goes both into the buffer and into the last argument, because CModBusTCP
            // sends a single write's value from its last argument, while CModBusRTU takes it from
            // the buffer.
            succeeded = tcp_.Transact(framing, &data, address, 6, 1, 1, value) == 0;
            failure = tcp_.LastFailure();
        }
        return succeeded;
    }

private:
    Transport transport_;
    bool opened_ = false;
    CModBusRTU rtu_;
    CModBusTCP tcp_;
};

std::string transportName(Transport transport) {
    switch (transport) {
    case Transport::ModbusTcp:
        return "ModbusTcp";
    case Transport::RtuOverTcp:
        return "RtuOverTcp";
    case Transport::SerialPty:
        return "SerialPty";
    }
    // Reached by no listed transport; it gives the function a return on every path.
    return {};
}

class HostileAnswersTest : public testing::TestWithParam<Transport> {};

// Every answer is spoiled: a read fails, with the reason when the case names
// one, or (duplicates, garbage after the answer) yields the right value.
TEST_P(HostileAnswersTest, NoSpoiledAnswerIsTakenAsAValue) {
    const Transport transport = GetParam();
    for (const HostileCase& c : hostileCases()) {
        if (!c.transports.contains(transport))
            continue;
        SCOPED_TRACE(c.name);
        HostileModbusPeer peer(transport, c.answer);
        ASSERT_TRUE(peer.valid());
        LinkUnderTest link(transport, peer);
        ASSERT_TRUE(link.opened());
        // Two reads per case, so a leftover from the first answer can reach the second read and
        // would show up as a wrong value.
        for (const std::uint16_t address : {std::uint16_t{0x10}, std::uint16_t{0x11}}) {
            std::string failure;
            const std::optional<std::int16_t> value = link.read(address, failure);
            if (value) {
                // A success must yield exactly the register's value given by ValueAt, never a
                // value from a spoiled frame.
                EXPECT_EQ(*value, HostileModbusPeer::ValueAt(address)) << "register " << address;
                continue;
            }
            // Every failure must say why, even when the case names no reason.
            EXPECT_FALSE(failure.empty());
            if (!c.reason.empty()) {
                EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
            }
        }
    }
}

// Every other request is spoiled: the retry gets the honest answer, so every
// register is read, each with its own value.
TEST_P(HostileAnswersTest, RetriesReadEveryRegisterRightWhenThePeerMisbehavesEveryOtherTime) {
    const Transport transport = GetParam();
    for (const HostileCase& c : hostileCases()) {
        if (!c.transports.contains(transport))
            continue;
        SCOPED_TRACE(c.name);
        HostileModbusPeer peer(transport, [&c](const Request& r) {
            // Even request indexes get the spoiled answer and odd ones the honest answer, so the
            // retry after each spoiled attempt is answered honestly; c is captured by reference
            // and outlives the peer within the iteration.
            return r.index % 2 == 0 ? c.answer(r) : Pieces{HostileModbusPeer::HonestAnswer(r)};
        });
        ASSERT_TRUE(peer.valid());
        LinkUnderTest link(transport, peer);
        ASSERT_TRUE(link.opened());
        // Four registers, 0x20 to 0x23, each of which must be read right.
        for (std::uint16_t address = 0x20; address < 0x24; ++address) {
            std::string failure;
            EXPECT_EQ(link.read(address, failure), std::optional(HostileModbusPeer::ValueAt(address)))
                << "register " << address << ": " << failure;
        }
    }
}

TEST_P(HostileAnswersTest, AWriteCountsOnlyWhenItsEchoRepeatsWhatWasWritten) {
    const Transport transport = GetParam();
    using HP = HostileModbusPeer;
    struct WriteCase {
        const char* name;
        std::function<std::vector<Bytes>(const Request&)> answer;
        bool succeeds;
        std::string reason;
    };
    const WriteCase cases[] = {
        {"Echo", [](const Request& r) { return Pieces{HP::HonestAnswer(r)}; }, true, ""},
        {"EchoOfAnotherValue",
         [](const Request& r) { return Pieces{spoiledPdu(r, [](Bytes& pdu) { pdu[4] ^= 1; })}; }, false,
         "the write answer repeats address 48 value 4, expected address 48 value 5"},
        {"EchoOfAnotherRegister",
         [](const Request& r) { return Pieces{spoiledPdu(r, [](Bytes& pdu) { pdu[2] ^= 1; })}; }, false,
         "the write answer repeats address 49 value 5, expected address 48 value 5"},
        {"ReadAnswerToAWrite",
         [](const Request& r) {
             // A four-byte PDU under function 6 instead of the echo's address and value.
             return Pieces{HP::Frame(r, {0x06, 0x02, 0x00, 0x05})};
         },
         false, ""},
        {"Exception", [](const Request& r) { return Pieces{HP::ExceptionAnswer(r, 3)}; }, false,
         "exception 03 (illegal data value)"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostileModbusPeer peer(transport, c.answer);
        ASSERT_TRUE(peer.valid());
        LinkUnderTest link(transport, peer);
        ASSERT_TRUE(link.opened());
        std::string failure;
        EXPECT_EQ(link.write(0x30, 5, failure), c.succeeds);
        // With an empty reason, find returns 0, so the check holds whatever failure says.
        EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
    }
}

// Each test runs once per transport, named after it by transportName.
INSTANTIATE_TEST_SUITE_P(Transports, HostileAnswersTest,
                         testing::Values(Transport::ModbusTcp, Transport::RtuOverTcp, Transport::SerialPty),
                         [](const auto& info) { return transportName(info.param); });

} // namespace
