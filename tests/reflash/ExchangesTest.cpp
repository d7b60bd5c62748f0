// The bootloader exchanges' waits, retries and reply judgements, over a
// scripted driver on a manual clock: a silent device costs no real time.
#include "BootloaderExchanges.h"
#include "ReflashCrc.h"

#include <gtest/gtest.h>

#include <deque>

using namespace reflash;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the frame CRC to the body, so scripted replies pass the exchanges' CRC check. The body
// is taken by value, so the caller's bytes stay unchanged.
Bytes WithCrc(Bytes body) {
    AppendFrameCrc(body);
    return body;
}

// A driver whose device answers each frame with a scripted list of read
// results; a read with nothing left waits out the serial driver's 200 ms.
class ScriptedDriver : public HardDrvInterface {
public:
    explicit ScriptedDriver(ManualClock& clock) : clock_(clock) {}

    // Each write pops one entry, and its pieces are what the following reads return, one per read.
    // A write made while the script is empty leaves nothing pending, so every later read times
    // out.
    std::deque<std::vector<Bytes>> script; // per write: the pieces later reads return
    std::vector<Bytes> written;
    int failingWrites = 0; // the next this many writes fail
    bool open = true;

    // Every frame is recorded, even a failing one, so tests count attempts with written.size().
    // pending_ is cleared before the failure check, so a failed write also drops any unread reply
    // left by an earlier write.
    bool Write(std::span<const std::uint8_t> data) override {
        written.emplace_back(data.begin(), data.end());
        pending_.clear();
        if (failingWrites > 0) {
            --failingWrites;
            return false;
        }
        if (!script.empty()) {
            pending_.assign(script.front().begin(), script.front().end());
            script.pop_front();
        }
        return true;
    }

    // Hands out one scripted piece per call, cut to the buffer size and, when expected is
    // non-zero, to expected; whatever is cut off is lost. An empty queue advances the manual clock
    // by 200 ms and fails, so a 5 s wait costs 25 silent reads of clock time and no wall time.
    bool Read(std::span<std::uint8_t> buffer, std::size_t expected, std::size_t& received) override {
        received = 0;
        if (pending_.empty()) {
            clock_.SleepMs(200);
            return false;
        }
        const Bytes piece = pending_.front();
        pending_.pop_front();
        std::size_t count = std::min(piece.size(), buffer.size());
        if (expected != 0)
            count = std::min(count, expected);
        std::copy_n(piece.begin(), count, buffer.begin());
        received = count;
        // A zero-length piece gives false with received 0, like a timeout, but the clock does not
        // advance.
        return count > 0;
    }

    // Open always succeeds: the assignment marks the port open and yields true.
    bool Open() override { return open = true; }
    bool Close() override {
        open = false;
        return true;
    }
    bool IsOpen() override { return open; }
    bool WaitDeviceListChange() override { return false; }

private:
    ManualClock& clock_;
    std::deque<Bytes> pending_;
};

// Each test gets a fresh clock that starts at 0 and a driver bound to it. driver is declared after
// clock, so the reference it holds is to an already constructed member.
class ExchangesTest : public testing::Test {
protected:
    ManualClock clock;
    ScriptedDriver driver{clock};
};

// Three attempts with no reply write three frames and cost between 15 and 16 s of clock time,
// about 5 s per send.
TEST_F(ExchangesTest, SilentDeviceCostsFiveSecondsPerSend) {
    EXPECT_FALSE(WriteRegister(driver, clock, 0x01, RegisterLayout::Single, 0x06, 1026, 2, 3, true));
    EXPECT_EQ(driver.written.size(), 3u);
    EXPECT_GE(clock.NowMs(), 15000u);
    EXPECT_LT(clock.NowMs(), 16000u);
    EXPECT_GT(clock.PumpCount(), 0u) << "register commands keep the host's window alive";
}

TEST_F(ExchangesTest, ExceptionReplyEndsTheAttemptAtOnce) {
    const Bytes frame = WriteSingleRegister(0x01, 0x06, 1026, 2);
    // The first send is answered with a five-byte exception reply and the second with the
    // request's echo. The exception ends the first attempt without any wait, so there are two
    // writes and the clock stays at 0.
    driver.script = {{{0x01, 0x86, 0x02, 0xC3, 0xA1}}, {frame}};
    EXPECT_TRUE(WriteRegister(driver, clock, 0x01, RegisterLayout::Single, 0x06, 1026, 2, 3, true));
    EXPECT_EQ(driver.written.size(), 2u);
    EXPECT_EQ(clock.NowMs(), 0u);
}

TEST_F(ExchangesTest, ALoneByteIsNoEcho) {
    const Bytes frame = WriteSingleRegister(0x01, 0x06, 1026, 2);
    // One write is answered first with a lone address byte and then with the full echo. With a
    // single attempt allowed, the true result shows the lone byte was skipped and the echo was
    // read next.
    driver.script = {{{0x01}, frame}};
    EXPECT_TRUE(WriteRegister(driver, clock, 0x01, RegisterLayout::Single, 0x06, 1026, 2, 1, true));
    EXPECT_EQ(driver.written.size(), 1u);
}

TEST_F(ExchangesTest, RegisterCommandsNeedAnOpenModbusDriver) {
    driver.hidMode = true;
    // In hid mode both register calls are refused, and so is a closed Modbus port; no frame is
    // written in either case.
    EXPECT_FALSE(WriteRegister(driver, clock, 0x01, RegisterLayout::Single, 0x06, 1026, 2, 3, true));
    EXPECT_FALSE(ReadRegister(driver, clock, 0x01, 1026));
    driver.hidMode = false;
    driver.open = false;
    EXPECT_FALSE(WriteRegister(driver, clock, 0x01, RegisterLayout::Single, 0x06, 1026, 2, 3, true));
    EXPECT_TRUE(driver.written.empty());
}

TEST_F(ExchangesTest, WriteWithoutEchoReadsNothingAndReportsFailure) {
    // The scripted echo is never read. With the last argument false there is one write, no clock
    // time passes, and the result is still false.
    driver.script = {{WriteSingleRegister(0x07, 0x47, 4059, 18)}};
    EXPECT_FALSE(WriteRegister(driver, clock, 0x07, RegisterLayout::Single, 0x47, 4059, 18, 1, false));
    EXPECT_EQ(driver.written, (std::vector<Bytes>{WriteSingleRegister(0x07, 0x47, 4059, 18)}));
    EXPECT_EQ(clock.NowMs(), 0u);
}

TEST_F(ExchangesTest, ReadRegisterRetriesAnEchoTooShortForTheValue) {
    // The first reply holds the address, function and byte count but neither value byte. The retry
    // gets a full CRC-checked reply, and its value bytes 0x00 0x02 give 2.
    driver.script = {{{0x01, 0x03, 0x02}}, {WithCrc({0x01, 0x03, 0x02, 0x00, 0x02})}};
    EXPECT_EQ(ReadRegister(driver, clock, 0x01, 1026), 2);
    EXPECT_EQ(driver.written.size(), 2u);
    EXPECT_EQ(driver.written[0], ReadRegisterRequest(0x01, 1026));
}

TEST_F(ExchangesTest, FailedSendsCountAsAttempts) {
    // Two failed writes and then a success: the third write is the third attempt and succeeds,
    // while three failures use up all the attempts.
    driver.failingWrites = 2;
    EXPECT_TRUE(SendBootloaderEntry(driver, 0x01, BootloaderEntryCode));
    EXPECT_EQ(driver.written.size(), 3u);

    driver.written.clear();
    driver.failingWrites = 3;
    EXPECT_FALSE(SendBootloaderEntry(driver, 0x01, BootloaderEntryCode));
    EXPECT_EQ(driver.written.size(), 3u);

    driver.written.clear();
    driver.failingWrites = 3;
    // The serial number goes out as two writes. The three failures use up the first half's
    // attempts, and the second half's one successful write makes four.
    EXPECT_FALSE(WriteSerialNumber(driver, 0x01, 1)) << "the high half never went out";
    EXPECT_EQ(driver.written.size(), 4u) << "the low half is still sent";
}

TEST_F(ExchangesTest, IdentificationWaitsFiveSecondsForData) {
    // No reply: one write, at least 5 s of clock time, and no pumping, unlike the register
    // commands.
    EXPECT_FALSE(Identify(driver, clock, 0x01));
    EXPECT_EQ(driver.written.size(), 1u);
    EXPECT_GE(clock.NowMs(), 5000u);
    EXPECT_EQ(clock.PumpCount(), 0u);

    Bytes reply = WithCrc({0x01, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x02, 'K', 'E'});
    // Only the last bit of the CRC changes, so only the CRC check can reject this reply.
    reply.back() ^= 1;
    driver.script = {{reply}};
    EXPECT_FALSE(Identify(driver, clock, 0x01)) << "a reply with a bad CRC";
}

TEST_F(ExchangesTest, ExtendedExchangeOutcomes) {
    const Frame erase = ExtendedErase(0x07);
    // One reply for each erase exchange. The reply ending in 0x00 gives Done and the one ending in
    // 0x04 gives OtherSubCommand.
    driver.script = {{WithCrc({0x07, 0x2B, 0x80, 0x01, 0x00})}, {WithCrc({0x07, 0x2B, 0x80, 0x01, 0x04})}};
    EXPECT_EQ(ExtendedExchange(driver, clock, erase, ExtendedCommandTimeoutMs), ExtendedOutcome::Done);
    EXPECT_EQ(ExtendedExchange(driver, clock, erase, ExtendedCommandTimeoutMs),
              ExtendedOutcome::OtherSubCommand);

    // The script is now empty, so the block exchange waits out its timeout of between 500 and 1000
    // ms of clock time.
    const std::uint64_t start = clock.NowMs();
    EXPECT_EQ(ExtendedExchange(driver, clock, ExtendedBlock(0x07, 0, Bytes(16, 0)), ExtendedBlockTimeoutMs),
              ExtendedOutcome::NoAnswer);
    EXPECT_GE(clock.NowMs() - start, 500u);
    EXPECT_LT(clock.NowMs() - start, 1000u);

    // A failed send is also reported as NoAnswer.
    driver.failingWrites = 1;
    EXPECT_EQ(ExtendedExchange(driver, clock, erase, ExtendedCommandTimeoutMs), ExtendedOutcome::NoAnswer);
}

TEST_F(ExchangesTest, LegacyBlockIsSentOnce) {
    // A 240-byte block goes out as one 250-byte frame, and when it is unanswered it is not resent.
    EXPECT_FALSE(SendLegacyBlock(driver, clock, 0xF6, 0, Bytes(240, 0)));
    EXPECT_EQ(driver.written.size(), 1u);
    EXPECT_EQ(driver.written[0].size(), 250u);

    const Frame block = LegacyBlock(0xF6, 240, Bytes(16, 1));
    // The reply is the first 8 bytes of the block frame with a CRC appended, and it is accepted.
    driver.script = {{WithCrc(Bytes(block.begin(), block.begin() + 8))}};
    EXPECT_TRUE(SendLegacyBlock(driver, clock, 0xF6, 240, Bytes(16, 1)));
}

// Replies of another instrument, to another request, or damaged on the line
// are passed over: the wait goes on for the reply that belongs to the request.
TEST_F(ExchangesTest, OnlyTheReplyToTheRequestCounts) {
    const Frame frame = WriteSingleRegister(0x01, 0x06, 1026, 2);
    Bytes damaged = frame;
    // Flipping the low bit of one byte makes the copy's CRC no longer match.
    damaged[5] ^= 0x01;
    // Four pieces are passed over before the true echo: one from another address, one from the
    // right address carrying another value, the damaged copy, and an exception from another
    // address.
    driver.script = {{WithCrc({0x02, 0x06, 0x04, 0x02, 0x00, 0x02}),
                      WithCrc({0x01, 0x06, 0x04, 0x02, 0x00, 0x03}), damaged, WithCrc({0x02, 0x86, 0x02}),
                      frame}};
    EXPECT_TRUE(WriteRegister(driver, clock, 0x01, RegisterLayout::Single, 0x06, 1026, 2, 1, true));
    EXPECT_EQ(driver.written.size(), 1u);

    // A read reply of another instrument, and one cut short, do not give a value.
    driver.script = {{WithCrc({0x02, 0x03, 0x02, 0x00, 0x09})}, {{0x01, 0x03, 0x02, 0x00, 0x09}}};
    // written goes from 1 to 4, so the read sends three requests: the first reply comes from
    // address 0x02, the second has no CRC, and the third request gets nothing.
    EXPECT_EQ(ReadRegister(driver, clock, 0x01, 1026), std::nullopt);
    EXPECT_EQ(driver.written.size(), 4u);
}

TEST_F(ExchangesTest, IdentificationFromAnotherAddressIsRefused) {
    // Only the address byte differs between the two replies, and it alone decides refusal or
    // acceptance.
    driver.script = {{WithCrc({0x02, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x02, 'K', 'E'})}};
    EXPECT_FALSE(Identify(driver, clock, 0x01));
    driver.script = {{WithCrc({0x01, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x02, 'K', 'E'})}};
    EXPECT_TRUE(Identify(driver, clock, 0x01));
}

} // namespace
