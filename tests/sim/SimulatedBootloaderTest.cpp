// The bootloader of the serial models as the simulated instrument plays it,
// byte for byte with hand-built frames: the request that leads into it, the
// extended commands of bootloaders from version 110, the legacy commands and
// blocks of older ones, what it refuses, and the framing of its requests.
#include "SimulatedBootloader.h"
#include "ModbusCrc.h"
#include "ModelTable.h"
#include "SimTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The instrument of a serial model without description, its bootloader attached.
struct BootloaderInstrument {
    // The instrument sits at the address reflash::ModelFrameAddress gives the model. Its
    // bootloader gets the model, a revision and a start mode. Starting in
    // InstrumentMode::Bootloader lets a test skip the entry request. From V1.10 the bootloader
    // takes the extended commands; below that, the legacy ones.
    explicit BootloaderInstrument(std::uint16_t model, std::string revision = "V1.10",
                                  InstrumentMode start = InstrumentMode::Application)
        : instrument(profileOf(model), reflash::ModelFrameAddress(model)) {
        instrument.attachBootloader(
            std::make_unique<SimulatedBootloader>(BootloaderSettings{model, std::move(revision), start}));
    }

    // The application side has only an identifier, the product code applicationProductCode gives
    // the model, and revision V1.00, the version an update is later seen to replace.
    static InstrumentProfile profileOf(std::uint16_t model) {
        InstrumentProfile profile;
        profile.deviceIdentifier = model;
        profile.productCode = applicationProductCode(model);
        profile.revision = "V1.00";
        return profile;
    }

    // The answer to a PDU sent to the instrument's address, without address and CRC.
    std::string ask(const ModbusBytes& pdu) {
        ModbusBytes frame{instrument.modbusAddress()};
        frame.insert(frame.end(), pdu.begin(), pdu.end());
        const ModbusBytes answer = answerRtuRequest(instrument, withCrc(frame));
        // An answer shorter than three bytes, silence included, is returned whole. A longer one
        // loses its address byte and two CRC bytes, so the text compares against bare PDUs such as
        // "C7 03".
        if (answer.size() < 3)
            return hexText(answer);
        return hexText(ModbusBytes(answer.begin() + 1, answer.end() - 2));
    }
    std::string ask(const std::string& pdu) { return ask(hexBytes(pdu)); }

    std::vector<std::string> events() {
        std::vector<std::string> lines;
        for (const InstrumentEvent& event : instrument.takeEvents())
            lines.push_back(formatEvent(event));
        return lines;
    }

    const SimulatedBootloader& bootloader() const { return *instrument.bootloader(); }
    InstrumentMode mode() const { return bootloader().mode(); }

    // The product code and revision the identification answers.
    std::pair<std::string, std::string> identification() {
        // A Read Device Identification request (MEI 0x0E) for the basic stream: read code 1,
        // starting at object 0.
        ModbusBytes frame{instrument.modbusAddress(), 0x2B, 0x0E, 0x01, 0x00};
        const ModbusBytes answer = answerRtuRequest(instrument, withCrc(frame));
        if (answer.size() < 10)
            return {};
        std::vector<std::string> texts;
        // Objects from byte 8 on: identifier, length, text.
        for (std::size_t at = 8; at + 2 <= answer.size() - 2;) {
            // The walk starts at byte 8 and stops before the CRC. Bytes 0 to 7 hold address,
            // function, MEI type, read code, conformity level, more-follows, next object and
            // object count. Objects 1 and 2 of the basic stream are the product code and the
            // revision, hence texts[1] and texts[2].
            const std::size_t length = answer[at + 1];
            texts.emplace_back(answer.begin() + static_cast<std::ptrdiff_t>(at + 2),
                               answer.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
            at += 2 + length;
        }
        if (texts.size() < 3)
            return {};
        return {texts[1], texts[2]};
    }

    SimulatedInstrument instrument;
};

void putWord(ModbusBytes& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

void putLong(ModbusBytes& bytes, std::uint32_t value) {
    putWord(bytes, value >> 16);
    putWord(bytes, value & 0xFFFF);
}

// 0x2B, 0x80, L, sub-command, parameters.
ModbusBytes extended(std::uint8_t sub, const ModbusBytes& parameters = {}) {
    // L counts the sub-command byte and the parameters, so extended(0x00) has L = 1.
    ModbusBytes pdu{0x2B, 0x80, static_cast<std::uint8_t>(1 + parameters.size()), sub};
    pdu.insert(pdu.end(), parameters.begin(), parameters.end());
    return pdu;
}

// The parameters are a four-byte offset, a two-byte length and the data. L therefore comes to 7
// plus the data length, a relation one refusal case below does not keep.
ModbusBytes extendedBlock(std::uint32_t offset, const ModbusBytes& data) {
    ModbusBytes parameters;
    putLong(parameters, offset);
    putWord(parameters, static_cast<std::uint32_t>(data.size()));
    parameters.insert(parameters.end(), data.begin(), data.end());
    return extended(0x04, parameters);
}

ModbusBytes legacyBlock(std::uint32_t offset, const ModbusBytes& data) {
    ModbusBytes pdu{0x48};
    putLong(pdu, offset);
    putWord(pdu, static_cast<std::uint32_t>(data.size()));
    pdu.insert(pdu.end(), data.begin(), data.end());
    return pdu;
}

ModbusBytes word(std::uint32_t value) {
    ModbusBytes bytes;
    putWord(bytes, value);
    return bytes;
}

ModbusBytes longWord(std::uint32_t value) {
    ModbusBytes bytes;
    putLong(bytes, value);
    return bytes;
}

ModbusBytes pattern(std::size_t size, std::uint8_t seed) {
    ModbusBytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

// A ".cbin" file: payload length, payload CRC high byte first, the
// bootloader identifier in hexadecimal digits, the firmware version, the payload.
ModbusBytes modbusImage(const ModbusBytes& payload, const char* bootloader, std::uint16_t version) {
    // The header is 12 bytes: 4 of length, 2 of CRC, 4 identifier characters and 2 of version. So
    // a 200-byte payload is announced as 212 and a 300-byte one is stored as 312. Exactly four
    // characters of bootloader are copied.
    ModbusBytes file;
    putLong(file, static_cast<std::uint32_t>(payload.size()));
    putWord(file, ModbusCrc(payload));
    file.insert(file.end(), bootloader, bootloader + 4);
    putWord(file, version);
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// ---- into the bootloader -------------------------------------------------------

TEST(SimulatedBootloader, EachModelIsAskedInWithItsOwnFunctionAndLayout) {
    // Registers are decimal here: 2000, 56, 4059 and 1026 are 0x07D0, 0x0038, 0x0FDB and 0x0402 in
    // the frames. One function 0x47 layout carries count 1 and byte count 2 before the value; the
    // other puts the value right after the address. The multiple-layout echoes keep only address
    // and count.
    const struct {
        std::uint16_t model;
        const char* first;  // value 16 to the model register
        const char* second; // value 18
        const char* echo;   // answer to the second
        const char* register_;
        const char* productCode;
    } cases[] = {
        {99, "47 07 D0 00 01 02 00 10", "47 07 D0 00 01 02 00 12", "47 07 D0 00 01", "2000", "0099"},
        {100, "47 00 38 00 01 02 00 10", "47 00 38 00 01 02 00 12", "47 00 38 00 01", "56", "0100"},
        {768, "47 0F DB 00 10", "47 0F DB 00 12", "47 0F DB 00 12", "4059", "0060"},
        {512, "06 04 02 00 10", "06 04 02 00 12", "06 04 02 00 12", "1026", "0050"},
        {544, "06 04 02 00 10", "06 04 02 00 12", "06 04 02 00 12", "1026", "0080"},
        {577, "06 04 02 00 10", "06 04 02 00 12", "06 04 02 00 12", "1026", "0058"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        BootloaderInstrument device(c.model);
        EXPECT_EQ(device.identification().first, c.productCode);
        device.ask(c.first);
        EXPECT_EQ(device.mode(), InstrumentMode::Application) << "16 alone is half the request";
        EXPECT_EQ(device.ask(c.second), c.echo);
        EXPECT_EQ(device.mode(), InstrumentMode::Bootloader);
        const std::string reg = c.register_;
        // Each accepted write is logged with decimal register and value, then the mode change, in
        // that order.
        EXPECT_EQ(device.events(), (std::vector<std::string>{"write " + reg + "=16", "write " + reg + "=18",
                                                             "mode bootloader"}));

        // In the bootloader, identification answers the bootloader identifier as four uppercase
        // hex digits followed by " BOOTLOADER", and the bootloader's revision rather than the
        // application's V1.00.
        char code[24];
        std::snprintf(code, sizeof code, "%04X BOOTLOADER",
                      unsigned(device.bootloader().bootloaderIdentifier()));
        EXPECT_EQ(device.identification(), std::make_pair(std::string(code), std::string("V1.10")));
    }
}

// Each last answer is an exception: 0xC7, 0x86 and 0x90 are functions 0x47, 6 and 16 with the 0x80
// flag. Code 03 marks a value refused in a known layout, and 02 a register the model does not take
// that way. Model 512 needs 16 and then 18 with nothing between, and in the application refuses
// function 16 for that register.
TEST(SimulatedBootloader, ARequestInAnotherLayoutOrOrderLeavesTheApplicationRunning) {
    const struct {
        std::uint16_t model;
        std::vector<const char*> requests;
        const char* lastAnswer;
    } cases[] = {
        {99, {"47 07 D0 00 10"}, "C7 03"},                   // single layout where 99 takes the multiple one
        {768, {"47 0F DB 00 01 02 00 10"}, "C7 03"},         // and the other way round
        {99, {"06 07 D0 00 10", "06 07 D0 00 12"}, "86 02"}, // function 6: a plain register write
        {512, {"06 04 02 00 12"}, "86 03"},                  // 18 without 16 first
        {512, {"06 04 02 00 10", "06 04 02 00 11", "06 04 02 00 12"}, "86 03"}, // broken sequence
        {512, {"10 04 02 00 01 02 00 10", "10 04 02 00 01 02 00 12"}, "90 02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + ": " + c.requests.back());
        BootloaderInstrument device(c.model);
        std::string answer;
        for (const char* request : c.requests)
            answer = device.ask(request);
        EXPECT_EQ(answer, c.lastAnswer);
        EXPECT_EQ(device.mode(), InstrumentMode::Application);
    }
}

TEST(SimulatedBootloader, PreparationIsAnsweredByTheModelsThatTakeIt) {
    BootloaderInstrument w512(512);
    // The two 32-bit fields are read as signed, so 00 00 00 02 gives 2 and FF FF FF FF gives -1,
    // recorded as the pair shown. The answer echoes only the first three PDU bytes.
    EXPECT_EQ(w512.ask("65 01 01 00 00 00 02 FF FF FF FF"), "65 01 01");
    ASSERT_EQ(w512.bootloader().preparations().size(), 1u);
    EXPECT_EQ(w512.bootloader().preparations()[0], std::make_pair(-1, 2)) << "first value, second value";
    EXPECT_EQ(w512.ask("65 01 01 00 00 00 02"), "E5 03") << "too short";

    BootloaderInstrument p99(99);
    EXPECT_EQ(p99.ask("65 01 01 00 00 00 02 00 00 00 01"), "E5 01");
}

// ---- bootloaders from version 110 -------------------------------------------------

TEST(SimulatedBootloader, ExtendedUpdateStoresThePayloadAndTheApplicationShowsTheNewVersion) {
    // The update is opened with value 16 and given the bootloader identifier 80, the firmware
    // version 291 and the file size. It is then erased, sent in blocks of at most 192 bytes and
    // finished with sub-command 5. Each answer echoes the sub-command and its parameters.
    BootloaderInstrument device(512, "V1.10", InstrumentMode::Bootloader);
    const ModbusBytes payload = pattern(200, 3); // one block of 192, one of 8
    EXPECT_EQ(device.ask("10 04 02 00 01 02 00 10"), "10 04 02 00 01");
    EXPECT_EQ(device.ask(extended(0x01, word(80))), "2B 80 03 01 00 50");
    EXPECT_EQ(device.ask(extended(0x02, word(291))), "2B 80 03 02 01 23");
    EXPECT_EQ(device.ask(extended(0x03, longWord(212))), "2B 80 05 03 00 00 00 D4")
        << "file size, header included";
    EXPECT_EQ(device.ask(extended(0x00)), "2B 80 01 00");
    const ModbusBytes first(payload.begin(), payload.begin() + 192);
    const ModbusBytes second(payload.begin() + 192, payload.end());
    EXPECT_EQ(device.ask(extendedBlock(0, first)), "2B 80 07 04 00 00 00 00 00 C0");
    EXPECT_EQ(device.ask(extendedBlock(0, first)), "2B 80 07 04 00 00 00 00 00 C0") << "a repeated block";
    EXPECT_EQ(device.ask(extendedBlock(192, second)), "2B 80 07 04 00 00 00 C0 00 08");
    EXPECT_EQ(device.ask(extended(0x05)), "2B 80 01 05");
    EXPECT_EQ(device.bootloader().storedImage(), payload);
    EXPECT_EQ(device.mode(), InstrumentMode::Bootloader) << "until told to run the application";

    // Value 15 then 18 through function 16 leave the bootloader. The log shows firmware 291 taking
    // effect after the 18, and identification then reports V2.91 built from it.
    EXPECT_EQ(device.ask("10 04 02 00 01 02 00 0F"), "10 04 02 00 01");
    EXPECT_EQ(device.ask("10 04 02 00 01 02 00 12"), "10 04 02 00 01");
    EXPECT_EQ(device.mode(), InstrumentMode::Application);
    EXPECT_EQ(device.events(),
              (std::vector<std::string>{"write 1026=16", "image 200", "write 1026=15", "write 1026=18",
                                        "firmware 291", "mode application"}));
    EXPECT_EQ(device.identification(), std::make_pair(std::string("0050"), std::string("V2.91")));
}

// Extended refusals carry 0xAB (function 0x2B with the 0x80 flag). 04 marks a command in the wrong
// state, 03 a bad value or length, and 01 an unknown sub-command or a function this bootloader
// does not take. In the L cases, 2B 80 02 00 has one byte after L and 2B 80 03 has four. The L 9
// block has two data bytes but a length field of 1.
TEST(SimulatedBootloader, ExtendedCommandsItRefuses) {
    // Each case starts in a bootloader whose update was opened (value 16),
    // announced for a 212-byte file and erased, unless `fresh`.
    const struct {
        const char* what;
        std::vector<ModbusBytes> before;
        ModbusBytes request;
        const char* answer;
        bool fresh = false;
    } cases[] = {
        {"a command before value 16", {}, extended(0x00), "AB 04", true},
        {"L one more than sent", {}, hexBytes("2B 80 02 00"), "AB 03"},
        {"L one less than sent", {}, hexBytes("2B 80 03 02 00 6E 00"), "AB 03"},
        {"another bootloader's identifier", {}, extended(0x01, word(81)), "AB 03"},
        {"a size of nothing but the header", {}, extended(0x03, longWord(12)), "AB 03"},
        {"a block longer than the block size", {}, extendedBlock(0, pattern(193, 1)), "AB 03"},
        {"a block whose length field is not L - 7",
         {},
         hexBytes("2B 80 09 04 00 00 00 00 00 01 AA BB"),
         "AB 03"},
        {"a block leaving a gap",
         {extendedBlock(0, pattern(8, 1))},
         extendedBlock(9, pattern(8, 1)),
         "AB 03"},
        {"a finish before the whole image", {extendedBlock(0, pattern(192, 1))}, extended(0x05), "AB 04"},
        {"an unknown sub-command", {}, extended(0x09), "AB 01"},
        {"a legacy command", {}, hexBytes("06 04 02 00 02"), "86 01"},
        {"a legacy block", {}, legacyBlock(0, pattern(8, 1)), "C8 01"},
        {"another register", {}, hexBytes("10 04 03 00 01 02 00 12"), "90 02"},
        {"an unknown value", {}, hexBytes("10 04 02 00 01 02 00 11"), "90 03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BootloaderInstrument device(512, "V1.10", InstrumentMode::Bootloader);
        if (!c.fresh) {
            device.ask("10 04 02 00 01 02 00 10");
            device.ask(extended(0x03, longWord(212)));
            device.ask(extended(0x00));
        }
        for (const ModbusBytes& request : c.before)
            device.ask(request);
        EXPECT_EQ(device.ask(c.request), c.answer);
    }

    // A block before the erase, and a finish without an announced size.
    BootloaderInstrument device(512, "V1.10", InstrumentMode::Bootloader);
    device.ask("10 04 02 00 01 02 00 10");
    EXPECT_EQ(device.ask(extendedBlock(0, pattern(8, 1))), "AB 04");
    device.ask(extended(0x00));
    device.ask(extendedBlock(0, pattern(8, 1)));
    EXPECT_EQ(device.ask(extended(0x05)), "AB 04");
}

TEST(SimulatedBootloader, RunningTheApplicationWithoutAWholeImage) {
    // Nothing erased: the old application runs again, unchanged.
    BootloaderInstrument idle(512, "V1.10", InstrumentMode::Bootloader);
    idle.ask("10 04 02 00 01 02 00 10");
    idle.ask("10 04 02 00 01 02 00 12");
    EXPECT_EQ(idle.mode(), InstrumentMode::Application);
    EXPECT_EQ(idle.identification().second, "V1.00");

    // Erased but never finished: there is no application to run.
    BootloaderInstrument erased(512, "V1.10", InstrumentMode::Bootloader);
    erased.ask("10 04 02 00 01 02 00 10");
    erased.ask(extended(0x00));
    // Value 18 is echoed although the mode stays in the bootloader, so the answer alone does not
    // show whether the application started.
    EXPECT_EQ(erased.ask("10 04 02 00 01 02 00 12"), "10 04 02 00 01");
    EXPECT_EQ(erased.mode(), InstrumentMode::Bootloader);
}

// ---- bootloaders below version 110 ------------------------------------------------

TEST(SimulatedBootloader, LegacyUpdateStoresTheWholeFileAndTheApplicationShowsItsVersion) {
    // Below V1.10 the legacy commands apply: function 6 values to register 2000 (0x07D0), function
    // 3 reads of it, and blocks of at most 240 bytes by function 0x48.
    BootloaderInstrument device(99, "V1.05", InstrumentMode::Bootloader);
    const ModbusBytes file = modbusImage(pattern(300, 9), "0150", 121);
    // The register reads 0 at first and 2 after value 2. It stays 2 through value 3 and through a
    // commit whose file checks out; the next test shows FFFF after a failed one.
    EXPECT_EQ(device.ask("03 07 D0 00 01"), "03 02 00 00");
    EXPECT_EQ(device.ask("06 07 D0 00 02"), "06 07 D0 00 02");
    EXPECT_EQ(device.ask("03 07 D0 00 01"), "03 02 00 02");
    EXPECT_EQ(device.ask("06 07 D0 00 03"), "06 07 D0 00 03");
    EXPECT_EQ(device.ask("03 07 D0 00 01"), "03 02 00 02");
    EXPECT_EQ(device.ask(legacyBlock(0, ModbusBytes(file.begin(), file.begin() + 240))),
              "48 00 00 00 00 00 F0");
    // 312 bytes in all: 240 in the first block and 72 (0x48) in the second.
    EXPECT_EQ(device.ask(legacyBlock(240, ModbusBytes(file.begin() + 240, file.end()))),
              "48 00 00 00 F0 00 48")
        << "the last block carries its true length";
    EXPECT_EQ(device.ask("06 07 D0 00 11"), "06 07 D0 00 11");
    EXPECT_EQ(device.ask("03 07 D0 00 01"), "03 02 00 02");
    // Unlike the extended update, the stored image is the whole file, header included, matching
    // "image 312" in the log.
    EXPECT_EQ(device.bootloader().storedImage(), file);
    EXPECT_EQ(device.ask("06 07 D0 00 12"), "06 07 D0 00 12");
    EXPECT_EQ(device.mode(), InstrumentMode::Application);
    EXPECT_EQ(device.identification(), std::make_pair(std::string("0099"), std::string("V1.21")));
    EXPECT_EQ(device.events(),
              (std::vector<std::string>{"write 2000=2", "write 2000=3", "write 2000=17", "image 312",
                                        "write 2000=18", "firmware 121", "mode application"}));
}

TEST(SimulatedBootloader, LegacyCommitChecksTheFileItWasSent) {
    // Byte 50 of the file is byte 38 of the payload, past the 12-byte header, so the header's CRC
    // no longer matches the payload.
    ModbusBytes changed = modbusImage(pattern(100, 1), "0150", 121);
    changed[50] ^= 1;
    const struct {
        const char* what;
        ModbusBytes file;
    } cases[] = {
        {"a payload byte changed", changed},
        {"another bootloader", modbusImage(pattern(100, 1), "0160", 121)},
        {"a payload length beyond the file",
         [] {
             ModbusBytes file = modbusImage(pattern(100, 1), "0150", 121);
             // Byte 3 is the low byte of the four-byte length field, so the announced payload
             // rises from 100 to 101 bytes, one more than the file carries.
             file[3] = 101;
             return file;
         }()},
        {"the payload only", pattern(100, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BootloaderInstrument device(99, "V1.05", InstrumentMode::Bootloader);
        device.ask("06 07 D0 00 02");
        device.ask("06 07 D0 00 03");
        // Each file fits one block, at 112 bytes or 100 for the payload alone, both under 240. The
        // answer echoes offset 0 and the length, so in every case the block is taken and the check
        // comes at commit.
        EXPECT_EQ(device.ask(legacyBlock(0, c.file)), "48 00 00 00 00 " + hexText(word(c.file.size())));
        EXPECT_EQ(device.ask("06 07 D0 00 11"), "06 07 D0 00 11");
        // The commit itself is echoed; only the status read afterwards, 0xFFFF, shows that it
        // failed.
        EXPECT_EQ(device.ask("03 07 D0 00 01"), "03 02 FF FF");
        device.ask("06 07 D0 00 12");
        EXPECT_EQ(device.mode(), InstrumentMode::Bootloader) << "nothing valid to run";
    }
}

// Legacy refusals use 0x86 and 0xC8, functions 6 and 0x48 with the 0x80 flag. 04 marks steps out
// of order: value 3 before 2, a block after value 2 but before 3, or a commit first. 03 marks a
// length field that disagrees with the data or exceeds 240. 02 marks another register, and 01 a
// function this bootloader does not take.
TEST(SimulatedBootloader, LegacyCommandsItRefuses) {
    const struct {
        const char* what;
        std::vector<ModbusBytes> before;
        ModbusBytes request;
        const char* answer;
    } cases[] = {
        {"second erase phase first", {}, hexBytes("06 07 D0 00 03"), "86 04"},
        {"a block before the erase", {hexBytes("06 07 D0 00 02")}, legacyBlock(0, pattern(8, 1)), "C8 04"},
        {"a commit before the erase", {}, hexBytes("06 07 D0 00 11"), "86 04"},
        {"a length field one too many",
         {hexBytes("06 07 D0 00 02"), hexBytes("06 07 D0 00 03")},
         hexBytes("48 00 00 00 00 00 03 AA BB"),
         "C8 03"},
        {"a block longer than the block size",
         {hexBytes("06 07 D0 00 02"), hexBytes("06 07 D0 00 03")},
         legacyBlock(0, pattern(241, 1)),
         "C8 03"},
        {"an extended command", {}, extended(0x00), "AB 01"},
        {"function 16", {}, hexBytes("10 07 D0 00 01 02 00 10"), "90 01"},
        {"another register", {}, hexBytes("06 07 D1 00 02"), "86 02"},
        {"a read of another register", {}, hexBytes("03 00 00 00 02"), "83 02"},
        {"an unknown value", {}, hexBytes("06 07 D0 00 05"), "86 03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BootloaderInstrument device(99, "V1.05", InstrumentMode::Bootloader);
        for (const ModbusBytes& request : c.before)
            device.ask(request);
        EXPECT_EQ(device.ask(c.request), c.answer);
    }
}

// ---- framing ------------------------------------------------------------------------

TEST(SimulatedBootloaderFraming, LengthsOfTheBootloaderRequests) {
    // Five frame lengths, some at other unit addresses, are appended back to back. The stream must
    // size each one from its own bytes to cut them apart through next() alone.
    const ModbusBytes multiple47 = withCrc(hexBytes("F6 47 07 D0 00 01 02 00 10"));
    const ModbusBytes single47 = withCrc(hexBytes("07 47 0F DB 00 10"));
    const ModbusBytes preparation = withCrc(hexBytes("01 65 01 01 00 00 00 02 00 00 00 01"));
    ModbusBytes block = hexBytes("01 48 00 00 00 00 00 F0");
    // A legacy block of 240 data bytes behind 8 header bytes, 250 bytes with its CRC.
    block.resize(block.size() + 240, 0x5A);
    block = withCrc(block);
    ModbusBytes longBlock = hexBytes("01 2B 80 F7 04 00 00 00 00 00 F0");
    longBlock.resize(longBlock.size() + 240, 0xA5);
    longBlock = withCrc(longBlock);
    // 253 is address, 0x2B, 0x80 and L, then L = 0xF7 (247) bytes, then two CRC bytes. The 247 are
    // the sub-command, six bytes of offset and length, and 240 data bytes.
    EXPECT_EQ(longBlock.size(), 253u);

    RtuRequestStream stream;
    for (const ModbusBytes* frame :
         std::initializer_list<const ModbusBytes*>{&multiple47, &single47, &preparation, &block, &longBlock})
        stream.append(*frame);
    std::vector<std::string> frames;
    while (const std::optional<ModbusBytes> frame = stream.next())
        frames.push_back(hexText(*frame));
    EXPECT_EQ(frames, (std::vector<std::string>{hexText(multiple47), hexText(single47), hexText(preparation),
                                                hexText(block), hexText(longBlock)}));
    EXPECT_FALSE(stream.holdsPartial());
}

TEST(SimulatedBootloaderFraming, AFrameWithAWrongLengthFieldIsTakenWholeAtSilenceWhenKept) {
    // L says 2 where 1 byte follows; the CRC covers what was sent.
    const ModbusBytes wrongLength = withCrc(hexBytes("01 2B 80 02 00"));
    // The wrong-length frame has a correct CRC, so only setKeepBrokenFrames decides whether
    // silence releases it. badCrc has its last byte inverted, and neither setting releases it.
    ModbusBytes badCrc = withCrc(hexBytes("01 2B 80 01 00"));
    badCrc.back() ^= 0xFF;
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        RtuRequestStream stream;
        stream.setKeepBrokenFrames(keep);
        stream.append(wrongLength);
        // L promises a byte that never arrives, so next() keeps waiting.
        EXPECT_FALSE(stream.next());
        const std::optional<ModbusBytes> atSilence = stream.nextAtSilence();
        EXPECT_EQ(atSilence.has_value(), keep);
        if (atSilence) {
            EXPECT_EQ(*atSilence, wrongLength);
        }
        EXPECT_FALSE(stream.holdsPartial());

        stream.append(badCrc);
        EXPECT_FALSE(stream.next());
        EXPECT_FALSE(stream.nextAtSilence()) << "a wrong CRC is never answered";
        EXPECT_FALSE(stream.holdsPartial());
    }
}

} // namespace
