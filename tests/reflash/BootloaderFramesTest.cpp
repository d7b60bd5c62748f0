// Every bootloader frame byte for byte, the reply checks, the identification
// reply and what is derived from it, and the HID reports.
#include "BootloaderFrames.h"
#include "HidReports.h"
#include "ModelTable.h"
#include "ReflashCrc.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace reflash;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the body by value and returns it with its CRC appended, so a test can build a reply with a
// valid CRC from a literal.
Bytes WithCrc(Bytes body) {
    AppendFrameCrc(body);
    return body;
}

TEST(FrameCrc, IsTheModbusCrcSentLowByteFirst) {
    const std::string_view text = "123456789";
    EXPECT_EQ(FrameCrc({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}), 0x4B37);
    // An empty span yields the CRC's starting value 0xFFFF.
    EXPECT_EQ(FrameCrc({}), 0xFFFF);
    EXPECT_TRUE(HasValidFrameCrc(Bytes{0x01, 0x64, 0x00, 0x00, 0x00, 0x06, 0xF0}));
    // The same frame with its two CRC bytes swapped fails, which shows the low byte is sent first.
    EXPECT_FALSE(HasValidFrameCrc(Bytes{0x01, 0x64, 0x00, 0x00, 0x00, 0xF0, 0x06}));
    // These two bytes would be the low-first CRC of an empty body, yet they are refused, so a bare
    // CRC with no body never counts as a frame.
    EXPECT_FALSE(HasValidFrameCrc(Bytes{0xFF, 0xFF}));
}

TEST(ModbusFrames, ApplicationModeAndOlderBootloaderCommands) {
    EXPECT_EQ(IdentificationRequest(0xF6), (Bytes{0xF6, 0x2B, 0x0E, 0x01, 0x00, 0x85, 0xA2}));
    // Model 99's register 2000, value 16, function 6.
    EXPECT_EQ(WriteSingleRegister(0xF6, 0x06, ModelRegister(99), 16),
              (Bytes{0xF6, 0x06, 0x07, 0xD0, 0x00, 0x10, 0x9D, 0xCC}));
    // Model 100's register 56 with the multiple-register layout of function 0x47.
    EXPECT_EQ(WriteMultipleRegisters(0x0A, 0x47, ModelRegister(100), 16),
              (Bytes{0x0A, 0x47, 0x00, 0x38, 0x00, 0x01, 0x02, 0x00, 0x10, 0x94, 0xCE}));
    // Register 1026 is 0x0402 and goes out high byte first, followed by a register count of 1.
    EXPECT_EQ(ReadRegisterRequest(0x01, 1026), (Bytes{0x01, 0x03, 0x04, 0x02, 0x00, 0x01, 0x24, 0xFA}));
    EXPECT_EQ(ReadSerialNumberRequest(0x01), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B}));
    EXPECT_EQ(BootloaderEntry(0x01, BootloaderEntryCode), (Bytes{0x01, 0x64, 0x00, 0x00, 0x00, 0x06, 0xF0}));
    EXPECT_EQ(BootloaderEntry(0x01, AlternateBootloaderEntryCode),
              (Bytes{0x01, 0x55, 0x00, 0x00, 0x00, 0x08, 0x0C}));
    // The second value goes first.
    EXPECT_EQ(Preparation(0x01, -1, 2),
              (Bytes{0x01, 0x65, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x52, 0x0D}));
}

// Models 512 and 800 both map to register 1026, while 99, 100 and 768 each have a register of
// their own.
TEST(ModbusFrames, ModelRegisterByModel) {
    EXPECT_EQ(ModelRegister(99), 2000);
    EXPECT_EQ(ModelRegister(100), 56);
    EXPECT_EQ(ModelRegister(768), 4059);
    EXPECT_EQ(ModelRegister(512), 1026);
    EXPECT_EQ(ModelRegister(800), 1026);
}

TEST(ModbusFrames, SerialNumberIsWrittenHighHalfFirstInTwoFrames) {
    // Function 0x47 writes 0x1234, the high half, to register 0 in the first frame and 0x5678 to
    // register 1 in the second.
    EXPECT_EQ(WriteSerialNumberHigh(0x01, 0x12345678),
              (Bytes{0x01, 0x47, 0x00, 0x00, 0x12, 0x34, 0xB8, 0xB2}));
    EXPECT_EQ(WriteSerialNumberLow(0x01, 0x12345678),
              (Bytes{0x01, 0x47, 0x00, 0x01, 0x56, 0x78, 0xDB, 0x87}));
}

TEST(ModbusFrames, LegacyBlockCarriesItsTrueLength) {
    const Bytes data{0xAA, 0xBB, 0xCC};
    // The block address 0x100 takes four bytes and the data length 3 takes two, followed by the
    // data itself and the CRC.
    EXPECT_EQ(LegacyBlock(0xF6, 0x100, data),
              (Bytes{0xF6, 0x48, 0x00, 0x00, 0x01, 0x00, 0x00, 0x03, 0xAA, 0xBB, 0xCC, 0xDA, 0x50}));
    // 240 data bytes make a 250-byte frame: 8 bytes of header, 240 of data and 2 of CRC.
    EXPECT_EQ(LegacyBlock(0xF6, 0, Bytes(240, 0)).size(), 250u);
}

TEST(ModbusFrames, ExtendedCommandsCountTheirLengthFromTheSubCommand) {
    // Byte 3 counts the bytes from the sub-command up to the CRC: erase carries the sub-command
    // alone, so 1. The identifier adds a 16-bit value (96 is 00 60), giving 3. The image size adds
    // a 32-bit value (0x1000C is 00 01 00 0C), giving 5.
    EXPECT_EQ(ExtendedErase(0x07), (Bytes{0x07, 0x2B, 0x80, 0x01, 0x00, 0x98, 0x5C}));
    EXPECT_EQ(ExtendedBootloaderIdentifier(0x07, 96),
              (Bytes{0x07, 0x2B, 0x80, 0x03, 0x01, 0x00, 0x60, 0x3B, 0xA9}));
    EXPECT_EQ(ExtendedFirmwareVersion(0x07, 110),
              (Bytes{0x07, 0x2B, 0x80, 0x03, 0x02, 0x00, 0x6E, 0x4A, 0x6D}));
    EXPECT_EQ(ExtendedImageSize(0x07, 0x1000C),
              (Bytes{0x07, 0x2B, 0x80, 0x05, 0x03, 0x00, 0x01, 0x00, 0x0C, 0xFB, 0x33}));
    EXPECT_EQ(ExtendedFinish(0x07), (Bytes{0x07, 0x2B, 0x80, 0x01, 0x05, 0x58, 0x5F}));
}

TEST(ModbusFrames, ExtendedBlockOf240BytesHasLength247AndIs253BytesLong) {
    Bytes data(240);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    const Frame frame = ExtendedBlock(0x07, 0x00012345, data);
    ASSERT_EQ(frame.size(), 253u);
    // 247 is 1 sub-command byte plus a 4-byte address, a 2-byte data count and 240 data bytes. The
    // frame adds 4 leading bytes and a 2-byte CRC: 4 + 247 + 2 = 253.
    EXPECT_EQ(frame[3], 247);
    const Bytes head(frame.begin(), frame.begin() + 11);
    EXPECT_EQ(head, (Bytes{0x07, 0x2B, 0x80, 247, 0x04, 0x00, 0x01, 0x23, 0x45, 0x00, 0xF0}));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), frame.begin() + 11));
    EXPECT_TRUE(HasValidFrameCrc(frame));

    // The last, shorter block carries its own length.
    const Frame last = ExtendedBlock(0x07, 480, Bytes(17, 0xEE));
    // With 17 data bytes the length is 7 + 17 = 24 and the frame is 4 + 24 + 2 = 30 bytes.
    EXPECT_EQ(last[3], 24);
    EXPECT_EQ(last[10], 17);
    EXPECT_EQ(last.size(), 30u);
    // With 249 data bytes the length would be 7 + 249 = 256, which does not fit in the single
    // length byte; ExtendedBlock throws instead.
    EXPECT_THROW(ExtendedBlock(0x07, 0, Bytes(249, 0)), std::invalid_argument);
}

// A reply counts only when it is the whole frame the request asks for, from
// the request's address, with its function code and a matching CRC.
TEST(Replies, AnEchoRepeatsTheRequestUnderItsOwnCrc) {
    const Frame single = WriteSingleRegister(0x01, 0x06, 1026, 16);
    const Frame multiple = WriteMultipleRegisters(0x01, 0x10, 1026, 16);
    const Frame block = LegacyBlock(0xF6, 240, Bytes(16, 1));
    EXPECT_TRUE(IsEchoReplyTo(single, single));
    // A multiple-register write is answered with its first six bytes under a new CRC, a legacy
    // block with its first eight, and a preparation with its first four.
    EXPECT_TRUE(IsEchoReplyTo(multiple, WithCrc(Bytes(multiple.begin(), multiple.begin() + 6))));
    EXPECT_TRUE(IsEchoReplyTo(block, WithCrc(Bytes(block.begin(), block.begin() + 8))));
    EXPECT_TRUE(IsEchoReplyTo(Preparation(0x07, 1, 2), WithCrc({0x07, 0x65, 0x01, 0x01})));

    struct Case {
        const char* name;
        Bytes reply;
    };
    // Each refused reply breaks one condition: a zeroed CRC, another value, another register,
    // another address, an exception, too few bytes, or no bytes at all.
    const Case refused[] = {
        {"CrcNotChecked", {0x01, 0x06, 0x04, 0x02, 0x00, 0x10, 0x00, 0x00}},
        {"AnotherValue", WithCrc({0x01, 0x06, 0x04, 0x02, 0x00, 0x11})},
        {"AnotherRegister", WithCrc({0x01, 0x06, 0x04, 0x03, 0x00, 0x10})},
        {"AnotherInstrument", WithCrc({0x02, 0x06, 0x04, 0x02, 0x00, 0x10})},
        {"Exception", WithCrc({0x01, 0x86, 0x02})},
        {"AddressAndFunctionOnly", {0x01, 0x06}},
        {"Nothing", {}},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(IsEchoReplyTo(single, c.reply)) << c.name;

    // An exception reply carries the request's function with its high bit set (0x06 becomes 0x86),
    // the request's address and a valid CRC.
    EXPECT_TRUE(IsExceptionReplyTo(single, WithCrc({0x01, 0x86, 0x02})));
    EXPECT_FALSE(IsExceptionReplyTo(single, WithCrc({0x02, 0x86, 0x02}))) << "another instrument's";
    EXPECT_FALSE(IsExceptionReplyTo(single, WithCrc({0x01, 0x83, 0x02}))) << "another function's";
    EXPECT_FALSE(IsExceptionReplyTo(single, Bytes{0x01, 0x86, 0x02, 0x00, 0x00})) << "a broken CRC";
    EXPECT_FALSE(IsExceptionReplyTo(single, Bytes{0x01}));

    EXPECT_TRUE(IsCheckedReply(WithCrc({0x07, 0x2B, 0x80, 0x01, 0x00})));
    // A correct CRC alone is not enough: the same body under function 0x06 is refused.
    EXPECT_FALSE(IsCheckedReply(WithCrc({0x07, 0x06, 0x80, 0x01, 0x00})));
    Bytes damaged = WithCrc({0x07, 0x2B, 0x80, 0x01, 0x00});
    // Flipping one bit after the CRC is appended leaves a well-shaped reply whose CRC no longer
    // matches.
    damaged[4] ^= 1;
    EXPECT_FALSE(IsCheckedReply(damaged));
}

TEST(Replies, ExtendedOutcomeComparesTheAddressAndTheSubCommand) {
    const Frame request = ExtendedErase(0x07);
    // A sub-command byte of 0x00 in the reply means Done; any other value gives OtherSubCommand. A
    // wrong address, a broken CRC, a short frame or an empty one all give NoAnswer.
    EXPECT_EQ(ExtendedReplyOutcome(request, WithCrc({0x07, 0x2B, 0x80, 0x01, 0x00})), ExtendedOutcome::Done);
    EXPECT_EQ(ExtendedReplyOutcome(request, WithCrc({0x07, 0x2B, 0x80, 0x01, 0x04})),
              ExtendedOutcome::OtherSubCommand);
    EXPECT_EQ(ExtendedReplyOutcome(request, WithCrc({0x08, 0x2B, 0x80, 0x01, 0x00})),
              ExtendedOutcome::NoAnswer);
    EXPECT_EQ(ExtendedReplyOutcome(request, Bytes{0x07, 0x2B, 0x80, 0x01, 0x00, 0x00, 0x00}),
              ExtendedOutcome::NoAnswer);
    EXPECT_EQ(ExtendedReplyOutcome(request, WithCrc({0x07, 0x2B})), ExtendedOutcome::NoAnswer);
    EXPECT_EQ(ExtendedReplyOutcome(request, Bytes{}), ExtendedOutcome::NoAnswer);
}

TEST(Replies, ValuesComeOnlyFromTheWholeReadReply) {
    const Frame read = ReadRegisterRequest(0x01, 1026);
    // A value comes only from a reply that has the request's address, function 3, a byte count of
    // 2, a valid CRC and exactly seven bytes; any other reply gives nullopt.
    EXPECT_EQ(RegisterValueOfReply(read, Bytes{0x01, 0x03, 0x02, 0x00, 0x02, 0x39, 0x85}), 2);
    EXPECT_EQ(RegisterValueOfReply(read, Bytes{0x01, 0x03, 0x02, 0x00}), std::nullopt);
    EXPECT_EQ(RegisterValueOfReply(read, Bytes{0x01, 0x03, 0x02, 0x00, 0x02, 0x39, 0x84}), std::nullopt);
    EXPECT_EQ(RegisterValueOfReply(read, WithCrc({0x02, 0x03, 0x02, 0x00, 0x02})), std::nullopt)
        << "another instrument's";
    EXPECT_EQ(RegisterValueOfReply(read, WithCrc({0x01, 0x04, 0x02, 0x00, 0x02})), std::nullopt);
    EXPECT_EQ(RegisterValueOfReply(read, WithCrc({0x01, 0x03, 0x04, 0x00, 0x02})), std::nullopt);
    // The request's own first seven bytes, as an echoing adapter returns them.
    EXPECT_EQ(RegisterValueOfReply(read, Bytes(read.begin(), read.begin() + 7)), std::nullopt);

    const Frame serial = ReadSerialNumberRequest(0x01);
    // The four data bytes are read high byte first, giving 0x12345678.
    EXPECT_EQ(SerialNumberOfReply(serial, WithCrc({0x01, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78})), 0x12345678u);
    EXPECT_EQ(SerialNumberOfReply(serial, Bytes{0x01, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78, 0x00}),
              std::nullopt)
        << "eight bytes leave the CRC unread";
    EXPECT_EQ(SerialNumberOfReply(serial, WithCrc({0x01, 0x03, 0x02, 0x12, 0x34})), std::nullopt);
}

// ---- identification

Bytes IdentificationReply(const std::vector<std::string>& objects, std::uint8_t announced) {
    // The eighth byte is the object count the reply announces. Each object that follows is its id
    // (counting from 0), its length in one byte and its text.
    Bytes reply{0x01, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, announced};
    std::uint8_t id = 0;
    for (const std::string& object : objects) {
        reply.push_back(id++);
        reply.push_back(static_cast<std::uint8_t>(object.size()));
        reply.insert(reply.end(), object.begin(), object.end());
    }
    return WithCrc(reply);
}

Bytes IdentificationReply(const std::vector<std::string>& objects) {
    // Announces exactly as many objects as it carries.
    return IdentificationReply(objects, static_cast<std::uint8_t>(objects.size()));
}

TEST(IdentificationReply, TakesTheFirstFourObjectsCutTo29Characters) {
    const std::string longName(40, 'K');
    const std::optional<Identification> identification =
        ParseIdentificationReply(IdentificationReply({longName, "0050 KW-512", "V1.10", "7", "ignored"}));
    ASSERT_TRUE(identification);
    // objectCount reports all five objects, but only the first four are kept as texts. The
    // 40-character name is cut to 29.
    EXPECT_EQ(identification->objectCount, 5);
    EXPECT_EQ(identification->VendorName(), std::string(29, 'K'));
    EXPECT_EQ(identification->ProductCode(), "0050 KW-512");
    EXPECT_EQ(identification->Revision(), "V1.10");
    EXPECT_EQ(identification->FourthText(), "7");

    const std::optional<Identification> two =
        ParseIdentificationReply(IdentificationReply({"Kelda", "0030"}));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->objectCount, 2);
    // Objects the reply does not carry read as empty text.
    EXPECT_EQ(two->Revision(), "");
}

TEST(IdentificationReply, RefusesDamagedOrLyingReplies) {
    Bytes damaged = IdentificationReply({"Kelda", "0030", "V1.00"});
    // Index 10 is the first character of the first object (8 header bytes, then its id and
    // length), so the flipped bit leaves the structure intact and only the CRC catches it.
    damaged[10] ^= 0x20;
    EXPECT_FALSE(ParseIdentificationReply(damaged));
    // Announces three objects but carries two.
    EXPECT_FALSE(ParseIdentificationReply(IdentificationReply({"Kelda", "0030"}, 3)));
    // An object whose length runs past the reply.
    Bytes lying{0x01, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0xFF, 'K'};
    EXPECT_FALSE(ParseIdentificationReply(WithCrc(lying)));
    EXPECT_FALSE(ParseIdentificationReply(WithCrc({0x01, 0x2B, 0x0E})));
    EXPECT_FALSE(ParseIdentificationReply(Bytes{}));
    // An exception answer is not an identification.
    EXPECT_FALSE(ParseIdentificationReply(WithCrc({0x01, 0xAB, 0x01})));
    // Nor is a well-formed answer of another function or MEI type.
    Bytes otherFunction = IdentificationReply({"Kelda", "0030"});
    // The old CRC is stripped and a new one added, so only the changed function byte, or the MEI
    // byte below, can cause the refusal.
    otherFunction[1] = 0x2C;
    EXPECT_FALSE(ParseIdentificationReply(WithCrc(Bytes(otherFunction.begin(), otherFunction.end() - 2))));
    Bytes otherMei = IdentificationReply({"Kelda", "0030"});
    otherMei[2] = 0x0D;
    EXPECT_FALSE(ParseIdentificationReply(WithCrc(Bytes(otherMei.begin(), otherMei.end() - 2))));
}

// One identification and the bootloader it should select: the product code, revision and fourth
// text go in, and the expected identifier and alternate-entry flag come out.
struct BootloaderCase {
    const char* productCode;
    const char* revision;
    const char* fourth;
    std::uint16_t identifier;
    bool alternateEntry;
};

TEST(IdentificationReply, BootloaderIdentifierFromTheProductCode) {
    const std::string model48 = std::string(ModelName(48)) + " rev 2";
    // Most product codes are read as hexadecimal, so "0050 KW-512" gives 0x50 = 80 and "0013"
    // gives 19. Only an exact "0099" or "0100" gets 336 or 352. Codes that can't be read as
    // hexadecimal, and the empty code, give 0. For "0021" a fourth text of 144 (leading zero
    // allowed) gives 64; any other fourth text gives 0x21 = 33. Among these cases, alternate entry
    // goes only to model 48 and to "0013" at revision V4.00.2.
    const BootloaderCase cases[] = {
        {model48.c_str(), "V1.00", "", 16, true},
        {"0100", "V1.00", "", 352, false},
        {"0099", "V1.00", "", 336, false},
        {"0099X", "V1.00", "", 0x0099, false}, // not exactly "0099": read as hexadecimal
        {"0050 KW-512", "V1.10", "", 80, false},
        {"00ab", "", "", 0xAB, false},
        {"KM-800", "V1.00", "", 0, false},
        {"", "", "", 0, false},
        {"0013", "V4.00.2", "", 19, true},
        {"0013", "V4.01", "", 19, false},
        {"0014", "V4.00", "", 20, false},
        {"0021", "V1.00", "144", 64, false},
        {"0021", "V1.00", "0144", 64, false},
        {"0021", "V1.00", "145", 33, false},
        {"0021", "V1.00", "KV", 33, false},
        {"0022", "V1.00", "144", 34, false},
    };
    for (const BootloaderCase& c : cases) {
        Identification identification;
        identification.texts = {"Kelda", c.productCode, c.revision, c.fourth};
        const BootloaderOfDevice device = BootloaderFromIdentification(identification);
        EXPECT_EQ(device.identifier, c.identifier) << c.productCode;
        EXPECT_EQ(device.alternateEntry, c.alternateEntry) << c.productCode << " " << c.revision;
    }
}

TEST(IdentificationReply, BootloaderModeAndVersionDigits) {
    // The bootloader marker is matched in upper case only.
    EXPECT_TRUE(IsBootloaderProductCode("0050 BOOTLOADER"));
    EXPECT_FALSE(IsBootloaderProductCode("0050 Bootloader"));
    // The digits of the version text are joined in order, whatever separates them, so "rev 2-0-1b"
    // gives 201. Text without digits gives 0, and a value too large for 32 bits stops at
    // 0xFFFFFFFF.
    EXPECT_EQ(VersionDigits("V1.10"), 110u);
    EXPECT_EQ(VersionDigits("rev 2-0-1b"), 201u);
    EXPECT_EQ(VersionDigits("V"), 0u);
    EXPECT_EQ(VersionDigits(""), 0u);
    EXPECT_EQ(VersionDigits("99999999999999"), 0xFFFFFFFFu);
}

// ---- HID reports

TEST(HidReports, CommandsAre64ByteReports) {
    for (const auto& [report, command] :
         {std::pair{HidInfoRequest(), 0x02}, std::pair{HidEraseReport(), 0x04},
          std::pair{HidEndOfImageReport(), 0x06}, std::pair{HidRunApplicationReport(), 0x08}}) {
        // Each report is 64 bytes: the command code in byte 0, then 63 zero bytes.
        ASSERT_EQ(report.size(), 64u);
        EXPECT_EQ(report[0], command);
        EXPECT_TRUE(std::all_of(report.begin() + 1, report.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(HidReports, DataPacketPutsTheDataAtTheEnd) {
    Bytes data(48);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(0xA0 + i);
    const HidReport packet = HidDataPacket(0x00012345, data);
    ASSERT_EQ(packet.size(), 64u);
    // Byte 0 is 0x05. The address 0x00012345 follows in four bytes, low byte first (45 23 01 00),
    // then the data length 48.
    EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 6), (Bytes{0x05, 0x45, 0x23, 0x01, 0x00, 48}));
    EXPECT_TRUE(std::all_of(packet.begin() + 6, packet.begin() + 16, [](std::uint8_t b) { return b == 0; }));
    // Data starts at byte 16, so 48 bytes end exactly at the end of the 64-byte report.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), packet.begin() + 16));
    EXPECT_THROW(HidDataPacket(0, Bytes(59, 0)), std::invalid_argument);
}

TEST(HidReports, InfoReplyNeedsItsEightBytes) {
    // In a 64-byte reply, byte 1 is the block size, byte 2 the address unit, and bytes 4 and 5 the
    // application start, low byte first (0x10, 0x1D give 0x1D10).
    Bytes reply(64, 0);
    reply[0] = 0x02;
    reply[1] = 32;
    reply[2] = 2;
    reply[4] = 0x10;
    reply[5] = 0x1D;
    const std::optional<HidBootloaderInfo> info = ParseHidInfoReply(reply);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->blockSize, 32);
    EXPECT_EQ(info->addressUnit, 2);
    EXPECT_EQ(info->applicationStart, 0x1D10u);
    // A reply of seven bytes is refused.
    EXPECT_FALSE(ParseHidInfoReply(Bytes{0x02, 32, 2, 0, 0x10, 0x1D, 0}));
}

} // namespace
