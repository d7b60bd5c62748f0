// instrument-sim playing the bootloader of a serial model over its
// pseudo-terminal, driven by the firmware library's own serial driver and
// bootloader exchanges through whole updates, in the order the update steps
// send them; and what it answers to broken frames on the wire.
#include "BootloaderExchanges.h"
#include "HardDrvSerial.h"
#include "ModbusImage.h"
#include "ModelTable.h"
#include "ReflashCrc.h"
#include "SimulatorProcess.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace reflash;

namespace {

// The firmware images are read from the source tree's data folder through the build-defined path.
const std::string Firmwares = VANTREL_DATA_SOURCE_DIR "/firmwares/";
// Five is the per-command try limit used by both writeBlocks and the withRetries lambda.
constexpr int BlockTries = 5;

std::vector<std::uint8_t> fileBytes(const QString& path) {
    // The istreambuf_iterator pair reads the file in binary; a missing file yields an empty
    // vector.
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The report lines so far. The simulator prints them before it answers the
// request that caused them, so they are there once the answer has come.
std::vector<std::string> reportLines(SimulatorProcess& sim) {
    std::vector<std::string> lines;
    // Successive calls return only the lines reported since the previous call, as the extended
    // test's second check, which starts again at "write 1026=16", shows.
    for (const QString& line : sim.reportLines(std::chrono::milliseconds(100)))
        lines.push_back(line.toStdString());
    return lines;
}

// The library's side of the line: its serial driver on the simulator's
// pseudo-terminal, real time.
class BootloaderProgramTest : public testing::Test {
protected:
    void start(QStringList arguments, std::uint16_t model) {
        // --pty is always appended so that the simulator exposes a pseudo-terminal. Its endpoint
        // must be a /dev path, or the simulator's errors are printed.
        sim = std::make_unique<SimulatorProcess>(arguments << QStringLiteral("--pty"));
        ASSERT_TRUE(sim->endpoint().startsWith(QStringLiteral("/dev/"))) << sim->errors().toStdString();
        serial.SetPortName(sim->endpoint().toStdString());
        ASSERT_TRUE(serial.Open());
        // The frame address and the register both come from the model number; model 99, for
        // instance, answers at frame address 246.
        address = ModelFrameAddress(model);
        reg = ModelRegister(model);
    }

    std::optional<Identification> identify() { return Identify(serial, clock, address); }

    bool write(RegisterLayout layout, std::uint8_t function, std::uint16_t value) {
        return WriteRegister(serial, clock, address, layout, function, reg, value, 3, true);
    }

    // Commands default to ExtendedCommandTimeoutMs; writeBlocks and withRetries pass the shorter
    // ExtendedBlockTimeoutMs.
    ExtendedOutcome exchange(const Frame& request, std::uint32_t timeoutMs = ExtendedCommandTimeoutMs) {
        return ExtendedExchange(serial, clock, request, timeoutMs);
    }

    // The extended block writes: each block up to five tries with a 500 ms
    // reply time-out, as the write step makes them.
    bool writeBlocks(std::span<const std::uint8_t> payload, std::size_t blockSize) {
        for (std::size_t offset = 0; offset < payload.size();) {
            // The last block is whatever remains. With a block size of 240, a 700-byte payload
            // goes out at offsets 0, 240 and 480, with 240, 240 and 220 bytes.
            const std::size_t length = std::min(blockSize, payload.size() - offset);
            const Frame block =
                ExtendedBlock(address, static_cast<std::uint32_t>(offset), payload.subspan(offset, length));
            // Tries are counted per block, and the fifth failure of any one block abandons the
            // whole write.
            int tries = 0;
            while (exchange(block, ExtendedBlockTimeoutMs) != ExtendedOutcome::Done)
                if (++tries == BlockTries)
                    return false;
            // The offset moves on only after a Done, so a failed block is sent again at the same
            // offset.
            offset += length;
        }
        return true;
    }

    // Raw bytes out, and what comes back before the line is quiet.
    std::vector<std::uint8_t> send(const Frame& frame) {
        // A failed write returns an empty vector, the same as a frame that got no answer.
        if (!serial.Write(frame))
            return {};
        std::vector<std::uint8_t> reply(256);
        std::size_t received = 0;
        serial.Read(reply, 0, received);
        // The reply is cut to the bytes actually received, capped by the 256-byte buffer.
        reply.resize(received);
        return reply;
    }

    std::unique_ptr<SimulatorProcess> sim;
    HardDrvSerial serial;
    SystemClock clock;
    std::uint8_t address = 0;
    std::uint16_t reg = 0;
    QTemporaryDir folder;
    // The simulator stores the image it receives at this path, given through --image-dump.
    const QString dump = folder.filePath(QStringLiteral("image.bin"));
};

TEST_F(BootloaderProgramTest, ExtendedBootloaderTakesTheWholePayloadFromTheApplicationOn) {
    const ModbusImage image = LoadModbusImage(Firmwares + "KW-512_v110.cbin", 512);
    ASSERT_EQ(image.error, 0);
    // The application reports revision V1.02, which ExpectedBootloader turns, together with the
    // model, into the bootloader identifier checked below.
    start({"--bootloader", "512", "--revision", "V1.02", "--image-dump", dump}, 512);

    // Application: the identification names the bootloader, the request leads into it.
    std::optional<Identification> id = identify();
    ASSERT_TRUE(id);
    EXPECT_EQ(id->ProductCode(), "0050");
    EXPECT_EQ(BootloaderFromIdentification(*id).identifier, ExpectedBootloader(512, 102));
    EXPECT_FALSE(IsBootloaderProductCode(id->ProductCode()));
    EXPECT_TRUE(SendPreparation(serial, clock, address, 1, 2));
    ASSERT_TRUE(write(RegisterLayout::Single, 0x06, 16));
    ASSERT_TRUE(write(RegisterLayout::Single, 0x06, 18));
    // The mode change is reported only after the second write, so both writes come before it in
    // the report.
    EXPECT_EQ(reportLines(*sim),
              (std::vector<std::string>{"write 1026=16", "write 1026=18", "mode bootloader"}));

    // Bootloader: version 110, so the extended commands with the payload only.
    id = identify();
    ASSERT_TRUE(id);
    EXPECT_TRUE(IsBootloaderProductCode(id->ProductCode())) << id->ProductCode();
    EXPECT_EQ(BootloaderFromIdentification(*id).identifier, 80);
    EXPECT_EQ(VersionDigits(id->Revision()), 110u);
    // Once in the bootloader, the model register is written with the Multiple layout and function
    // 0x10 before the extended commands.
    ASSERT_TRUE(WriteRegister(serial, clock, address, RegisterLayout::Multiple, 0x10, reg, 16, 1, true));
    EXPECT_EQ(exchange(ExtendedBootloaderIdentifier(address, image.bootloader)), ExtendedOutcome::Done);
    EXPECT_EQ(exchange(ExtendedFirmwareVersion(address, image.firmwareVersion)), ExtendedOutcome::Done);
    EXPECT_EQ(exchange(ExtendedImageSize(address, image.bytesRead)), ExtendedOutcome::Done);
    EXPECT_EQ(exchange(ExtendedErase(address)), ExtendedOutcome::Done);
    ASSERT_TRUE(writeBlocks(image.Payload(), ModelBlockSize(512)));
    EXPECT_EQ(exchange(ExtendedFinish(address)), ExtendedOutcome::Done);
    // The simulator reports only the payload length, not bytesRead, and the dump below likewise
    // holds the payload alone.
    const std::string imageLine = "image " + std::to_string(image.payloadLength);
    EXPECT_EQ(reportLines(*sim), (std::vector<std::string>{"write 1026=16", imageLine}));
    EXPECT_EQ(fileBytes(dump), std::vector<std::uint8_t>(image.Payload().begin(), image.Payload().end()));

    // Back to the application, which now runs the new firmware.
    ASSERT_TRUE(WriteRegister(serial, clock, address, RegisterLayout::Multiple, 0x10, reg, 15, 1, true));
    ASSERT_TRUE(WriteRegister(serial, clock, address, RegisterLayout::Multiple, 0x10, reg, 18, 1, true));
    EXPECT_EQ(
        reportLines(*sim),
        (std::vector<std::string>{"write 1026=15", "write 1026=18",
                                  "firmware " + std::to_string(image.firmwareVersion), "mode application"}));
    // A second identification proves the switch back: the revision digits now equal the image's
    // firmware version.
    id = identify();
    ASSERT_TRUE(id);
    EXPECT_FALSE(IsBootloaderProductCode(id->ProductCode()));
    EXPECT_EQ(VersionDigits(id->Revision()), image.firmwareVersion);
}

TEST_F(BootloaderProgramTest, LegacyBootloaderTakesTheWholeFileHeaderIncluded) {
    const ModbusImage image = LoadModbusImage(Firmwares + "KP-199_v121.cbin", 99);
    ASSERT_EQ(image.error, 0);
    start({"--bootloader", "KP-199", "--bootloader-revision", "V1.05", "--image-dump", dump}, 99);

    std::optional<Identification> id = identify();
    ASSERT_TRUE(id) << "model 99 answers at its frame address, 246";
    EXPECT_EQ(BootloaderFromIdentification(*id).identifier, 336);
    // On this model the two writes into the bootloader use function 0x47 with the Multiple layout.
    ASSERT_TRUE(write(RegisterLayout::Multiple, 0x47, 16));
    ASSERT_TRUE(write(RegisterLayout::Multiple, 0x47, 18));
    id = identify();
    ASSERT_TRUE(id);
    EXPECT_TRUE(IsBootloaderProductCode(id->ProductCode()));
    EXPECT_EQ(BootloaderFromIdentification(*id).identifier, 336) << "a port scan finds it again";
    EXPECT_EQ(VersionDigits(id->Revision()), 105u);

    // Erase in two phases, each confirmed by the model register reading 2.
    ASSERT_TRUE(write(RegisterLayout::Single, 0x06, 2));
    EXPECT_EQ(ReadRegister(serial, clock, address, reg), 2);
    ASSERT_TRUE(write(RegisterLayout::Single, 0x06, 3));
    EXPECT_EQ(ReadRegister(serial, clock, address, reg), 2);

    // The legacy bootloader takes the first bytesRead bytes of the loaded file, header included.
    const std::span<const std::uint8_t> file(image.bytes.data(), image.bytesRead);
    const std::size_t blockSize = ModelBlockSize(99);
    // Streaming the offset names the block that failed.
    for (std::size_t offset = 0; offset < file.size(); offset += blockSize)
        ASSERT_TRUE(SendLegacyBlock(serial, clock, address, static_cast<std::uint32_t>(offset),
                                    file.subspan(offset, std::min(blockSize, file.size() - offset))))
            << offset;
    ASSERT_TRUE(write(RegisterLayout::Single, 0x06, 17));
    EXPECT_EQ(ReadRegister(serial, clock, address, reg), 2) << "the committed file checked";
    EXPECT_EQ(fileBytes(dump), std::vector<std::uint8_t>(file.begin(), file.end()));

    ASSERT_TRUE(write(RegisterLayout::Single, 0x06, 18));
    id = identify();
    ASSERT_TRUE(id);
    EXPECT_FALSE(IsBootloaderProductCode(id->ProductCode()));
    EXPECT_EQ(VersionDigits(id->Revision()), 121u);
    // Only the last two report lines are fixed; earlier lines record the writes and phases.
    const std::vector<std::string> lines = reportLines(*sim);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"firmware 121", "mode application"}));
}

TEST_F(BootloaderProgramTest, LostAnswersCostATryAndTheBlockIsWrittenAgain) {
    // Every third answer is lost: the library's retries resend the same
    // command or block, and the image still arrives whole.
    start({"--bootloader", "544", "--mode", "bootloader", "--drop-every", "3", "--image-dump", dump}, 544);
    // The byte pattern i * 13 + 5 varies from one byte to the next, so a block stored at the wrong
    // offset or written twice would show in the dump.
    std::vector<std::uint8_t> payload(700);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 13 + 5);
    ASSERT_TRUE(WriteRegister(serial, clock, address, RegisterLayout::Multiple, 0x10, reg, 16, 1, true));
    // Commands get the same five tries as blocks, each with the block time-out, because any answer
    // may be the one dropped.
    const auto withRetries = [&](const Frame& request) {
        for (int tries = 0; tries < BlockTries; ++tries)
            if (exchange(request, ExtendedBlockTimeoutMs) == ExtendedOutcome::Done)
                return true;
        return false;
    };
    EXPECT_TRUE(withRetries(ExtendedImageSize(address, static_cast<std::uint32_t>(payload.size() + 12))));
    EXPECT_TRUE(withRetries(ExtendedErase(address)));
    ASSERT_TRUE(writeBlocks(payload, ModelBlockSize(544)));
    EXPECT_TRUE(withRetries(ExtendedFinish(address)));
    // Despite the lost answers, the dump equals the payload, so a block sent again at the same
    // offset replaces, rather than adds to, what is stored.
    EXPECT_EQ(fileBytes(dump), payload);
}

TEST_F(BootloaderProgramTest, BrokenFramesOnTheWire) {
    start({"--bootloader", "512", "--mode", "bootloader"}, 512);
    ASSERT_TRUE(WriteRegister(serial, clock, address, RegisterLayout::Multiple, 0x10, reg, 16, 1, true));
    ASSERT_EQ(exchange(ExtendedImageSize(address, 12 + 16)), ExtendedOutcome::Done);
    ASSERT_EQ(exchange(ExtendedErase(address)), ExtendedOutcome::Done);
    const std::vector<std::uint8_t> data(16, 0x3C);

    // A wrong CRC: never answered.
    Frame badCrc = ExtendedBlock(address, 0, data);
    // Flipping the lowest bit of the last byte breaks only the CRC.
    badCrc.back() ^= 0x01;
    EXPECT_EQ(send(badCrc), std::vector<std::uint8_t>{});

    // A length byte that does not fit the frame, under a good CRC: exception 03.
    for (const int change : {-1, +1}) {
        // The old CRC is removed, byte 3 is moved one below or one above, and a fresh CRC is
        // appended, so only the length byte is wrong.
        Frame wrongLength = ExtendedBlock(address, 0, data);
        wrongLength.resize(wrongLength.size() - 2);
        wrongLength[3] = static_cast<std::uint8_t>(wrongLength[3] + change);
        AppendFrameCrc(wrongLength);
        // The expected reply is the address, 0xAB and exception code 03, followed by its own CRC.
        Frame expected{address, 0xAB, 0x03};
        AppendFrameCrc(expected);
        EXPECT_EQ(send(wrongLength), expected) << change;
        EXPECT_EQ(exchange(wrongLength, ExtendedBlockTimeoutMs), ExtendedOutcome::NoAnswer)
            << "an exception is no checked reply";
    }

    // Nothing of it was stored: the good block and the finish go through.
    EXPECT_EQ(exchange(ExtendedBlock(address, 0, data), ExtendedBlockTimeoutMs), ExtendedOutcome::Done);
    EXPECT_EQ(exchange(ExtendedFinish(address)), ExtendedOutcome::Done);
}

TEST_F(BootloaderProgramTest, LegacyBlockWithAWrongLengthFieldIsRefused) {
    // The simulator starts directly in bootloader mode, and the two phase writes below come before
    // any block, as in the legacy update.
    start({"--bootloader", "100", "--mode", "bootloader", "--bootloader-revision", "V1.00"}, 100);
    ASSERT_TRUE(write(RegisterLayout::Single, 0x06, 2));
    ASSERT_TRUE(write(RegisterLayout::Single, 0x06, 3));
    Frame block = LegacyBlock(address, 0, std::vector<std::uint8_t>(20, 0x11));
    block.resize(block.size() - 2);
    block[7] = 21; // one more than the data
    AppendFrameCrc(block);
    // A wrong length gets the exception reply built here: the address, 0xC8 and code 03.
    Frame expected{address, 0xC8, 0x03};
    AppendFrameCrc(expected);
    EXPECT_EQ(send(block), expected);
    // SendLegacyBlock refuses 241 bytes but accepts 240, so the limit for this model lies between
    // the two.
    EXPECT_FALSE(SendLegacyBlock(serial, clock, address, 0, std::vector<std::uint8_t>(241, 0)))
        << "longer than the block size";
    EXPECT_TRUE(SendLegacyBlock(serial, clock, address, 0, std::vector<std::uint8_t>(240, 0)));
}

TEST(BootloaderProgramOptions, RefusesModelsWithoutASerialBootloaderAndStrayOptions) {
    const struct {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{"--bootloader", "800", "--pty"}, 2},   // a HID model
        {{"--bootloader", "KX-48", "--pty"}, 2}, // by name, HID too
        {{"--bootloader", "512", "--mode", "sleeping", "--pty"}, 2},
        {{"--device-id", "800", "--mode", "bootloader", "--pty"}, 2},
        {{"--device-id", "800", "--image-dump", "x.bin", "--pty"}, 2},
    };
    for (const auto& c : cases) {
        QProcess process;
        // Each set of arguments must make the simulator exit by itself with code 2 within ten
        // seconds; a hang fails the wait instead of stalling the test.
        process.start(simulatorProgram(), c.arguments);
        ASSERT_TRUE(process.waitForFinished(10000)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
    }
}

} // namespace
