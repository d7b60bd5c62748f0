// The simulated instrument as a Modbus RTU slave, byte for byte: reads,
// writes, exception answers, the private codes 70 and 71, Read Device
// Identification, the address change; and what it takes from descriptions.
#include "DataPaths.h"
#include "DeviceReader.h"
#include "InitialValues.h"
#include "SimTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Appends the CRC and returns the whole answer, address and CRC included; an empty answer means
// silence.
ModbusBytes ask(SimulatedInstrument& instrument, const std::string& requestWithoutCrc) {
    return answerRtuRequest(instrument, withCrc(hexBytes(requestWithoutCrc)));
}

std::int16_t readSigned(const SimulatedInstrument& instrument, std::uint16_t address) {
    // A register that does not exist reads as a fixed fallback instead of failing here, so the
    // test's own comparison reports it.
    return static_cast<std::int16_t>(instrument.readRegister(address).value_or(0xDEAD));
}

// ---- What the instrument takes from its description -------------------------------

TEST(SimulatedProfile, IdentificationRegistersAnswerCrosswiseAndValuesStartInRange) {
    const SimulatedInstrument instrument(fixtureProfile(), 1);
    // HR_VERSAO_SW is named as the hardware-version register: it holds the
    // firmware version (131); HR_VERSAO_HW the hardware version (20).
    EXPECT_EQ(readSigned(instrument, 0), 120);
    EXPECT_EQ(readSigned(instrument, 1), 131);
    EXPECT_EQ(readSigned(instrument, 2), 20);
    EXPECT_EQ(readSigned(instrument, 16), 10) << "VALUE >= 10";
    EXPECT_EQ(readSigned(instrument, 17), -5) << "value < -4";
    EXPECT_EQ(readSigned(instrument, 18), 0) << "a conditional limit is not evaluated";
    EXPECT_EQ(readSigned(instrument, 30), 1) << "the address register answers the Modbus address";
    EXPECT_EQ(readSigned(instrument, 40), 2468) << "the access-password register answers the access code";
    // Address 3 has no register, so the identification block is exactly addresses 0 to 2.
    EXPECT_FALSE(instrument.readRegister(3).has_value());
    // These three are read-only, which is why a write to register 1 gets exception 02 further
    // down.
    EXPECT_EQ(instrument.profile().readOnlyAddresses, (std::set<std::uint16_t>{0, 1, 2}));
    // The product code is the identifier 120 as four decimal digits, and revision V1.31 comes from
    // firmware version 131.
    EXPECT_EQ(instrument.profile().productCode, "0120");
    EXPECT_EQ(instrument.profile().revision, "V1.31");
}

TEST(SimulatedProfile, AccessCodeFromPasswordText) {
    const struct {
        std::string text;
        std::optional<std::uint16_t> code;
    } cases[] = {
        {"1357", 1357},
        {"0", 0},
        {"-1", 65535},
        {"", std::nullopt},
        {"530861742", std::nullopt},
        {"12ab", std::nullopt},
        {" 12", std::nullopt},
    };
    // Decimal text, optionally negative, becomes a 16-bit code, -1 wrapping to 65535. Empty text,
    // a leading space, letters or a number too large for 16 bits give no code.
    for (const auto& c : cases)
        EXPECT_EQ(accessCodeFromText(c.text), c.code) << '"' << c.text << '"';
}

TEST(SimulatedProfile, SimpleBoundsOnValue) {
    const struct {
        const char* text;
        std::optional<std::int64_t> lowest, highest;
        bool simple;
    } cases[] = {
        {"VALUE >= 1", 1, std::nullopt, true},
        {"value>-3", -2, std::nullopt, true},
        {" VALUE <= 247 ", std::nullopt, 247, true},
        {"VALUE < 0", std::nullopt, -1, true},
        {"VALUE = 800", 800, 800, true},
        {"TRUE", std::nullopt, std::nullopt, false},
        {"VALUE >= HR_LOW", std::nullopt, std::nullopt, false},
        {"VALUE >= 1 AND VALUE <= 5", std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // A strict bound becomes an inclusive one on integers: > -3 gives lowest -2, < 0 gives
        // highest -1, and = 800 sets both. VALUE matches in either case with spaces around it. A
        // constant, a register name or two joined comparisons give no bounds.
        const std::optional<ValueBounds> bounds = simpleValueBounds(QString::fromUtf8(c.text));
        ASSERT_EQ(bounds.has_value(), c.simple) << c.text;
        if (bounds) {
            EXPECT_EQ(bounds->lowest, c.lowest) << c.text;
            EXPECT_EQ(bounds->highest, c.highest) << c.text;
        }
    }
}

// Every bundled description, served by the simulator, passes the comparison
// recognition makes: identifier equal, and crosswise the hardware-version
// register against the description's firmware version and the
// firmware-version register against its hardware version, both rounded down
// to tens.
TEST(SimulatedProfile, EveryBundledDescriptionIsRecognised) {
    // extensions.ini of the programs' folder gives the extension addresses.
    struct DataFolder {
        // Setting the data directory in a constructor and clearing it in the destructor resets it
        // even when an ASSERT ends the test early.
        DataFolder() { DataPaths::setDataDirectory(VANTREL_OUTPUT_DIR); }
        ~DataFolder() { DataPaths::setDataDirectory({}); }
    } dataFolder;
    const QStringList files = QDir(QStringLiteral(VANTREL_OUTPUT_DIR "/descriptors"))
                                  .entryList({QStringLiteral("*.kdd")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QString failure;
        const Device device =
            readDeviceDescription(QStringLiteral(VANTREL_OUTPUT_DIR "/descriptors/") + file, &failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        SimulatedInstrument instrument(profileFromDevice(device), 1);
        // Each value is read over the wire with function 3, so the answer path is exercised. A
        // good answer is 7 bytes: address, function, byte count, two data bytes and two CRC bytes.
        // -100000 cannot come from a 16-bit register, so a missing one fails the comparison.
        const auto valueOf = [&](const QString& uniqueIdentifier) -> int {
            for (const SimulatedRegister& reg : instrument.profile().registers) {
                if (reg.uniqueIdentifier == uniqueIdentifier.toStdString()) {
                    const ModbusBytes answer =
                        ask(instrument,
                            "01 03 " + hexText({std::uint8_t(reg.address >> 8), std::uint8_t(reg.address)}) +
                                " 00 01");
                    EXPECT_EQ(answer.size(), 7u);
                    return answer.size() == 7 ? std::int16_t(answer[3] << 8 | answer[4]) : -100000;
                }
            }
            ADD_FAILURE() << "no register " << uniqueIdentifier.toStdString();
            return -100000;
        };
        // Rounds down to tens for non-negative values, e.g. 131 to 130, so versions that differ
        // only in the last digit match.
        const auto tens = [](int v) { return v - v % 10; };
        const DeviceIdentification& id = device.Identification;
        const IdentificationRegisters& names = device.Registers.IdentificationRegisters;
        EXPECT_EQ(valueOf(names.DeviceIdentifier), id.DeviceIdentifier);
        EXPECT_EQ(tens(valueOf(names.HardwareVersion)), tens(id.FirmwareVersion));
        EXPECT_EQ(tens(valueOf(names.FirmwareVersion)), tens(id.HardwareVersion));
        EXPECT_TRUE(instrument.profile().extensionAddress.has_value()) << "no entry in extensions.ini";
    }
}

// ---- Requests and answers, byte for byte -------------------------------------------

TEST(SimulatedRequests, ReadOfTheExampleRegisterCarriesItsCrc) {
    SimulatedInstrument instrument(fixtureProfile(), 1);
    // Register 16 starts at 10 (0x000A), and the identification block reads 120, 131 and 20. The
    // third request ends in 0x85CE instead of 0x85CF.
    EXPECT_EQ(answerRtuRequest(instrument, hexBytes("01 03 00 10 00 01 85 CF")),
              hexBytes("01 03 02 00 0A 38 43"));
    EXPECT_EQ(answerRtuRequest(instrument, hexBytes("01 03 00 00 00 03 05 CB")),
              hexBytes("01 03 06 00 78 00 83 00 14 70 98"));
    EXPECT_TRUE(answerRtuRequest(instrument, hexBytes("01 03 00 10 00 01 85 CE")).empty()) << "wrong CRC";
}

// Exceptions set 0x80 on the function code. 01 is an unknown function, 02 an address that is
// missing, read-only or not taken by that function, and 03 a bad count, byte count or value. A
// read stops at 125 registers, so count 126 fails, and the address register takes neither 0 nor
// 256. Function 0x46 at 0x200 answers the access code 2468 (0x09A4), and 0x47 at register 40
// (0x28) takes it as the password.
TEST(SimulatedRequests, AnswersByteForByte) {
    const struct {
        const char* what;
        const char* request; // without CRC
        const char* answer;  // without CRC; empty: silence
    } cases[] = {
        {"read the identification block", "01 03 00 00 00 03", "01 03 06 00 78 00 83 00 14"},
        {"function 4 reads the same registers", "01 04 00 10 00 01", "01 04 02 00 0A"},
        {"two names, one address", "01 03 00 10 00 02", "01 03 04 00 0A FF FB"},
        {"a range over an unnamed address", "01 03 00 02 00 02", "01 83 02"},
        {"count 0", "01 03 00 10 00 00", "01 83 03"},
        {"count 126", "01 03 00 10 00 7E", "01 83 03"},
        {"write one register: echo", "01 06 00 10 00 64", "01 06 00 10 00 64"},
        {"write an unnamed address", "01 06 00 05 00 01", "01 86 02"},
        {"write an identification register", "01 06 00 01 00 01", "01 86 02"},
        {"write address 0 into the address register", "01 06 00 1E 00 00", "01 86 03"},
        {"write address 256 into the address register", "01 06 00 1E 01 00", "01 86 03"},
        {"write two registers", "01 10 00 10 00 02 04 00 C8 FF F9", "01 10 00 10 00 02"},
        {"byte count not twice the count", "01 10 00 10 00 02 03 00 C8 FF", "01 90 03"},
        {"write coils: not an instrument function", "01 05 00 10 FF 00", "01 85 01"},
        {"report server id: not an instrument function", "01 11", "01 91 01"},
        {"access code at the extension address", "01 46 02 00 00 01", "01 46 02 09 A4"},
        {"access code elsewhere", "01 46 00 10 00 01", "01 C6 02"},
        {"access code, two registers", "01 46 02 00 00 02", "01 C6 02"},
        {"wrong password", "01 47 00 28 00 01", "01 C7 03"},
        {"right password: echo", "01 47 00 28 09 A4", "01 47 00 28 09 A4"},
        {"new access code without the password first", "01 47 02 00 04 D2", "01 C7 03"},
        {"function 71 at another address", "01 47 00 10 00 01", "01 C7 02"},
        {"device identification, basic stream", "01 2B 0E 01 00",
         "01 2B 0E 01 82 00 00 04 00 05 4B 65 6C 64 61 01 04 30 31 32 30 02 05 56 31 2E 33 31 03 03 31 32 "
         "30"},
        {"device identification, one object", "01 2B 0E 04 02",
         "01 2B 0E 04 82 00 00 01 02 05 56 31 2E 33 31"},
        {"device identification, no such object", "01 2B 0E 04 07", "01 AB 02"},
        {"device identification, unknown read code", "01 2B 0E 05 00", "01 AB 03"},
        {"another MEI type", "01 2B 0D 01 00", "01 AB 01"},
        {"another instrument's address", "02 03 00 00 00 01", ""},
        {"broadcast: carried out, not answered", "00 06 00 10 00 64", ""},
    };
    for (const auto& c : cases) {
        SimulatedInstrument instrument(fixtureProfile(), 1);
        // An empty answer stands for silence, so it gets no CRC.
        const ModbusBytes expected = *c.answer ? withCrc(hexBytes(c.answer)) : ModbusBytes{};
        EXPECT_EQ(hexText(ask(instrument, c.request)), hexText(expected)) << c.what;
    }
}

TEST(SimulatedRequests, WritesAreStoredReportedAndAllOrNothing) {
    SimulatedInstrument instrument(fixtureProfile(), 1);
    // 0x00C8 is 200, and 0xFFF9 is -7 read as signed.
    ask(instrument, "01 10 00 10 00 02 04 00 C8 FF F9");
    EXPECT_EQ(readSigned(instrument, 16), 200);
    EXPECT_EQ(readSigned(instrument, 17), -7);
    const std::vector<InstrumentEvent> events = instrument.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(formatEvent(events[0]), "write 16=200");
    EXPECT_EQ(formatEvent(events[1]), "write 17=-7");

    // Registers 16 to 18 exist, 19 does not: nothing at all is written.
    EXPECT_EQ(ask(instrument, "01 10 00 10 00 04 08 00 01 00 02 00 03 00 04"), withCrc(hexBytes("01 90 02")));
    // Register 16 keeps 200: the refused four-register write touched none of 16 to 18.
    EXPECT_EQ(readSigned(instrument, 16), 200);
    EXPECT_TRUE(instrument.takeEvents().empty());

    ask(instrument, "00 06 00 12 00 07");
    EXPECT_EQ(readSigned(instrument, 18), 7) << "a broadcast write is carried out";
}

TEST(SimulatedRequests, WritingTheAddressRegisterMovesTheInstrumentAtOnce) {
    SimulatedInstrument instrument(fixtureProfile(), 1);
    // The answer still comes from the address the request went to.
    EXPECT_EQ(ask(instrument, "01 06 00 1E 00 0C"), hexBytes("01 06 00 1E 00 0C E9 C9"));
    // After the answer the instrument is at 12 (0x0C), and the register write is logged before the
    // address change.
    EXPECT_EQ(instrument.modbusAddress(), 12);
    const std::vector<InstrumentEvent> events = instrument.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(formatEvent(events[0]), "write 30=12");
    EXPECT_EQ(formatEvent(events[1]), "address 12");

    // The old address 1 now gets silence.
    EXPECT_TRUE(ask(instrument, "01 03 00 1E 00 01").empty());
    EXPECT_EQ(ask(instrument, "0C 03 00 1E 00 01"), withCrc(hexBytes("0C 03 02 00 0C")));
}

TEST(SimulatedRequests, PasswordChangeTakesThePasswordThenTheNewCode) {
    SimulatedInstrument instrument(fixtureProfile(), 1);
    // A password entry through the ordinary write does not change the code.
    ask(instrument, "01 06 00 28 04 D2");
    // 0x04D2 (1234) written to register 40 with function 6 leaves the code at 2468.
    EXPECT_EQ(instrument.accessCode(), 2468);

    // The change takes two function 0x47 requests in order: the current code 2468 (0x09A4) at
    // register 40 (0x28), then the new code at 0x200.
    EXPECT_EQ(ask(instrument, "01 47 00 28 09 A4"), withCrc(hexBytes("01 47 00 28 09 A4")));
    EXPECT_EQ(ask(instrument, "01 47 02 00 04 D2"), withCrc(hexBytes("01 47 02 00 04 D2")));
    EXPECT_EQ(instrument.accessCode(), 1234);
    const std::vector<InstrumentEvent> events = instrument.takeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(formatEvent(events.back()), "access-code 1234");
    // Function 0x46 at 0x200 and register 40 both answer the new code now.
    EXPECT_EQ(ask(instrument, "01 46 02 00 00 01"), withCrc(hexBytes("01 46 02 04 D2")));
    EXPECT_EQ(readSigned(instrument, 40), 1234);

    // The change was used up; the old password is refused now.
    EXPECT_EQ(ask(instrument, "01 47 02 00 00 05"), withCrc(hexBytes("01 C7 03")));
    EXPECT_EQ(ask(instrument, "01 47 00 28 09 A4"), withCrc(hexBytes("01 C7 03")));
    EXPECT_EQ(instrument.accessCode(), 1234);
}

TEST(SimulatedRequests, InstrumentWithoutPasswordAnswersZeroAndTakesAnyCode) {
    InstrumentProfile profile = fixtureProfile();
    profile.accessCode.reset();
    SimulatedInstrument instrument(profile, 1);
    // Without an access code, 0x46 answers 0 and any password value is echoed. The new code 0xFFFF
    // is stored and logged as the signed -1.
    EXPECT_EQ(ask(instrument, "01 46 02 00 00 01"), withCrc(hexBytes("01 46 02 00 00")));
    EXPECT_EQ(ask(instrument, "01 47 00 28 00 63"), withCrc(hexBytes("01 47 00 28 00 63")));
    EXPECT_EQ(ask(instrument, "01 47 02 00 FF FF"), withCrc(hexBytes("01 47 02 00 FF FF")));
    EXPECT_EQ(instrument.accessCode(), 0xFFFF);
    EXPECT_EQ(formatEvent(instrument.takeEvents().back()), "access-code -1");
}

TEST(SimulatedRequests, ModelWithoutExtensionAddressRefusesPrivateCodes) {
    InstrumentProfile profile = fixtureProfile();
    profile.extensionAddress.reset();
    SimulatedInstrument instrument(profile, 1);
    // Without an extension address, function 0x46 and the new-code step of 0x47 at 0x200 are
    // refused with 02. The password step at register 40 is still echoed.
    EXPECT_EQ(ask(instrument, "01 46 02 00 00 01"), withCrc(hexBytes("01 C6 02")));
    EXPECT_EQ(ask(instrument, "01 47 00 28 09 A4"), withCrc(hexBytes("01 47 00 28 09 A4")));
    EXPECT_EQ(ask(instrument, "01 47 02 00 00 01"), withCrc(hexBytes("01 C7 02")));
}

TEST(SimulatedRequests, FailingAddressesAnswerException04) {
    SimulatedInstrument instrument(fixtureProfile(), 1);
    // Register 17 and the extension address 0x200 fail with exception 04. A read spanning 16 and
    // 17 fails whole, while 16 or 18 alone still answer.
    instrument.setFailingAddresses({17, 0x200});
    EXPECT_EQ(ask(instrument, "01 03 00 10 00 02"), withCrc(hexBytes("01 83 04")));
    EXPECT_EQ(ask(instrument, "01 06 00 11 00 01"), withCrc(hexBytes("01 86 04")));
    EXPECT_EQ(ask(instrument, "01 46 02 00 00 01"), withCrc(hexBytes("01 C6 04")));
    EXPECT_EQ(ask(instrument, "01 03 00 10 00 01"), withCrc(hexBytes("01 03 02 00 0A")));
    EXPECT_EQ(ask(instrument, "01 03 00 12 00 01"), withCrc(hexBytes("01 03 02 00 00")));
}

} // namespace
