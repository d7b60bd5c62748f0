// Updates of a serial model through the exported functions against an
// instrument scripted for each test over a pseudo-terminal: a block whose
// answer is lost, a request into the bootloader that needs a second attempt,
// and a failure at each step of the update.
#include "ReflashCrc.h"
#include "ReflashDllSupport.h"
#include "ScriptedModbusBootloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Block offsets in the requests advance in steps of this size, and the payloads below are measured
// in it.
constexpr std::size_t BlockSize = 192; // model 512's

// Reads bytes 5 to 8 of the request as a big-endian offset: 00 00 00 C0 gives 192. The top byte is
// widened to 32 bits before the shift by 24; the lower bytes fit in int after promotion.
std::uint32_t BlockOffset(const Bytes& request) {
    return static_cast<std::uint32_t>(request[5]) << 24 | request[6] << 16 | request[7] << 8 | request[8];
}

// Sub-command 0x04 is the one whose requests carry a block offset in the tests here.
bool IsBlockAt(const Bytes& request, std::uint32_t offset) {
    return ExtendedSubCommand(request) == 0x04 && BlockOffset(request) == offset;
}

class ScriptedUpdateTest : public ReflashDllTest {
protected:
    // The device must exist before the line starts, since the line's thread calls it. The port is
    // named only after ReflashInit has set up the drivers.
    void start(ScriptedModbusBootloader::Settings settings, const char* portDescription = "KW-512") {
        device = std::make_unique<ScriptedModbusBootloader>(settings);
        ASSERT_TRUE(line.valid());
        // answer is read on every request, so a test may set it before or after start. It runs on
        // the line's thread, which is why the counters tests share with it are atomic.
        line.start(
            [this](const Bytes& request) { return answer ? answer(request) : device->Answer(request); });
        ASSERT_EQ(ReflashInit(), 1);
        ReflashSetPortName(line.path().c_str(), portDescription);
    }

    // Lists the offsets in the order the device stored them, repeats included, so a retried block
    // appears twice.
    std::vector<std::uint32_t> blockOffsets() const {
        std::vector<std::uint32_t> offsets;
        for (const Bytes& block : device->Blocks())
            offsets.push_back(BlockOffset(block));
        return offsets;
    }

    // 5 × 192 + 40 = 1000 bytes, which is six blocks at offsets 0, 192, 384, 576, 768 and 960; the
    // last block holds 40 bytes.
    const Bytes payload = PatternPayload(5 * BlockSize + 40);
    const std::string image = WriteTemporaryFile("KW-512_v110.cbin", ModbusImageBytes("0050", 110, payload));
    std::unique_ptr<ScriptedModbusBootloader> device;
    // Replaces the device's answers when set (runs on the line's thread).
    std::function<Bytes(const Bytes&)> answer;
    // Last, so that its thread ends before the device goes.
    PtyInstrument line;
};

TEST_F(ScriptedUpdateTest, ABlockWhoseAnswerWasLostCountsAsWrittenWhenTheRetryFindsTheBootloaderMovedOn) {
    std::atomic<int> secondBlockSends{0};
    answer = [&](const Bytes& request) {
        // The device answers first, so the block is stored even when its reply is then dropped or
        // replaced.
        Bytes reply = device->Answer(request);
        if (!IsBlockAt(request, BlockSize))
            return reply;
        // Only sends of the block at offset 192 are counted: the first reply is lost and the
        // second is replaced.
        const int send = ++secondBlockSends;
        if (send == 1)
            return Bytes{}; // stored, but the answer is lost
        // The retry is answered for another sub-command (the image size).
        Bytes other{1, 0x2B, 0x80, 0x01, 0x03};
        reflash::AppendFrameCrc(other);
        return other;
    };
    start({});
    ASSERT_EQ(RunUpdate(image, 512), "");
    EXPECT_EQ(secondBlockSends, 2);
    // 192 appears twice, once for the lost answer and once for the retry; the update then goes on
    // at 384 without a third try.
    const std::vector<std::uint32_t> expected = {0, 192, 192, 384, 576, 768, 960};
    EXPECT_EQ(blockOffsets(), expected) << "no third try of the block, and the next block follows";
    // Storing the block at 192 twice still leaves the device with exactly the payload.
    EXPECT_EQ(device->Image(), payload);
}

TEST_F(ScriptedUpdateTest, AnAnswerForAnotherSubCommandWithoutALostAnswerBeforeCostsATry) {
    std::atomic<int> sends{0};
    answer = [&](const Bytes& request) {
        Bytes reply = device->Answer(request);
        // The first five sends of block 0 get a reply for another sub-command. The library gives
        // up at the fifth, so the sixth, real reply is never reached.
        if (IsBlockAt(request, 0) && ++sends <= 5) {
            Bytes other{1, 0x2B, 0x80, 0x01, 0x03};
            reflash::AppendFrameCrc(other);
            return other;
        }
        return reply;
    };
    start({});
    EXPECT_EQ(RunUpdate(image, 512), "write");
    EXPECT_EQ(sends, 5) << "five tries, none counted as written";
}

// Keeps each description once per run of repeats: consecutive samples of the same text add one
// entry. A null description is skipped.
void REFLASH_CALL KeepDescriptions(void* user) {
    const char* text = ReflashGetUpdateStepDescription();
    auto& seen = *static_cast<std::vector<std::string>*>(user);
    if (text && (seen.empty() || seen.back() != text))
        seen.emplace_back(text);
}

TEST_F(ScriptedUpdateTest, TheRequestIntoTheBootloaderIsTriedAgainAndTheAttemptShows) {
    std::atomic<int> firstHalves{0};
    answer = [&](const Bytes& request) {
        // The first request's first half goes unanswered.
        if (WritesValue(request, 16) && !device->InBootloader() && ++firstHalves == 1)
            return Bytes{};
        return device->Answer(request);
    };
    start({});
    std::vector<std::string> seen;
    ReflashSetMessagePump(KeepDescriptions, &seen);
    ASSERT_EQ(RunUpdate(image, 512), "");
    EXPECT_EQ(firstHalves, 2);
    // The attempt number shows in the description: a second attempt is seen, a third never is.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Entrando no modo bootloader ... 1/3"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Entrando no modo bootloader ... 2/3"), seen.end());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), "Entrando no modo bootloader ... 3/3"), seen.end());
}

// failingCall is the name RunUpdate gives for the step that failed, and error is what
// ReflashGetError reads after it. silent selects the requests the device leaves unanswered, adjust
// changes the device's settings, and missingPort names a port that does not exist.
struct FailureCase {
    const char* name;
    const char* failingCall;
    std::uint8_t error;
    std::function<bool(const Bytes&)> silent;
    std::function<void(ScriptedModbusBootloader::Settings&)> adjust;
    const char* portDescription = "KW-512";
    bool missingPort = false;
};

TEST_F(ReflashDllTest, EachStepFailsOnItsOwnFault) {
    const FailureCase cases[] = {
        {"port names another model", "enter", 15, nullptr, nullptr, "KW-544"},
        {"port does not open", "enter", 14, nullptr, nullptr, "KW-512", true},
        {"request into the bootloader unanswered", "enter", 0,
         [](const Bytes& r) { return WritesValue(r, 16) && r[1] == 0x06; }, nullptr},
        {"bootloader identifier unanswered", "init", 0,
         [](const Bytes& r) { return ExtendedSubCommand(r) == 1; }, nullptr},
        {"erase unanswered", "erase", 0, [](const Bytes& r) { return ExtendedSubCommand(r) == 0; }, nullptr},
        {"third block unanswered", "write", 0, [](const Bytes& r) { return IsBlockAt(r, 2 * BlockSize); },
         nullptr},
        {"finish unanswered", "size", 0, [](const Bytes& r) { return ExtendedSubCommand(r) == 5; }, nullptr},
        {"leaving the bootloader unanswered", "app", 0, [](const Bytes& r) { return WritesValue(r, 15); },
         nullptr},
        {"the old firmware runs on", "verify", 0, nullptr,
         [](ScriptedModbusBootloader::Settings& s) { s.updatedRevision = "V1.09"; }},
    };
    const Bytes payload = PatternPayload(5 * BlockSize + 40);
    const std::string image = WriteTemporaryFile("KW-512_v110.cbin", ModbusImageBytes("0050", 110, payload));
    for (const FailureCase& c : cases) {
        // Adds the case's name to every failure inside this iteration of the loop.
        SCOPED_TRACE(c.name);
        ScriptedModbusBootloader::Settings settings;
        if (c.adjust)
            c.adjust(settings);
        // Declared before the line, so the line is destroyed first and its thread stops before the
        // device it answers from goes.
        ScriptedModbusBootloader device(settings);
        device.silent = c.silent;
        PtyInstrument line;
        ASSERT_TRUE(line.valid());
        line.start([&device](const Bytes& request) { return device.Answer(request); });
        ASSERT_EQ(ReflashInit(), 1);
        ReflashSetPortName(c.missingPort ? "/dev/pts/no-such-port" : line.path().c_str(), c.portDescription);
        EXPECT_EQ(RunUpdate(image, 512), c.failingCall);
        EXPECT_EQ(ReflashIsOpened(), 1) << "the session stays usable";
        EXPECT_EQ(ReflashGetError(), c.error);
        // Ends the session and the drivers so the next case's ReflashInit starts fresh.
        ReflashTerminate();
    }
}

// A hex image for model 112 whose header declares the bootloader and version.
std::string HexLine(std::uint16_t address, std::uint8_t type, const Bytes& data) {
    // The Intel-hex checksum is the two's complement of the low byte of the sum of count, address
    // bytes, type and data. For the end record HexLine(0, 1, {}) the sum is 1, giving
    // ":00000001FF".
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    // The longest write is ":" followed by 8 hex digits, plus the NUL, which fits in 16.
    char text[16];
    std::snprintf(text, sizeof text, ":%02X%04X%02X", unsigned(data.size()), unsigned(address),
                  unsigned(type));
    std::string line = text;
    for (const std::uint8_t byte : data) {
        std::snprintf(text, sizeof text, "%02X", unsigned(byte));
        line += text;
        sum += byte;
    }
    // The outer % 256 turns a sum whose low byte is 0 into 00 instead of 100.
    std::snprintf(text, sizeof text, "%02X\n", (0x100 - sum % 256) % 256);
    return line + text;
}

std::string HexImageFor112(std::uint16_t bootloader, std::uint16_t version) {
    // Bootloader and version are stored low byte first: version 101 becomes 0x65, 0x00.
    const Bytes header{'Z',
                       112,
                       0x44,
                       0x20,
                       0x10,
                       0x08,
                       static_cast<std::uint8_t>(bootloader),
                       static_cast<std::uint8_t>(bootloader >> 8),
                       static_cast<std::uint8_t>(version),
                       static_cast<std::uint8_t>(version >> 8),
                       0,
                       0,
                       0,
                       0,
                       0,
                       0};
    // Sixteen data bytes at 0x4000, then an extended linear address of 0xFFFF, which places the
    // header record at 0xFFFFFFF0, then the end-of-file record.
    const std::string text = HexLine(0x4000, 0, Bytes(16, 0xA5)) + HexLine(0, 4, {0xFF, 0xFF}) +
                             HexLine(0xFFF0, 0, header) + HexLine(0, 1, {});
    return WriteTemporaryFile("KL-312_v" + std::to_string(version) + ".hex", Bytes(text.begin(), text.end()));
}

TEST_F(ReflashDllTest, TheInstrumentsOwnBootloaderDecidesWhetherAFileSuitsIt) {
    const struct {
        const char* productCode;
        std::uint16_t fileBootloader;
        std::uint16_t fileVersion;
        bool valid;
    } cases[] = {
        {"0003", 21, 101, true},  // 3 takes the files of 21
        {"0015", 3, 100, true},   // and 21 those of 3
        {"0015", 21, 101, true},  // the same bootloader
        {"0004", 21, 101, false}, // another bootloader, although the model's table expects the file's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.productCode);
        ScriptedModbusBootloader::Settings settings;
        settings.productCode = c.productCode;
        ScriptedModbusBootloader device(settings);
        PtyInstrument line;
        ASSERT_TRUE(line.valid());
        line.start([&device](const Bytes& request) { return device.Answer(request); });
        ASSERT_EQ(ReflashInit(), 1);
        // A null port description leaves it to the instrument's own answers which model it is.
        ReflashSetPortName(line.path().c_str(), nullptr);
        ASSERT_EQ(ReflashOpen(HexImageFor112(c.fileBootloader, c.fileVersion).c_str(), 100, 112), 1);
        EXPECT_EQ(ReflashIsValidFirmwareFile(112), c.valid);
        // The bootloader identifier is the product code read as hex: "0015" gives 21 and "0004"
        // gives 4.
        EXPECT_EQ(ReflashGetBootloaderID(0), std::stoi(c.productCode, nullptr, 16));
        ReflashTerminate();
    }
}

} // namespace
