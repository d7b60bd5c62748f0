// The serial port over a pseudo-terminal pair: on Linux directly, on Windows
// (under Wine) through two COM ports mapped onto linked pseudo-terminals.
#include "SerialPort.h"
#include "PseudoTerminal.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include "CustomBaudRate.h"

#include <sys/ioctl.h>
#include <termios.h>
#endif

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

const SerialSettings Line8N1{9600, 8, SerialParity::None, SerialStopBits::One};

class SerialPortOverPty : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.valid()) << "openpty failed";
        ASSERT_FALSE(port.open(peer.path(), Line8N1)) << port.lastErrorText();
    }

    // Waits until the port has count bytes queued: bytes sent by the peer
    // reach the terminal side through a kernel work queue (and under Wine
    // through socat), not at once.
    void waitUntilQueued(int count) {
        const auto deadline = Clock::now() + 2s;
        int queued = 0;
        while (Clock::now() < deadline && queuedBytes(queued) && queued < count)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(queued, count);
    }

    bool queuedBytes(int& queued) {
#ifdef _WIN32
        COMSTAT status{};
        DWORD errors = 0;
        if (!ClearCommError(port.nativeHandle(), &errors, &status))
            return false;
        queued = static_cast<int>(status.cbInQue);
        return true;
#else
        return ioctl(port.nativeHandle(), FIONREAD, &queued) == 0;
#endif
    }

    Bytes readBytes(std::size_t expected, std::chrono::milliseconds firstByte,
                    std::chrono::milliseconds silence,
                    std::chrono::milliseconds total = SerialPort::Unlimited) {
        Bytes buffer(256);
        const SerialPort::ReadResult result = port.read(buffer, expected, firstByte, silence, total);
        EXPECT_FALSE(result.error) << port.lastErrorText();
        buffer.resize(result.count);
        return buffer;
    }

    PseudoTerminal peer;
    SerialPort port;
};

} // namespace

TEST_F(SerialPortOverPty, BytesPassUnchangedBothWays) {
    // Carriage return, line feed, XON/XOFF, interrupt and erase characters and
    // 0xFF are all plain data on a raw line.
    const Bytes toPeer{0x01, 0x03, 0x00, 0x0D, 0x0A, 0x11, 0x13, 0x03, 0x7F, 0xFF};
    ASSERT_FALSE(port.write(toPeer)) << port.lastErrorText();
    EXPECT_EQ(peer.receive(toPeer.size()), toPeer);

    const Bytes fromPeer{0x0D, 0x03, 0x11, 0x13, 0x1A, 0x04, 0x00, 0x0A, 0xFF, 0x7F};
    peer.send(fromPeer);
    EXPECT_EQ(readBytes(fromPeer.size(), 2s, 2s), fromPeer);
}

TEST_F(SerialPortOverPty, ExpectedCountEndsTheReadAndLeavesTheRestQueued) {
    peer.send({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    waitUntilQueued(10);

    // Long time-outs: only the count can end these reads early.
    const auto start = Clock::now();
    EXPECT_EQ(readBytes(4, 10s, 10s), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(readBytes(6, 10s, 10s), (Bytes{5, 6, 7, 8, 9, 10}));
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST_F(SerialPortOverPty, ReadNeverWritesPastTheBuffer) {
    peer.send({1, 2, 3, 4, 5, 6, 7, 8});
    waitUntilQueued(8);

    std::array<std::uint8_t, 8> storage{};
    storage.fill(0xEE);
    const std::span<std::uint8_t> buffer(storage.data() + 2, 3);

    // More expected than the buffer holds, then no count at all: the buffer's
    // size decides both times.
    SerialPort::ReadResult result = port.read(buffer, 100, 1s, 1s);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.count, 3u);
    result = port.read(buffer, 0, 1s, 1s);
    EXPECT_EQ(result.count, 3u);
    EXPECT_EQ(storage, (std::array<std::uint8_t, 8>{0xEE, 0xEE, 4, 5, 6, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(readBytes(10, 1s, 50ms), (Bytes{7, 8}));
}

TEST_F(SerialPortOverPty, SilenceAfterABytesEndsTheReadEarly) {
    // Three bytes are waiting; the rest follow well after the 20 ms silence.
    peer.send({1, 2, 3});
    waitUntilQueued(3);
    std::thread laterBytes([this] {
        std::this_thread::sleep_for(300ms);
        peer.send({4, 5, 6, 7, 8});
    });
    const Bytes first = readBytes(8, 5s, 20ms, 5s);
    laterBytes.join();

    EXPECT_EQ(first, (Bytes{1, 2, 3}));
    EXPECT_EQ(readBytes(8, 2s, 100ms), (Bytes{4, 5, 6, 7, 8}));
}

TEST_F(SerialPortOverPty, TotalTimeOutEndsAReadWhileBytesStillArrive) {
    // One byte every 5 ms, far inside the 500 ms silence, until the read is over.
    constexpr int Sent = 200;
    std::atomic<bool> readOver = false;
    std::thread trickle([&] {
        for (int i = 0; i < Sent && !readOver; ++i) {
            peer.send({static_cast<std::uint8_t>(i)});
            std::this_thread::sleep_for(5ms);
        }
    });
    const auto start = Clock::now();
    const Bytes received = readBytes(Sent, 5s, 500ms, 100ms);
    const auto elapsed = Clock::now() - start;
    readOver = true;
    trickle.join();

    EXPECT_GE(received.size(), 1u);
    EXPECT_LT(received.size(), static_cast<std::size_t>(Sent));
    EXPECT_GE(elapsed, 100ms);
}

TEST_F(SerialPortOverPty, SilentLineEndsOnTheFirstByteOrTotalTimeOut) {
    struct Case {
        std::chrono::milliseconds firstByte, silence, total, expectedEnd;
    };
    // The firmware driver's waits (200 ms for the first byte, 30 ms between
    // bytes) and a Modbus read whose total time-out is the shorter one.
    for (const Case& wait : {Case{200ms, 30ms, SerialPort::Unlimited, 200ms}, Case{5s, 80ms, 150ms, 150ms}}) {
        const auto start = Clock::now();
        EXPECT_TRUE(readBytes(8, wait.firstByte, wait.silence, wait.total).empty());
        const auto elapsed = Clock::now() - start;
        EXPECT_GE(elapsed, wait.expectedEnd);
        EXPECT_LT(elapsed, wait.expectedEnd + 1s);
    }
    // A zero time-out takes only what is already there.
    EXPECT_TRUE(readBytes(8, 0ms, 0ms).empty());
    peer.send({9});
    waitUntilQueued(1);
    EXPECT_EQ(readBytes(8, 0ms, 0ms), Bytes{9});
}

TEST_F(SerialPortOverPty, PurgeAndDiscardDropPendingInput) {
    for (auto drop : {&SerialPort::purge, &SerialPort::discardInput}) {
        peer.send({1, 2, 3, 4, 5});
        waitUntilQueued(5);
        EXPECT_FALSE((port.*drop)()) << port.lastErrorText();
        EXPECT_TRUE(readBytes(5, 50ms, 10ms).empty());
    }
}

TEST_F(SerialPortOverPty, ModemLinesAndDrainAreHarmlessWithoutLines) {
    EXPECT_FALSE(port.setRts(true)) << port.lastErrorText();
    EXPECT_FALSE(port.setRts(false)) << port.lastErrorText();
    EXPECT_FALSE(port.setDtr(true)) << port.lastErrorText();
    ASSERT_FALSE(port.write(Bytes{1, 2, 3}));
    EXPECT_FALSE(port.waitUntilSent()) << port.lastErrorText();
    EXPECT_EQ(peer.receive(3), (Bytes{1, 2, 3}));
}

#ifndef _WIN32
// Wine's COM port over a pseudo-terminal that socat links sees no hang-up,
// and socat keeps reading what nobody takes.
TEST_F(SerialPortOverPty, HangUpFailsTheReadInsteadOfWaiting) {
    peer.closePeer();
    Bytes buffer(8);
    const SerialPort::ReadResult result = port.read(buffer, 8, 10s, 10s);
    EXPECT_EQ(result.error, SerialError::IoFailed);
    EXPECT_EQ(result.count, 0u);
    EXPECT_NE(port.lastErrorText().find(peer.path()), std::string::npos) << port.lastErrorText();
}

TEST_F(SerialPortOverPty, WriteTimesOutWhenTheOutputQueueStaysFull) {
    // Nobody reads the peer side, so the queue fills and stays full.
    const Bytes lots(1 << 20, 0x55);
    EXPECT_EQ(port.write(lots, 100ms), SerialError::TimedOut);
    EXPECT_NE(port.lastErrorText().find("timed out"), std::string::npos) << port.lastErrorText();
}

#endif

TEST_F(SerialPortOverPty, MovedPortKeepsTheLineAndCloses) {
    SerialPort moved(std::move(port));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.write(Bytes{1}), SerialError::NotOpen);
    ASSERT_TRUE(moved.isOpen());
    EXPECT_EQ(moved.path(), SerialPort::devicePath(peer.path()));
    ASSERT_FALSE(moved.write(Bytes{7}));
    EXPECT_EQ(peer.receive(1), Bytes{7});

    EXPECT_FALSE(moved.close());
    EXPECT_EQ(moved.close(), SerialError::NotOpen);
    EXPECT_EQ(moved.nativeHandle(), SerialPort().nativeHandle());
}

#ifndef _WIN32
TEST(SerialPort, LineSettingsReachThePort) {
    struct Case {
        SerialSettings settings;
        bool twoStopBits, parityChecked, oddOrMark, constantParity;
    };
    // A pseudo-terminal stores speed, stop bits and the parity flags it is
    // given, but always reports 8 data bits without a parity bit (the exact
    // character format is checked in SerialSettingsTest).
    const Case cases[] = {
        {{9600, 8, SerialParity::None, SerialStopBits::One}, false, false, false, false},
        {{19200, 8, SerialParity::Even, SerialStopBits::Two}, true, true, false, false},
        {{1200, 7, SerialParity::Odd, SerialStopBits::One}, false, true, true, false},
        {{115200, 8, SerialParity::Mark, SerialStopBits::One}, false, true, true, true},
        {{256000, 8, SerialParity::Space, SerialStopBits::Two}, true, true, false, true},
    };
    PseudoTerminal peer;
    ASSERT_TRUE(peer.valid());
    for (const Case& line : cases) {
        SCOPED_TRACE(testing::Message() << line.settings.baudRate << " baud");
        SerialPort port;
        ASSERT_FALSE(port.open(peer.path(), line.settings)) << port.lastErrorText();
        termios attributes{};
        ASSERT_EQ(tcgetattr(port.nativeHandle(), &attributes), 0);

        EXPECT_EQ(CustomBaudRate::current(port.nativeHandle()), line.settings.baudRate);
        EXPECT_EQ((attributes.c_cflag & CSTOPB) != 0, line.twoStopBits);
        EXPECT_EQ((attributes.c_iflag & INPCK) != 0, line.parityChecked);
        EXPECT_EQ((attributes.c_cflag & PARODD) != 0, line.oddOrMark);
        EXPECT_EQ((attributes.c_cflag & CMSPAR) != 0, line.constantParity);
        EXPECT_EQ(attributes.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        EXPECT_EQ(attributes.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(attributes.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        EXPECT_EQ(attributes.c_oflag & OPOST, 0u);
        EXPECT_EQ(attributes.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    }
}

TEST(SerialPort, OpenFailuresSayWhy) {
    SerialPort port;
    EXPECT_EQ(port.open("/dev/ttyVantrelMissing", Line8N1), SerialError::OpenFailed);
    EXPECT_FALSE(port.isOpen());
    EXPECT_NE(port.lastErrorText().find("/dev/ttyVantrelMissing"), std::string::npos) << port.lastErrorText();
    EXPECT_NE(port.lastErrorText().find(std::strerror(ENOENT)), std::string::npos) << port.lastErrorText();

    EXPECT_EQ(port.open("", Line8N1), SerialError::OpenFailed);
    EXPECT_FALSE(SerialPort::canOpen("/dev/ttyVantrelMissing"));

    // A file that is no terminal has no line settings.
    EXPECT_EQ(port.open("/dev/null", Line8N1), SerialError::SettingsUnreadable);
    EXPECT_FALSE(port.isOpen());

    PseudoTerminal peer;
    ASSERT_TRUE(peer.valid());
    EXPECT_EQ(port.open(peer.path(), {9600, 9, SerialParity::None, SerialStopBits::One}),
              SerialError::SettingsRefused);
    EXPECT_FALSE(port.isOpen());

    // One user at a time, as a serial line allows.
    ASSERT_FALSE(port.open(peer.path(), Line8N1)) << port.lastErrorText();
    EXPECT_FALSE(SerialPort::canOpen(peer.path()));
    SerialPort second;
    EXPECT_EQ(second.open(peer.path(), Line8N1), SerialError::OpenFailed);
    EXPECT_NE(second.lastErrorText().find("in use"), std::string::npos) << second.lastErrorText();
    port.close();
    EXPECT_TRUE(SerialPort::canOpen(peer.path()));
    EXPECT_FALSE(second.open(peer.path(), Line8N1)) << second.lastErrorText();
}

#endif

TEST(SerialPort, ClosedPortRefusesEveryOperation) {
    SerialPort port;
    Bytes buffer(4);
    EXPECT_EQ(port.read(buffer, 4, 0ms, 0ms).error, SerialError::NotOpen);
    EXPECT_EQ(port.write(buffer), SerialError::NotOpen);
    EXPECT_EQ(port.setRts(true), SerialError::NotOpen);
    EXPECT_EQ(port.purge(), SerialError::NotOpen);
    EXPECT_EQ(port.close(), SerialError::NotOpen);
    EXPECT_EQ(make_error_code(SerialError::NotOpen).message(), "the port is not open");
}

#ifdef _WIN32
TEST(SerialPort, BareNamesAreComPortsOfTheDeviceNamespace) {
    EXPECT_EQ(SerialPort::devicePath("COM3"), "\\\\.\\COM3");
    EXPECT_EQ(SerialPort::devicePath("COM12"), "\\\\.\\COM12");
    EXPECT_EQ(SerialPort::devicePath("\\\\.\\COM5"), "\\\\.\\COM5");
}

TEST(SerialPort, OpenFailuresSayWhyOnWindows) {
    SerialPort port;
    EXPECT_EQ(port.open("COM199", Line8N1), SerialError::OpenFailed);
    EXPECT_FALSE(port.isOpen());
    EXPECT_NE(port.lastErrorText().find("COM199"), std::string::npos) << port.lastErrorText();
    EXPECT_FALSE(SerialPort::canOpen("COM199"));
    EXPECT_EQ(port.open("", Line8N1), SerialError::OpenFailed);

    // A device that is no serial port has no line settings.
    EXPECT_EQ(port.open("\\\\.\\NUL", Line8N1), SerialError::SettingsUnreadable);
    EXPECT_FALSE(port.isOpen());

    PseudoTerminal peer;
    ASSERT_TRUE(peer.valid()) << "no COM port pair (VANTREL_WINE_SERIAL_PAIRS)";
    EXPECT_EQ(port.open(peer.path(), {9600, 9, SerialParity::None, SerialStopBits::One}),
              SerialError::SettingsRefused);
    EXPECT_FALSE(port.isOpen());

    ASSERT_FALSE(port.open(peer.path(), Line8N1)) << port.lastErrorText();
    if (PseudoTerminal::portsAreExclusive()) {
        // One user at a time, as a serial line allows.
        EXPECT_FALSE(SerialPort::canOpen(peer.path()));
        SerialPort second;
        EXPECT_EQ(second.open(peer.path(), Line8N1), SerialError::OpenFailed);
        EXPECT_NE(second.lastErrorText().find("in use"), std::string::npos) << second.lastErrorText();
    }
    port.close();
    EXPECT_TRUE(SerialPort::canOpen(peer.path()));
}
#else
TEST(SerialPort, BareNamesLieInDev) {
    EXPECT_EQ(SerialPort::devicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(SerialPort::devicePath("/dev/pts/3"), "/dev/pts/3");
    EXPECT_EQ(SerialPort::devicePath("serial/by-id/usb-adapter"), "serial/by-id/usb-adapter");
}
#endif
