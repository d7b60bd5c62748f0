// The serial driver and the bootloader exchanges over a real pseudo-terminal
// with an instrument answering on the far side.
#include "BootloaderExchanges.h"
#include "HardDrvSerial.h"
#include "PseudoTerminal.h"
#include "PtyInstrument.h"
#include "PseudoTerminal.h"
#include "ReflashCrc.h"

#include <SerialPort.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace reflash;

namespace {

Bytes WithCrc(Bytes body) {
    AppendFrameCrc(body);
    return body;
}

class SerialDriverTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(instrument.valid());
        driver.SetPortName(instrument.path());
    }

    PtyInstrument instrument;
    HardDrvSerial driver;
};

TEST_F(SerialDriverTest, PortIsChosenByNameOrNumber) {
    EXPECT_TRUE(driver.HasPort());
    EXPECT_EQ(driver.PortPath(), instrument.path());
    driver.SetPortName("/dev/ttyUSB12");
    EXPECT_EQ(driver.PortNumber(), 12);
    driver.SetPortName("/dev/ttyS300");
    EXPECT_EQ(driver.PortNumber(), 0) << "a number that does not fit the byte";
    driver.SetPortNumber(7);
    EXPECT_EQ(driver.PortName(), "");
    EXPECT_TRUE(driver.HasPort());
    driver.SetPortNumber(0);
    EXPECT_FALSE(driver.HasPort());
    EXPECT_FALSE(driver.Open()) << "no port chosen";
}

TEST_F(SerialDriverTest, OpensOnceAndClosesOnce) {
    EXPECT_TRUE(driver.Close()) << "closing a closed port succeeds";
    ASSERT_TRUE(driver.Open());
    EXPECT_TRUE(driver.IsOpen());
    EXPECT_TRUE(driver.Open()) << "already open";
    EXPECT_TRUE(driver.Close());
    EXPECT_FALSE(driver.IsOpen());
    EXPECT_FALSE(driver.WaitDeviceListChange());
    EXPECT_FALSE(driver.changeWait);
    EXPECT_FALSE(driver.hidMode);

    driver.SetPortName("/dev/reflash-no-such-port");
    EXPECT_FALSE(driver.Open());
    EXPECT_FALSE(driver.IsOpen());
}

TEST_F(SerialDriverTest, PortInUseByAnotherProgramDoesNotOpen) {
    if (!PseudoTerminal::portsAreExclusive())
        GTEST_SKIP() << "this system lets a port be opened twice";
    SerialPort other;
    ASSERT_FALSE(other.open(instrument.path(), SerialSettings{}));
    EXPECT_FALSE(driver.Open());
}

TEST_F(SerialDriverTest, ReadStopsAtTheExpectedCountOrWhenTheLineFallsQuiet) {
    instrument.start([](const Bytes& request) {
        if (request[0] == 1)
            return Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA};
        return Bytes{};
    });
    ASSERT_TRUE(driver.Open());
    ASSERT_TRUE(driver.Write(Bytes{1}));
    std::array<std::uint8_t, 64> buffer{};
    std::size_t received = 0;
    ASSERT_TRUE(driver.Read(buffer, 4, received));
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(buffer[3], 0x44);
    // The rest is still there for a read that takes what comes.
    ASSERT_TRUE(driver.Read(buffer, 0, received));
    EXPECT_EQ(received, 6u);
    EXPECT_EQ(buffer[0], 0x55);

    // A silent line ends the read after the first-byte time-out.
    ASSERT_TRUE(driver.Write(Bytes{2}));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(driver.Read(buffer, 0, received));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(received, 0u);
    EXPECT_GE(waited, std::chrono::milliseconds(190));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
}

TEST_F(SerialDriverTest, ReadNeverStoresBeyondTheBuffer) {
    instrument.start([](const Bytes&) { return Bytes(100, 0x5A); });
    ASSERT_TRUE(driver.Open());
    ASSERT_TRUE(driver.Write(Bytes{1}));
    std::array<std::uint8_t, 12> buffer{};
    std::size_t received = 0;
    ASSERT_TRUE(driver.Read(std::span(buffer).first(10), 0, received));
    EXPECT_EQ(received, 10u);
    EXPECT_EQ(buffer[10], 0);
}

TEST_F(SerialDriverTest, WriteDropsWhatAnEarlierExchangeLeftBehind) {
    ASSERT_TRUE(driver.Open());
    instrument.send(Bytes{0xDE, 0xAD});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    instrument.start([](const Bytes&) { return Bytes{0x01, 0x06}; });
    ASSERT_TRUE(driver.Write(Bytes{1}));
    std::array<std::uint8_t, 8> buffer{};
    std::size_t received = 0;
    ASSERT_TRUE(driver.Read(buffer, 0, received));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + received), (Bytes{0x01, 0x06}));
}

// ---- exchanges against the instrument

Bytes IdentificationAnswer(std::uint8_t address, const std::vector<std::string>& objects) {
    Bytes reply{address, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, static_cast<std::uint8_t>(objects.size())};
    std::uint8_t id = 0;
    for (const std::string& object : objects) {
        reply.push_back(id++);
        reply.push_back(static_cast<std::uint8_t>(object.size()));
        reply.insert(reply.end(), object.begin(), object.end());
    }
    return WithCrc(reply);
}

TEST_F(SerialDriverTest, IdentifiesTheInstrument) {
    instrument.start([](const Bytes& request) {
        if (request == IdentificationRequest(0xF6))
            return IdentificationAnswer(0xF6, {"Kelda", "0099", "V1.21", "0"});
        return Bytes{};
    });
    ASSERT_TRUE(driver.Open());
    const std::optional<Identification> identification = Identify(driver, DefaultClock(), 0xF6);
    ASSERT_TRUE(identification);
    EXPECT_EQ(identification->ProductCode(), "0099");
    EXPECT_EQ(BootloaderFromIdentification(*identification).identifier, 336);
    EXPECT_EQ(VersionDigits(identification->Revision()), 121u);
}

TEST_F(SerialDriverTest, RegisterCommandsAwaitTheirEcho) {
    instrument.start([](const Bytes& request) -> Bytes {
        if (request[1] == 0x06 || request[1] == 0x10)
            return request.size() == 8 ? request : WithCrc(Bytes(request.begin(), request.begin() + 6));
        if (request[1] == 0x03)
            return WithCrc({request[0], 0x03, 0x02, 0x00, 0x02});
        return {};
    });
    ASSERT_TRUE(driver.Open());
    EXPECT_TRUE(WriteRegister(driver, DefaultClock(), 0x01, RegisterLayout::Single, 0x06, 1026, 2, 3, true));
    EXPECT_TRUE(
        WriteRegister(driver, DefaultClock(), 0x01, RegisterLayout::Multiple, 0x10, 1026, 16, 1, true));
    EXPECT_EQ(ReadRegister(driver, DefaultClock(), 0x01, 1026), 2);
    const std::vector<Bytes> requests = instrument.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1], WriteMultipleRegisters(0x01, 0x10, 1026, 16));
}

TEST_F(SerialDriverTest, SerialNumberIsReadWithThePortOpenedAndClosedAroundIt) {
    instrument.start([](const Bytes& request) -> Bytes {
        if (request == ReadSerialNumberRequest(0x01))
            return WithCrc({0x01, 0x03, 0x04, 0x00, 0x01, 0xE2, 0x40});
        return {};
    });
    EXPECT_EQ(ReadSerialNumber(driver, DefaultClock(), 0x01), 123456u);
    EXPECT_FALSE(driver.IsOpen());

    HardDrvSerial noPort;
    EXPECT_EQ(ReadSerialNumber(noPort, DefaultClock(), 0x01), std::nullopt);
}

TEST_F(SerialDriverTest, SerialNumberIsWrittenInTwoFramesWithoutWaiting) {
    instrument.start(nullptr);
    ASSERT_TRUE(driver.Open());
    EXPECT_TRUE(WriteSerialNumber(driver, 0x01, 0x12345678));
    Bytes expected = WriteSerialNumberHigh(0x01, 0x12345678);
    const Bytes low = WriteSerialNumberLow(0x01, 0x12345678);
    expected.insert(expected.end(), low.begin(), low.end());
    // The two frames may reach the instrument in one piece: only their order
    // counts. Wait until both arrived (a loaded machine may be slow).
    Bytes received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        received.clear();
        for (const Bytes& request : instrument.requests())
            received.insert(received.end(), request.begin(), request.end());
    } while (received.size() < expected.size() && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(received, expected);
}

// Frames sent one after another without waiting for an answer (the serial
// number's two halves, the bootloader entry before the port is closed) all
// reach the line, however late the instrument reads them: neither the next
// write nor closing the port may take back what was sent. Here the
// instrument reads only once both are written and the port is closed, as a
// slow one on a loaded machine does.
TEST_F(SerialDriverTest, AWriteNeverTakesBackTheFrameBeforeIt) {
    PseudoTerminal line;
    ASSERT_TRUE(line.valid());
    driver.SetPortName(line.path());
    const Bytes first = WriteSerialNumberHigh(0x01, 0x12345678);
    const Bytes second = WriteSerialNumberLow(0x01, 0x12345678);
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    // The system hands written bytes to the other end a moment later; busy
    // threads make that moment come late now and then, as on a loaded
    // machine, and many pairs make it come late at least once.
    std::atomic<bool> busy = true;
    std::vector<std::thread> load;
    for (int i = 0; i < 4; ++i)
        load.emplace_back([&busy] {
            while (busy)
                std::this_thread::yield();
        });
    int lost = 0;
    for (int pair = 0; pair < 300; ++pair) {
        ASSERT_TRUE(driver.Open());
        ASSERT_TRUE(driver.Write(first));
        ASSERT_TRUE(driver.Write(second));
        ASSERT_TRUE(driver.Close()) << "closing takes back nothing either";
        if (line.receive(expected.size()) != expected)
            ++lost;
    }
    busy = false;
    for (std::thread& thread : load)
        thread.join();
    EXPECT_EQ(lost, 0) << "of 300 pairs";

    // What the instrument sent before a request is still not taken for its
    // answer.
    ASSERT_TRUE(driver.Open());
    line.send({0x55, 0x66});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(driver.Write(first));
    std::uint8_t reply[16];
    std::size_t received = 0;
    EXPECT_FALSE(driver.Read(reply, 0, received));
    EXPECT_EQ(line.receive(first.size()), first);
}

TEST_F(SerialDriverTest, ExtendedBlockIsAnsweredByItsSubCommand) {
    instrument.start([](const Bytes& request) -> Bytes {
        return WithCrc({request[0], 0x2B, 0x80, 0x01, request[4]});
    });
    ASSERT_TRUE(driver.Open());
    const Frame block = ExtendedBlock(0x07, 0, Bytes(240, 0x11));
    EXPECT_EQ(ExtendedExchange(driver, DefaultClock(), block, ExtendedBlockTimeoutMs), ExtendedOutcome::Done);
    ASSERT_EQ(instrument.requests().size(), 1u);
    EXPECT_EQ(instrument.requests()[0].size(), 253u);
}

} // namespace

// Frames written back to back must all reach the line, even when the far side
// has not read the first one yet when the second is written.
TEST(SerialDriverFrames, AFrameNotYetReadIsNotDiscardedByTheNext) {
    PseudoTerminal line;
    ASSERT_TRUE(line.valid());
    HardDrvSerial driver;
    driver.SetPortName(line.path());
    ASSERT_TRUE(driver.Open());
    const Bytes first = WriteSerialNumberHigh(0x01, 0x12345678);
    const Bytes second = WriteSerialNumberLow(0x01, 0x12345678);
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    // Whether the first frame is still queued when the second is written
    // depends on the system's timing: repeat to make a loss show.
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(driver.Write(first));
        ASSERT_TRUE(driver.Write(second));
        ASSERT_EQ(line.receive(expected.size()), expected) << "round " << round;
    }
}
