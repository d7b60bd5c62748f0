// instrument-sim --watch: the instrument takes a changed description while
// it serves (what it keeps and what it takes anew), the look at the file
// that notices the change, and the program reloading the file it serves.
#include "DeviceReader.h"
#include "FileChangeWatch.h"
#include "SimTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The tests below expect this description to give identifier 121, product code "0121", HR_SETP at
// 20, a new HR_GAIN at 19 starting at 3, no HR_OFFS, and password 1357; its file size also differs
// from the original's, and the watch test relies on that.
const std::string EditedDescription = SimFixtures + "edited_instrument.kdd";
const std::string OriginalDescription = SimFixtures + "simulated_instrument.kdd";

// Any failure text from the reader throws, so a test never runs against a partly read profile. The
// extension address 0x200 is the 512 that WatchingSimulator passes to the program, so both paths
// use the same profile.
InstrumentProfile editedProfile() {
    QString failure;
    const Device device = readDeviceDescription(QString::fromStdString(EditedDescription), &failure);
    if (!failure.isEmpty())
        throw std::runtime_error("fixture unreadable: " + failure.toStdString());
    InstrumentProfile profile = profileFromDevice(device);
    profile.extensionAddress = 0x200;
    return profile;
}

// A missing register becomes 0xDEAD, a value none of the expectations here use, so an absent
// register fails the comparison instead of passing as 0. The cast lets negative register contents
// compare as signed numbers.
std::int16_t readSigned(const SimulatedInstrument& instrument, std::uint16_t address) {
    return static_cast<std::int16_t>(instrument.readRegister(address).value_or(0xDEAD));
}

// The caller gives the request without its CRC; the CRC is appended here, and the whole RTU frame
// goes through answerRtuRequest.
ModbusBytes ask(SimulatedInstrument& instrument, const std::string& requestWithoutCrc) {
    return answerRtuRequest(instrument, withCrc(hexBytes(requestWithoutCrc)));
}

// Without overwrite_existing, copy_file throws when the target exists, and every test here
// replaces a file that is already there.
void copyFile(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// ---- The instrument takes a changed description ---------------------------------

TEST(DescriptionReload, RegistersThatRemainKeepTheirValuesWhereverTheyMoved) {
    SimulatedInstrument instrument(fixtureProfile(), 1);
    // Function 06 writes 0x012C = 300 to register 0x0010 = 16; a write-single answer echoes the
    // request, so the expected answer is the request with its CRC.
    ASSERT_EQ(hexText(ask(instrument, "01 06 00 10 01 2C")), hexText(withCrc(hexBytes("01 06 00 10 01 2C"))));
    ASSERT_TRUE(instrument.presetRegister("HR_SPAN", 77));

    // Values written before this call are checked after it: they follow their register by name,
    // not by address.
    instrument.replaceProfile(editedProfile());

    EXPECT_EQ(readSigned(instrument, 20), 300) << "HR_SETP moved from 16 to 20 with its value";
    EXPECT_EQ(readSigned(instrument, 18), 77) << "HR_SPAN stayed where it was";
    EXPECT_EQ(readSigned(instrument, 19), 3) << "the new HR_GAIN starts at its lower bound";
    EXPECT_FALSE(instrument.readRegister(16).has_value()) << "no register at 16 any more";
    EXPECT_FALSE(instrument.readRegister(17).has_value()) << "HR_OFFS is gone";
    // Function 03 at 0x0011 = 17 now gets exception 0x83 with code 02, the Modbus "illegal data
    // address".
    EXPECT_EQ(hexText(ask(instrument, "01 03 00 11 00 01")), hexText(withCrc(hexBytes("01 83 02"))));
}

TEST(DescriptionReload, IdentificationAndPasswordFollowTheNewDescription) {
    SimulatedInstrument instrument(fixtureProfile(), 1);
    instrument.replaceProfile(editedProfile());
    EXPECT_EQ(readSigned(instrument, 0), 121) << "the identification register answers the new identifier";
    EXPECT_EQ(instrument.profile().deviceIdentifier, 121);
    EXPECT_EQ(instrument.profile().productCode, "0121");
    EXPECT_EQ(readSigned(instrument, 40), 1357) << "the new description's password";
    // Writing register 0 with function 06 gets exception 0x86 02.
    EXPECT_EQ(hexText(ask(instrument, "01 06 00 00 00 05")), hexText(withCrc(hexBytes("01 86 02"))))
        << "the identification stays read-only";
}

TEST(DescriptionReload, WhatChangedWhileServingStays) {
    SimulatedInstrument instrument(fixtureProfile(), 1);
    // A password change (the current code, then the new one) and a move to address 9.
    ASSERT_EQ(hexText(ask(instrument, "01 47 00 28 09 A4")), hexText(withCrc(hexBytes("01 47 00 28 09 A4"))));
    // Each custom 0x47 request is expected to be answered by its own echo.
    ASSERT_EQ(hexText(ask(instrument, "01 47 02 00 00 63")), hexText(withCrc(hexBytes("01 47 02 00 00 63"))));
    // A successful write-single answer is 8 bytes: address, function, two register bytes, two
    // value bytes and two CRC bytes. This writes 9 to register 0x1E = 30.
    ASSERT_EQ(ask(instrument, "01 06 00 1E 00 09").size(), 8u);

    instrument.replaceProfile(editedProfile());

    // The address and access code set over the bus survive replaceProfile; only register layout
    // and identification come from the new description.
    EXPECT_EQ(instrument.modbusAddress(), 9);
    EXPECT_EQ(instrument.accessCode(), std::optional<std::uint16_t>(99))
        << "the code set by the password change, not the description's 1357";
    EXPECT_EQ(readSigned(instrument, 30), 9);
}

// ---- Noticing the change -------------------------------------------------------------

TEST(FileChangeWatch, ReportsAChangeOnceTheFileHasSettled) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("watched.kdd")).toStdString();
    copyFile(OriginalDescription, path);
    // The watch is created after the first copy, so the original file is its starting point.
    FileChangeWatch watch(path);
    EXPECT_FALSE(watch.changed()) << "nothing changed yet";

    copyFile(EditedDescription, path); // another size
    // A change is reported only when two looks in a row see the same new state; one look at a
    // fresh change is never enough.
    EXPECT_FALSE(watch.changed()) << "first look after the change: it may still be written";
    EXPECT_TRUE(watch.changed()) << "the same look twice: settled";
    EXPECT_FALSE(watch.changed()) << "reported once";

    // Saved by renaming a new file over it, with the same size: the inode tells.
    const std::string replacement = path + ".new";
    copyFile(EditedDescription, replacement);
    std::filesystem::rename(replacement, path);
    // This first look after the rename is discarded; the second look reports the change. The same
    // look-twice pattern follows for removal and return.
    watch.changed();
    EXPECT_TRUE(watch.changed());

    std::filesystem::remove(path);
    watch.changed();
    EXPECT_TRUE(watch.changed()) << "a file that went away is a change too";
    copyFile(OriginalDescription, path);
    watch.changed();
    EXPECT_TRUE(watch.changed()) << "and so is its return";
}

// ---- The program -----------------------------------------------------------------------

// A Modbus TCP read of one register at unit 1; the answer's PDU as hex.
std::string readOverTcp(std::uint16_t port, std::uint16_t address) {
    // The result of socket is not checked; if it fails, connect fails too and the function returns
    // an empty string.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) {
        // MBAP header: transaction 0x0007, protocol 0, length 6, unit 1, then the PDU 03 00 00 00
        // 01. Bytes 8 and 9 are the start address, high byte first.
        ModbusBytes frame = hexBytes("00 07 00 00 00 06 01 03 00 00 00 01");
        frame[8] = static_cast<std::uint8_t>(address >> 8);
        frame[9] = static_cast<std::uint8_t>(address & 0xFF);
        ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        ModbusBytes bytes;
        for (;;) {
            pollfd entry{fd, POLLIN, 0};
            std::uint8_t chunk[64];
            // Each wait for data is limited to 3 s; a timeout or poll error ends the read with
            // whatever has arrived.
            if (::poll(&entry, 1, 3000) <= 0)
                break;
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + got);
            // Byte 5 is the low byte of the MBAP length, which counts the bytes after the six
            // header bytes. For the answer "03 02 00 78" at unit 1 the length is 5, so the loop
            // stops at 11 bytes.
            if (bytes.size() >= 6 && bytes.size() >= 6u + bytes[5])
                break;
        }
        // The first 7 bytes are the MBAP header with the unit byte, so 00 07 00 00 00 05 01 03 02
        // 00 78 gives "03 02 00 78". Anything of 7 bytes or fewer leaves the answer empty.
        if (bytes.size() > 7)
            answer = hexText(ModbusBytes(bytes.begin() + 7, bytes.end()));
    }
    ::close(fd);
    return answer;
}

// Runs instrument-sim as a child process for one test. The first line on its standard output is
// taken as the endpoint, and the process is killed when this object goes out of scope.
class WatchingSimulator {
public:
    explicit WatchingSimulator(const QString& description) {
        // With "--tcp 0" the port is not known in advance, so the test relies on the first output
        // line ending in ":port".
        process_.start(QStringLiteral(VANTREL_OUTPUT_DIR "/instrument-sim"),
                       {"--description", description, "--watch", "--tcp", "0", "--extension-address", "512",
                        "--exit-with-parent"});
        // If the program does not start within 10 s, endpoint_ stays empty; the test asserts on
        // that before connecting.
        if (process_.waitForStarted(10000))
            endpoint_ = nextLine(10s);
    }
    // The process is killed and then waited for, so QProcess is not destroyed while its child
    // still runs.
    ~WatchingSimulator() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // The port is the text after the last ':'; an empty or non-numeric tail gives 0.
    std::uint16_t port() const { return static_cast<std::uint16_t>(endpoint_.section(':', -1).toUInt()); }
    const QString& endpoint() const { return endpoint_; }

    // Polls standard output in 50 ms steps until a whole line is buffered or the deadline passes.
    // On timeout it returns an empty QString; otherwise the line comes back with its newline
    // trimmed.
    QString nextLine(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!process_.canReadLine() && std::chrono::steady_clock::now() < deadline)
            process_.waitForReadyRead(50);
        return process_.canReadLine() ? QString::fromUtf8(process_.readLine()).trimmed() : QString();
    }
    // Standard error gathered until the text appears or the time is up.
    QString errorsUntil(const QString& text, std::chrono::milliseconds timeout) {
        // errors_ accumulates across calls, so text seen by an earlier call still counts. Standard
        // error is drained at each 50 ms step.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!errors_.contains(text) && std::chrono::steady_clock::now() < deadline) {
            process_.waitForReadyRead(50);
            errors_ += QString::fromUtf8(process_.readAllStandardError());
        }
        return errors_;
    }

private:
    QProcess process_;
    QString endpoint_;
    // Every line of standard error read so far, kept for the life of the process.
    QString errors_;
};

TEST(SimulatorWatch, ServesTheEditedDescriptionAndKeepsTheLastGoodOne) {
    QTemporaryDir folder;
    const QString watched = folder.filePath(QStringLiteral("my_model.kdd"));
    copyFile(OriginalDescription, watched.toStdString());
    WatchingSimulator sim(watched);
    ASSERT_FALSE(sim.endpoint().isEmpty());
    // "03 02 00 78": function 03, two data bytes, value 0x0078 = 120.
    EXPECT_EQ(readOverTcp(sim.port(), 0), "03 02 00 78") << "device identifier 120";

    copyFile(EditedDescription, watched.toStdString());
    // The program prints "reloaded" on standard output once it serves the changed file.
    EXPECT_EQ(sim.nextLine(3s), "reloaded");
    EXPECT_EQ(readOverTcp(sim.port(), 0), "03 02 00 79") << "device identifier 121";
    EXPECT_EQ(readOverTcp(sim.port(), 19), "03 02 00 03") << "the new register answers";
    EXPECT_EQ(readOverTcp(sim.port(), 17), "83 02") << "the removed register is refused";

    // A broken save: reported, the edited description still served.
    {
        // The inner block closes the stream, so the truncated content is on disk before the test
        // waits for the program's reaction.
        std::ofstream broken(watched.toStdString(), std::ios::trunc);
        broken << "<Device version=\"6\"><Identification>";
    }
    const QString errors = sim.errorsUntil(QStringLiteral("still serving"), 3s);
    EXPECT_TRUE(errors.contains(QStringLiteral("cannot read ") + watched)) << errors.toStdString();
    // After the failed read, register 19, which exists only in the edited description, still
    // answers with 3.
    EXPECT_EQ(readOverTcp(sim.port(), 19), "03 02 00 03");

    copyFile(OriginalDescription, watched.toStdString());
    EXPECT_EQ(sim.nextLine(3s), "reloaded") << "the file is served again once it reads";
    EXPECT_EQ(readOverTcp(sim.port(), 0), "03 02 00 78");
}

TEST(SimulatorWatch, NeedsADescriptionFile) {
    QProcess process;
    process.start(QStringLiteral(VANTREL_OUTPUT_DIR "/instrument-sim"),
                  {"--device-id", "110", "--watch", "--tcp", "0"});
    ASSERT_TRUE(process.waitForFinished(10000));
    // Starting --watch without --description makes the program exit with code 2 and never serve.
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("--watch needs --description FILE"));
}

} // namespace
