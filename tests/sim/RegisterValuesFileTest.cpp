// Initial values from a configuration file and the dump on exit.
#include "RegisterValuesFile.h"
#include "SimTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

TEST(RegisterValuesFile, PresetsFromAConfigurationFile) {
    SimulatedInstrument instrument(fixtureProfile(), 3);
    std::vector<std::string> skipped;
    // An empty returned string means success. Names that were not applied are collected in file
    // order, and the comparison is exact, so both order and duplicates matter.
    ASSERT_EQ(loadRegisterValues(instrument, SimFixtures + "preset_values.cfg", &skipped), "");
    EXPECT_EQ(instrument.readRegister(16), 250);
    // -7 is stored in two's complement as 0xFFF9.
    EXPECT_EQ(instrument.readRegister(17), 0xFFF9) << "hr_offs=-7";
    EXPECT_EQ(instrument.readRegister(1), 110) << "identification registers can be preset";
    EXPECT_EQ(instrument.readRegister(18), 0xFFFF);
    // 3 is the address given to the constructor; HR_ADDR from the file is among the skipped names.
    EXPECT_EQ(instrument.readRegister(30), 3) << "the address register follows the Modbus address";
    EXPECT_EQ(instrument.readRegister(40), 2468) << "the access-password register follows the access code";
    EXPECT_EQ(skipped, (std::vector<std::string>{"HR_ADDR", "HR_PASS", "HR_UNKNOWN", "VR_TOTAL", "HR_PASC"}));

    // A missing file gives a non-empty error; the skipped list is optional.
    EXPECT_NE(loadRegisterValues(instrument, SimFixtures + "no_such_file.cfg"), "");
}

TEST(RegisterValuesFile, DumpIsAConfigurationFileThatSeedsAgain) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string dump = folder.filePath(QStringLiteral("dump.ini")).toStdString();

    SimulatedInstrument instrument(fixtureProfile(), 1);
    // Function 16 writes 200 (0x00C8) to register 16 and -7 (0xFFF9) to register 17.
    answerRtuRequest(instrument, withCrc(hexBytes("01 10 00 10 00 02 04 00 C8 FF F9")));
    // Writes 5 to register 30, which moves the instrument to address 5, as the dump's ADDRESS=5
    // shows.
    answerRtuRequest(instrument, withCrc(hexBytes("01 06 00 1E 00 05")));
    ASSERT_EQ(writeRegisterDump(instrument, dump), "");

    std::ifstream in(dump);
    std::stringstream text;
    text << in.rdbuf();
    // The trailing newline in each search keeps an expected line from matching the start of a
    // longer value, such as ID=1200.
    for (const char* line : {"[DEVICE]", "ID=120", "FIRMWARE=131", "HARDWARE=20", "VERSION=2", "[REGISTERS]",
                             "HR_ID=120", "HR_SETP=200", "HR_OFFS=-7", "HR_SETP_ALIAS=200", "HR_ADDR=5",
                             "HR_PASS=2468", "[SIMULATOR]", "ADDRESS=5", "ACCESSCODE=2468"})
        EXPECT_NE(text.str().find(std::string(line) + "\n"), std::string::npos) << line << "\n" << text.str();

    SimulatedInstrument again(fixtureProfile(), 1);
    // Loading the dump into a fresh instrument brings back 200 and -7 at registers 16 and 17.
    ASSERT_EQ(loadRegisterValues(again, dump), "");
    EXPECT_EQ(again.readRegister(16), 200);
    EXPECT_EQ(again.readRegister(17), 0xFFF9);
}

} // namespace
