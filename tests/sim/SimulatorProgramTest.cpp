// instrument-sim run as a program: raw Modbus TCP, RTU over TCP and RTU over
// its pseudo-terminal, the report on stdout, the dump, clean exits; and an
// independent Modbus master (mbpoll) against it.
#include "ModbusCrc.h"
#include "SerialPort.h"
#include "SimTestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <climits>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Adjacent string literals join the build-time output directory and the program name into one
// path.
const QString Program = QStringLiteral(VANTREL_OUTPUT_DIR "/instrument-sim");
const QString Description = QString::fromStdString(SimFixtures + "simulated_instrument.kdd");

// One running simulator; killed at the end of the test if still running.
class SimProcess {
public:
    // Every run gets "--exit-with-parent" added to the copy passed in. The first report line is
    // then awaited for up to 10 s; if the process fails to start, endpoint_ stays empty and the
    // tests' ASSERT_NE on it stops them.
    explicit SimProcess(QStringList arguments) {
        process_.setProgram(Program);
        process_.setArguments(arguments << QStringLiteral("--exit-with-parent"));
        process_.start();
        if (!process_.waitForStarted(10000))
            return;
        endpoint_ = nextLine(10s);
    }
    // Kills a simulator that a failed assertion left running, waiting at most 5 s, so one test's
    // process never outlives it.
    ~SimProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // The first line: where to connect; empty when the program did not start.
    const std::string& endpoint() const { return endpoint_; }
    std::uint16_t port() const {
        return static_cast<std::uint16_t>(std::stoi(endpoint_.substr(endpoint_.rfind(':') + 1)));
    }

    // The next line of the report, or "" after the time-out.
    std::string nextLine(std::chrono::milliseconds timeout = 5s) {
        // Waits for a whole line, not just any bytes. It gives up at the deadline, when the
        // process has ended, or when waitForReadyRead fails, hence the second canReadLine check
        // below.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!process_.canReadLine()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= 0ms || process_.state() == QProcess::NotRunning ||
                !process_.waitForReadyRead(int(left.count())))
                break;
        }
        if (!process_.canReadLine())
            return {};
        // trimmed() drops the line ending, so lines compare equal to plain strings such as "write
        // 16=300".
        return process_.readLine().trimmed().toStdString();
    }

    // Sends SIGTERM and waits: true when the program ended by itself with status 0.
    bool terminate() {
        // On Unix QProcess::terminate sends SIGTERM. A crash, a kill or a non-zero exit code all
        // give false, as does still running after 10 s.
        process_.terminate();
        return process_.waitForFinished(10000) && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == 0;
    }
    // Returns whatever standard error holds so far; used only to explain failed assertions.
    QString errors() { return QString::fromUtf8(process_.readAllStandardError()); }

private:
    QProcess process_;
    std::string endpoint_;
};

// A plain TCP client on the loopback interface.
class TcpClient {
public:
    explicit TcpClient(std::uint16_t port) {
        // Only IPv4 loopback is used. SOCK_CLOEXEC keeps the socket from being inherited by
        // processes the test starts later.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            // A refused connection leaves fd_ at -1, which is what connected() reports.
            fd_ = -1;
        }
    }
    ~TcpClient() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool connected() const { return fd_ >= 0; }
    void send(const ModbusBytes& bytes) const {
        // MSG_NOSIGNAL turns a write to a peer that has closed into an error instead of a SIGPIPE
        // that would end the test run. As a gtest fatal assertion, a short send returns from
        // send() only, not from the test.
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    // Up to count bytes within the time-out; closed() tells whether the peer closed.
    ModbusBytes receive(std::size_t count, std::chrono::milliseconds timeout = 3s) {
        ModbusBytes bytes;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // closed_ is sticky, so once the peer has gone every later receive returns at once.
        while (bytes.size() < count && !closed_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{fd_, POLLIN, 0};
            // A time-out or poll error ends the loop, and the caller gets the bytes collected so
            // far, possibly none.
            if (left <= 0ms || ::poll(&entry, 1, int(left.count())) <= 0)
                break;
            std::uint8_t chunk[512];
            // Never asks for more than is still missing, e.g. at most 3 bytes once 12 of 15 have
            // arrived. Later bytes then stay in the socket for the next receive.
            const ssize_t got = ::recv(fd_, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
            // Zero, an orderly close, and a negative error both count as the peer having closed.
            if (got <= 0)
                closed_ = true;
            else
                bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    }
    bool closed() const { return closed_; }

private:
    int fd_ = -1;
    bool closed_ = false;
};

// A missing file reads as an empty string, so the dump checks then fail with the text shown.
std::string fileText(const QString& path) {
    std::ifstream in(path.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SimulatorProgram, ModbusTcpReadWriteMoveAndDumpOnSigterm) {
    QTemporaryDir folder;
    const QString dump = folder.filePath(QStringLiteral("dump.ini"));
    SimProcess sim({"--description", Description, "--tcp", "127.0.0.1:0", "--extension-address", "512",
                    "--dump-on-exit", dump});
    ASSERT_NE(sim.endpoint(), "") << sim.errors().toStdString();
    EXPECT_TRUE(sim.endpoint().starts_with("127.0.0.1:")) << sim.endpoint();

    TcpClient client(sim.port());
    ASSERT_TRUE(client.connected());
    client.send(hexBytes("00 01 00 00 00 06 01 03 00 00 00 03"));
    // Three registers from 0 come back as 0x0078, 0x0083 and 0x0014 (120, 131 and 20). The MBAP
    // length 9 counts the unit, function and byte count plus six data bytes.
    EXPECT_EQ(hexText(client.receive(15)), "00 01 00 00 00 09 01 03 06 00 78 00 83 00 14");
    // The request carries 0x0200, the 512 given as "--extension-address".
    client.send(hexBytes("00 02 00 00 00 06 01 46 02 00 00 01"));
    EXPECT_EQ(hexText(client.receive(11)), "00 02 00 00 00 05 01 46 02 09 A4");

    // This writes register 0x10 with 0x012C, i.e. 16 = 300. The answer echoes the request, and the
    // report shows the write.
    client.send(hexBytes("00 03 00 00 00 06 01 06 00 10 01 2C"));
    EXPECT_EQ(hexText(client.receive(12)), "00 03 00 00 00 06 01 06 00 10 01 2C");
    EXPECT_EQ(sim.nextLine(), "write 16=300");
    // Writing 9 to register 30 (0x1E) moves the unit: the report shows "address 9" right after the
    // write. From then on unit 1 gets exception 0x0B, function 0x83 being 0x03 with the error bit
    // set.
    client.send(hexBytes("00 04 00 00 00 06 01 06 00 1E 00 09"));
    EXPECT_EQ(client.receive(12).size(), 12u);
    EXPECT_EQ(sim.nextLine(), "write 30=9");
    EXPECT_EQ(sim.nextLine(), "address 9");
    client.send(hexBytes("00 05 00 00 00 06 01 03 00 10 00 01"));
    EXPECT_EQ(hexText(client.receive(9)), "00 05 00 00 00 03 01 83 0B") << "unit 1 is gone";

    // A second client at the same time, then a client that leaves mid-request.
    TcpClient second(sim.port());
    // The second client uses the new unit 9 and reads back the 300 (0x012C) written over the first
    // connection.
    second.send(hexBytes("00 01 00 00 00 06 09 03 00 10 00 01"));
    EXPECT_EQ(hexText(second.receive(11)), "00 01 00 00 00 05 09 03 02 01 2C");
    {
        TcpClient leaving(sim.port());
        // Only seven header bytes are sent before the client closes at the end of the block, so
        // the simulator must drop a half request.
        leaving.send(hexBytes("00 01 00 00 00 06 09"));
    }
    // Not Modbus TCP at all: that connection is closed, the others live on.
    TcpClient foreign(sim.port());
    foreign.send(hexBytes("47 45 54 20 2F 20 48 54 54 50"));
    // The answer is unimportant: receive waits up to 2 s, and closed() then shows whether the
    // simulator hung up.
    foreign.receive(1, 2s);
    EXPECT_TRUE(foreign.closed());
    second.send(hexBytes("00 02 00 00 00 06 09 03 00 1E 00 01"));
    // The second client still gets answers after the foreign one was closed: register 30 reads 9.
    EXPECT_EQ(hexText(second.receive(11)), "00 02 00 00 00 05 09 03 02 00 09");

    // The dump is written during the SIGTERM shutdown, so it is read only after a clean exit.
    ASSERT_TRUE(sim.terminate()) << sim.errors().toStdString();
    const std::string text = fileText(dump);
    for (const char* line : {"HR_SETP=300\n", "HR_ADDR=9\n", "ADDRESS=9\n", "ACCESSCODE=2468\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

TEST(SimulatorProgram, RtuOverTcpWithFaults) {
    SimProcess sim(
        {"--description", Description, "--rtu-over-tcp", "0", "--echo", "--noise", "2", "--drop-every", "2"});
    ASSERT_NE(sim.endpoint(), "") << sim.errors().toStdString();
    TcpClient client(sim.port());
    const ModbusBytes request = hexBytes("01 03 00 10 00 01 85 CF");
    client.send(request);
    // 17 bytes: the 8-byte request echoed, the 2 noise bytes 0x55, then the 7-byte answer with its
    // CRC.
    EXPECT_EQ(hexText(client.receive(17)), hexText(request) + " 55 55 01 03 02 00 0A 38 43");
    client.send(request);
    // With "--drop-every 2" only the echo of the second request arrives; the short 500 ms wait
    // keeps the test from sitting out the full 3 s.
    EXPECT_EQ(hexText(client.receive(17, 500ms)), hexText(request)) << "the second answer is dropped";
    EXPECT_TRUE(sim.terminate());
}

TEST(SimulatorProgram, CloseMidAnswerAndDelay) {
    SimProcess sim({"--description", Description, "--tcp", "0", "--close-mid-answer", "--delay", "200"});
    ASSERT_NE(sim.endpoint(), "") << sim.errors().toStdString();
    TcpClient client(sim.port());
    const auto sent = std::chrono::steady_clock::now();
    client.send(hexBytes("00 01 00 00 00 06 01 03 00 10 00 01"));
    // Only the first 5 of the 11 answer bytes arrive before the connection is closed.
    EXPECT_EQ(hexText(client.receive(11)), "00 01 00 00 00");
    // Measured from the send, so the 200 ms delay comes before any answer byte.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 200ms);
    client.receive(1, 2s);
    EXPECT_TRUE(client.closed());
    EXPECT_TRUE(sim.terminate());
}

TEST(SimulatorProgram, RtuOnItsPseudoTerminalWhichGoesAwayOnExit) {
    SimProcess sim({"--description", Description, "--pty", "--address", "7"});
    ASSERT_TRUE(sim.endpoint().starts_with("/dev/")) << sim.endpoint() << sim.errors().toStdString();
    const std::string path = sim.endpoint();
    {
        SerialPort port;
        // SerialPort's open, write and read results are tested as false on success, hence
        // ASSERT_FALSE.
        ASSERT_FALSE(port.open(path, SerialSettings{})) << port.lastErrorText();
        // Half a request, a pause, the rest: still one request.
        const ModbusBytes request = withCrc(hexBytes("07 03 00 00 00 03"));
        ASSERT_FALSE(port.write(std::span(request).first(3)));
        std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(port.write(std::span(request).subspan(3)));
        std::uint8_t buffer[64];
        // 11 bytes: address, function and byte count, six data bytes and the two CRC bytes.
        SerialPort::ReadResult got = port.read(buffer, 11, 3000ms, 100ms);
        EXPECT_EQ(hexText(ModbusBytes(buffer, buffer + got.count)),
                  hexText(withCrc(hexBytes("07 03 06 00 78 00 83 00 14"))));

        // Function 0x10 writes 8 to register 30, moving the unit from 7 to 8; its answer echoes
        // the start and count only.
        const ModbusBytes move = withCrc(hexBytes("07 10 00 1E 00 01 02 00 08"));
        ASSERT_FALSE(port.write(move));
        got = port.read(buffer, 8, 3000ms, 100ms);
        EXPECT_EQ(hexText(ModbusBytes(buffer, buffer + got.count)),
                  hexText(withCrc(hexBytes("07 10 00 1E 00 01"))));
        EXPECT_EQ(sim.nextLine(), "write 30=8");
        EXPECT_EQ(sim.nextLine(), "address 8");
        ASSERT_FALSE(port.write(withCrc(hexBytes("07 03 00 10 00 01"))));
        // A request to the old address 7 must get no bytes at all within 300 ms.
        EXPECT_EQ(port.read(buffer, 7, 300ms, 50ms).count, 0u) << "address 7 no longer answers";
    }
    ASSERT_TRUE(sim.terminate()) << sim.errors().toStdString();
    // A non-zero access() result means the device path no longer exists after the simulator ended.
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << "the pseudo-terminal outlived the simulator";
}

TEST(SimulatorProgram, RtuOnASerialPort) {
    // A pseudo-terminal stands in for the serial line: the simulator opens
    // its terminal side as a serial port, the test talks on the other side.
    int line = -1;
    int terminal = -1;
    char name[PATH_MAX] = {};
    // openpty hands back both sides and the terminal side's name; the simulator opens that name,
    // and the test reads and writes the other descriptor.
    ASSERT_EQ(::openpty(&line, &terminal, name, nullptr, nullptr), 0);
    SimProcess sim({"--description", Description, "--serial", name, "--baud", "19200", "--parity", "even"});
    EXPECT_EQ(sim.endpoint(), name) << sim.errors().toStdString();
    const ModbusBytes request = withCrc(hexBytes("01 03 00 11 00 01"));
    ASSERT_EQ(::write(line, request.data(), request.size()), ssize_t(request.size()));
    ModbusBytes answer;
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    // Collects the 7-byte answer in 100 ms polls until it is complete or 3 s have passed.
    while (answer.size() < 7 && std::chrono::steady_clock::now() < deadline) {
        pollfd entry{line, POLLIN, 0};
        if (::poll(&entry, 1, 100) > 0) {
            std::uint8_t chunk[16];
            const ssize_t got = ::read(line, chunk, sizeof chunk);
            if (got > 0)
                answer.insert(answer.end(), chunk, chunk + got);
        }
    }
    // Register 17 reads 0xFFFB, i.e. 65531 or -5 as a signed 16-bit value.
    EXPECT_EQ(hexText(answer), hexText(withCrc(hexBytes("01 03 02 FF FB"))));
    EXPECT_TRUE(sim.terminate());
    ::close(line);
    ::close(terminal);
}

TEST(SimulatorProgram, SurvivesGarbageFloodsAndClientsThatNeverRead) {
    SimProcess sim({"--description", Description, "--rtu-over-tcp", "0"});
    ASSERT_NE(sim.endpoint(), "") << sim.errors().toStdString();
    // A fixed seed makes the garbage the same on every run.
    std::mt19937 random(11);
    {
        TcpClient flood(sim.port());
        // Four rounds of 64 KiB random bytes, then 5000 requests of 8 bytes from a client that
        // never reads its answers. Both are closed at the end of the block.
        ModbusBytes garbage(64 * 1024);
        for (int round = 0; round < 4; ++round) {
            for (std::uint8_t& byte : garbage)
                byte = static_cast<std::uint8_t>(random());
            flood.send(garbage);
        }
        TcpClient deaf(sim.port());
        const ModbusBytes request = withCrc(hexBytes("01 03 00 10 00 01"));
        for (int i = 0; i < 5000; ++i)
            deaf.send(request);
    }
    std::this_thread::sleep_for(150ms); // long enough for the line to count as quiet
    TcpClient client(sim.port());
    client.send(withCrc(hexBytes("01 03 00 00 00 01")));
    // Register 0 reads 120 (0x0078), so the simulator still answers after the abuse.
    EXPECT_EQ(hexText(client.receive(7)), hexText(withCrc(hexBytes("01 03 02 00 78"))));
    EXPECT_TRUE(sim.terminate()) << sim.errors().toStdString();
}

// One read of register 16 over a fresh connection; true when it is answered.
bool readsOverANewConnection(std::uint16_t port, std::uint8_t transaction) {
    TcpClient client(port);
    if (!client.connected())
        return false;
    // The transaction number goes in the second byte, so each call's answer can be told apart.
    client.send({0x00, transaction, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x10, 0x00, 0x01});
    return hexText(client.receive(11)) ==
           hexText({0x00, transaction, 0x00, 0x00, 0x00, 0x05, 0x01, 0x03, 0x02, 0x00, 0x0A});
}

// Sixteen clients that connect and never send used to hold every place: a
// new client now takes the place of the one idle longest, and silent
// clients are closed after the idle time-out.
TEST(SimulatorProgram, SilentClientsNeverLockOthersOut) {
    SimProcess sim(
        {"--description", Description, "--tcp", "0", "--idle-timeout", "1500", "--max-connections", "16"});
    ASSERT_NE(sim.endpoint(), "") << sim.errors().toStdString();
    std::vector<std::unique_ptr<TcpClient>> silent;
    // Fills all 16 places; the 5 ms gaps give them a clear order from idle longest to idle
    // shortest.
    for (int i = 0; i < 16; ++i) {
        silent.push_back(std::make_unique<TcpClient>(sim.port()));
        ASSERT_TRUE(silent.back()->connected());
        std::this_thread::sleep_for(5ms); // so that the first is idle longest
    }
    // The 17th connection must be served, which needs one of the silent ones to give up its place.
    EXPECT_TRUE(readsOverANewConnection(sim.port(), 1));
    silent.front()->receive(1, 2s);
    EXPECT_TRUE(silent.front()->closed()) << "the client idle longest made room";
    // The others go once they have been silent for the idle time-out.
    silent.back()->receive(1, 5s);
    EXPECT_TRUE(silent.back()->closed());
    EXPECT_TRUE(readsOverANewConnection(sim.port(), 2));
    EXPECT_TRUE(sim.terminate()) << sim.errors().toStdString();
}

// Clients that stall half-way through a request or send garbage, far more
// of them than the simulator serves at once, never starve a well-behaved one.
TEST(SimulatorProgram, StalledAndGarbageClientsNeverStarveAWellBehavedOne) {
    for (const char* transport : {"--tcp", "--rtu-over-tcp"}) {
        SCOPED_TRACE(transport);
        SimProcess sim({"--description", Description, transport, "0"});
        ASSERT_NE(sim.endpoint(), "") << sim.errors().toStdString();
        const bool mbap = std::string(transport) == "--tcp";
        std::vector<std::unique_ptr<TcpClient>> abusers;
        std::mt19937 random(5);
        // Each round adds four clients, all kept open in abusers, so by the tenth round 40 are
        // open. Even ones stop half-way through a request: the 7-byte MBAP header, or 3 of 8 RTU
        // bytes. Odd ones send 32 random bytes.
        for (int round = 0; round < 10; ++round) {
            for (int i = 0; i < 4; ++i) {
                auto abuser = std::make_unique<TcpClient>(sim.port());
                if (i % 2 == 0) {
                    abuser->send(mbap ? hexBytes("00 01 00 00 00 06 01") : hexBytes("01 03 00"));
                } else {
                    ModbusBytes garbage(32);
                    for (std::uint8_t& byte : garbage)
                        byte = static_cast<std::uint8_t>(random());
                    abuser->send(garbage);
                }
                abusers.push_back(std::move(abuser));
            }
            if (mbap) {
                // The round number doubles as the transaction number, so each check expects its
                // own answer.
                EXPECT_TRUE(readsOverANewConnection(sim.port(), static_cast<std::uint8_t>(round)));
            } else {
                TcpClient client(sim.port());
                client.send(withCrc(hexBytes("01 03 00 10 00 01")));
                EXPECT_EQ(hexText(client.receive(7)), hexText(withCrc(hexBytes("01 03 02 00 0A"))));
            }
        }
        EXPECT_TRUE(sim.terminate()) << sim.errors().toStdString();
    }
}

// A reader that does not read the report used to stop the simulator at its
// next report line. Now the instrument goes on answering, the lines that do
// not fit are dropped with a note, and the report goes on once read again.
TEST(SimulatorProgram, AReaderThatDoesNotKeepUpLosesLinesNotAnswers) {
    SimProcess sim({"--description", Description, "--tcp", "0"});
    ASSERT_NE(sim.endpoint(), "") << sim.errors().toStdString();
    TcpClient client(sim.port());
    // Each request writes registers 16 to 18: three report lines. Nothing is
    // read from the report meanwhile.
    constexpr int Requests = 5000;
    // Every answer must arrive within 5 s although the report is never read meanwhile.
    for (int i = 0; i < Requests; ++i) {
        // The value is kept to 0..127 and the transaction byte wraps every 256 requests. The MBAP
        // length 0x0D counts unit, function, start, count, byte count and six data bytes.
        const auto value = static_cast<std::uint8_t>(i & 0x7F);
        const auto transaction = static_cast<std::uint8_t>(i & 0xFF);
        client.send({0x00, transaction, 0x00, 0x00, 0x00, 0x0D, 0x01, 0x10, 0x00, 0x10, 0x00, 0x03, 0x06,
                     0x00, value, 0x00, value, 0x00, value});
        ASSERT_EQ(client.receive(12, 5s).size(), 12u) << "request " << i << " went unanswered";
    }
    std::string line;
    int lines = 0;
    bool droppedNoted = false;
    // Drains the report until 2 s pass with no line; expects a dropped-lines note and fewer than
    // the 15000 lines written.
    while (!(line = sim.nextLine(2s)).empty()) {
        ++lines;
        droppedNoted = droppedNoted || (line.starts_with("dropped ") && line.ends_with(" lines"));
    }
    EXPECT_TRUE(droppedNoted);
    EXPECT_LT(lines, 3 * Requests);
    // Read again, the report goes on.
    client.send(hexBytes("00 01 00 00 00 06 01 06 00 10 01 2C"));
    EXPECT_EQ(client.receive(12).size(), 12u);
    // A fresh write is reported at once, so the report works again after being drained.
    EXPECT_EQ(sim.nextLine(), "write 16=300");
    EXPECT_TRUE(sim.terminate()) << sim.errors().toStdString();
}

TEST(SimulatorProgram, DescriptionFromTheBundledCatalogue) {
    SimProcess sim({"--device-id", "800", "--tcp", "0"});
    ASSERT_NE(sim.endpoint(), "") << sim.errors().toStdString();
    TcpClient client(sim.port());
    client.send(hexBytes("00 01 00 00 00 06 01 03 00 00 00 01"));
    // Register 0 reads 0x0320, which is 800, the same number as the device id.
    EXPECT_EQ(hexText(client.receive(11)), "00 01 00 00 00 05 01 03 02 03 20");
    EXPECT_TRUE(sim.terminate());
}

TEST(SimulatorProgram, RefusesBadCommandLinesAndDescriptions) {
    const struct {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{"--pty"}, 2},
        {{"--description", Description, "--tcp", "0", "--address", "0"}, 2},
        {{"--description", QString::fromStdString(SimFixtures + "no_such.kdd"), "--tcp", "0"}, 1},
        {{"--device-id", "4242", "--tcp", "0"}, 1},
        {{"--description", Description, "--serial", "/dev/no-such-port"}, 1},
        {{"--description", Description, "--tcp", "0", "--values", "/no/such/values.cfg"}, 1},
    };
    for (const auto& c : cases) {
        QProcess process;
        process.start(Program, c.arguments);
        ASSERT_TRUE(process.waitForFinished(10000)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << "nothing to connect to";
        EXPECT_FALSE(process.readAllStandardError().isEmpty());
    }
}

// ---- An independent Modbus master --------------------------------------------------

struct MbpollRun {
    // Stays -1 only if no result is filled in.
    int exitCode = -1;
    std::string output;
};

MbpollRun mbpoll(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("mbpoll"), arguments);
    // A run still going after 20 s is killed; its output so far is returned either way.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitCode(), process.readAllStandardOutput().toStdString()};
}

class SimulatorWithMbpoll : public testing::Test {
protected:
    void SetUp() override {
        // The mbpoll tests are skipped, not failed, when mbpoll is not on the PATH.
        if (QStandardPaths::findExecutable(QStringLiteral("mbpoll")).isEmpty())
            GTEST_SKIP() << "mbpoll is not installed (scripts/install-deps.sh installs it)";
    }
};

TEST_F(SimulatorWithMbpoll, ReadsAndWritesOverModbusTcp) {
    SimProcess sim({"--description", Description, "--tcp", "0"});
    ASSERT_NE(sim.endpoint(), "");
    const QString port = QString::number(sim.port());
    MbpollRun run = mbpoll(
        {"-m", "tcp", "-p", port, "-a", "1", "-t", "4", "-0", "-r", "0", "-c", "3", "-1", "127.0.0.1"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The same three values, 120, 131 and 20, as the raw request in the first test.
    for (const char* line : {"[0]: \t120", "[1]: \t131", "[2]: \t20"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;

    run =
        mbpoll({"-m", "tcp", "-p", port, "-a", "1", "-t", "4", "-0", "-r", "16", "-1", "127.0.0.1", "65494"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(sim.nextLine(), "write 16=-42");
    EXPECT_TRUE(sim.terminate());
}

TEST_F(SimulatorWithMbpoll, ReadsAndWritesRtuOnThePseudoTerminal) {
    SimProcess sim({"--description", Description, "--pty", "--address", "5"});
    ASSERT_NE(sim.endpoint(), "");
    const QString path = QString::fromStdString(sim.endpoint());
    // The "-a 5" here must match "--address 5" given to the simulator.
    const QStringList rtu = {"-m", "rtu", "-b", "9600", "-P", "none", "-a", "5", "-t", "4", "-0"};
    MbpollRun run = mbpoll(rtu + QStringList{"-r", "16", "-c", "3", "-1", path});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* line : {"[16]: \t10", "[17]: \t65531 (-5)", "[18]: \t0"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;

    // Two values written from register 16 give two report lines, in register order.
    run = mbpoll(rtu + QStringList{"-r", "16", "-1", path, "333", "444"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(sim.nextLine(), "write 16=333");
    EXPECT_EQ(sim.nextLine(), "write 17=444");
    EXPECT_TRUE(sim.terminate());
}

} // namespace
