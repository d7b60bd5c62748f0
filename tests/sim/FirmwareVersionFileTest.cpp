// A firmware update done by another program reaches the simulated instrument
// through --firmware-version-file: what the file may hold, and how the
// instrument's firmware-version register, revision and events follow it.
#include "FirmwareVersionFile.h"
#include "SimTestSupport.h"
#include "SimulatorOptions.h"
#include "SimulatorSetup.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

// Binary mode keeps "\r\n" in the test texts unchanged on disk; the temporary stream is flushed
// and closed at the end of the statement.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Keeps only FirmwareChanged events from takeEvents and drops every other kind.
std::vector<InstrumentEvent> firmwareEvents(SimulatedInstrument& instrument) {
    std::vector<InstrumentEvent> events;
    for (const InstrumentEvent& event : instrument.takeEvents())
        if (event.kind == InstrumentEvent::FirmwareChanged)
            events.push_back(event);
    return events;
}

// Reads register 1, the one the fixture names as its hardware version: it
// carries the firmware version.
ModbusPdu readFirmwareRegister(SimulatedInstrument& instrument) {
    // A bare PDU with no address or CRC: function 03, start 0x0001, count 1. It goes straight to
    // handleRequest.
    const std::uint8_t request[] = {0x03, 0x00, 0x01, 0x00, 0x01};
    return instrument.handleRequest(request);
}

TEST(FirmwareVersionFile, HoldsOneDecimalNumber) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath(QStringLiteral("version")).toStdString();
    // A missing file gives nullopt, the same as any text that is not accepted.
    EXPECT_EQ(readFirmwareVersionFile(path), std::nullopt) << "no file";
    // Only one plain decimal in 0..65535 is accepted, with surrounding whitespace allowed.
    // "0000000102" is refused even though it names 102, as are fractions, signs, prefixes and two
    // numbers.
    const struct {
        std::string text;
        std::optional<std::uint16_t> version;
    } cases[] = {
        {"102\n", 102},          {" 7 \r\n", 7},
        {"65535", 65535},        {"0", 0},
        {"", std::nullopt},      {"\n", std::nullopt},
        {"65536", std::nullopt}, {"1.02", std::nullopt},
        {"-1", std::nullopt},    {"102 103", std::nullopt},
        {"V1.02", std::nullopt}, {"0000000102", std::nullopt},
    };
    for (const auto& c : cases) {
        writeText(path, c.text);
        EXPECT_EQ(readFirmwareVersionFile(path), c.version) << '"' << c.text << '"';
    }
}

TEST(FirmwareVersionFile, TheInstrumentRunsTheVersionTheFileHolds) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath(QStringLiteral("version")).toStdString();
    SimulatedInstrument instrument(fixtureProfile(), 1);
    // The instrument follows the path before the file exists; the file is only created later.
    instrument.followFirmwareVersionFile(path);

    // Without the file the description's version answers.
    EXPECT_EQ(readFirmwareRegister(instrument), (ModbusPdu{0x03, 0x02, 0x00, 131}));
    // Falling back to the description's version 131 raises no event.
    EXPECT_TRUE(firmwareEvents(instrument).empty());

    writeText(path, "142\n");
    // The file is written without telling the instrument; the next register read picks up 142.
    EXPECT_EQ(readFirmwareRegister(instrument), (ModbusPdu{0x03, 0x02, 0x00, 142}));
    // The revision text follows the number: 142 gives "V1.42", and 102 gives "V1.02" further on.
    EXPECT_EQ(instrument.profile().revision, "V1.42");
    EXPECT_EQ(instrument.readRegister(2), 20) << "the hardware version stays";
    EXPECT_EQ(firmwareEvents(instrument),
              (std::vector<InstrumentEvent>{{InstrumentEvent::FirmwareChanged, 0, 142}}));
    EXPECT_EQ(formatEvent({InstrumentEvent::FirmwareChanged, 0, 142}), "firmware 142");

    // The same version again is no change; a broken or missing file changes nothing.
    readFirmwareRegister(instrument);
    // No request comes between writing "14" and removing the file, and the test expects 14 never
    // to take effect.
    writeText(path, "14");
    std::remove(path.c_str());
    readFirmwareRegister(instrument);
    writeText(path, "oops");
    EXPECT_EQ(readFirmwareRegister(instrument), (ModbusPdu{0x03, 0x02, 0x00, 142}));
    EXPECT_TRUE(firmwareEvents(instrument).empty());

    // A later update again.
    writeText(path, "150");
    // This read is what makes the instrument notice 150; the register and the single new event are
    // checked after it.
    readFirmwareRegister(instrument);
    EXPECT_EQ(instrument.readRegister(1), 150);
    EXPECT_EQ(firmwareEvents(instrument).size(), 1u);
}

TEST(FirmwareVersionFile, TheCommandLineOptionMakesTheInstrumentFollowIt) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath(QStringLiteral("version")).toStdString();
    const ParsedSimulatorOptions parsed =
        parseSimulatorOptions({"--description", SimFixtures + "simulated_instrument.kdd", "--pty",
                               "--firmware-version-file", path});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.firmwareVersionFile, path);
    // --firmware-version-file as the last argument, with no path after it, is a parse error.
    EXPECT_NE(parseSimulatorOptions({"--device-id", "800", "--pty", "--firmware-version-file"}).error, "");

    // The setup built from the parsed options already follows the file, with no further call;
    // setup.error explains a failure.
    const SimulatorSetup setup = setUpInstrument(parsed.options);
    ASSERT_TRUE(setup.instrument) << setup.error;
    writeText(path, "102");
    EXPECT_EQ(readFirmwareRegister(*setup.instrument), (ModbusPdu{0x03, 0x02, 0x00, 102}));
    EXPECT_EQ(setup.instrument->profile().revision, "V1.02");
}

} // namespace
