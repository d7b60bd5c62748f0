// Several instruments on one port: routing by address, broadcasts, the
// gateway's exceptions, and the line settings of --line with what a
// pseudo-terminal lets the simulator see of them.
#include "InstrumentBus.h"
#include "LineSettingsGate.h"
#include "ModbusCrc.h"
#include "PseudoTerminal.h"
#include "SerialPort.h"
#include "SimTestSupport.h"
#include "SimulatorOptions.h"

#include <gtest/gtest.h>

namespace {

// The settings both the bus and the matching client use in these tests.
const LineSettings Line19200{19200, LineParity::None, 1};

class Bus : public ::testing::Test {
protected:
    // Both instruments share one profile, and only their addresses, 7 and 31, tell them apart.
    // bus_ is declared after them, so it is destroyed before either instrument.
    Bus() : first_(fixtureProfile(), 7), second_(fixtureProfile(), 31) {
        bus_.add(first_);
        bus_.add(second_);
    }

    // Reads the device identifier register (address 0) from the address.
    static ModbusBytes readIdentifier(std::uint8_t address) {
        // An RTU read of one register at 0 from the given address, CRC appended.
        return withCrc({address, 0x03, 0x00, 0x00, 0x00, 0x01});
    }
    static ModbusBytes modbusTcpRead(std::uint8_t unit) {
        // Modbus TCP read with transaction 0x0005, length 6, the unit, then PDU 03 00 00 00 01.
        return {0x00, 0x05, 0x00, 0x00, 0x00, 0x06, unit, 0x03, 0x00, 0x00, 0x00, 0x01};
    }

    SimulatedInstrument first_;
    SimulatedInstrument second_;
    InstrumentBus bus_;
};

TEST_F(Bus, OnlyTheInstrumentAtTheAddressAnswers) {
    EXPECT_EQ(hexText(bus_.answer(Framing::Rtu, readIdentifier(31))),
              hexText(withCrc({31, 0x03, 0x02, 0x00, 120})));
    EXPECT_EQ(hexText(bus_.answer(Framing::RtuOverTcp, readIdentifier(7))),
              hexText(withCrc({7, 0x03, 0x02, 0x00, 120})));
    // An RTU request to an address no instrument holds gets no bytes at all.
    EXPECT_TRUE(bus_.answer(Framing::Rtu, readIdentifier(8)).empty()) << "nobody at 8: silence";

    // A broadcast write reaches both, and nobody answers it.
    EXPECT_TRUE(bus_.answer(Framing::Rtu, withCrc({0x00, 0x06, 0x00, 0x10, 0x00, 0x2A})).empty());
    // 0x2A = 42 is written to register 16 of both instruments by the broadcast to address 0.
    EXPECT_EQ(first_.readRegister(16), 42);
    EXPECT_EQ(second_.readRegister(16), 42);
    const auto events = bus_.takeOtherEvents();
    ASSERT_EQ(events.size(), 1u) << "the first instrument's events are the server's to report";
    // Each event pair carries the instrument's address first; here only address 31's event is
    // returned.
    EXPECT_EQ(events[0].first, 31);
    EXPECT_EQ(formatEvent(events[0].second), "write 16=42");
}

TEST_F(Bus, AGatewayAnswersAtOnceForAUnitNobodyHas) {
    bus_.setGateway(true);
    // Length 5 counts the unit 0x1F = 31 plus the PDU 03 02 00 78.
    EXPECT_EQ(hexText(bus_.answer(Framing::ModbusTcp, modbusTcpRead(31))),
              "00 05 00 00 00 05 1F 03 02 00 78");
    // For a unit within 1..247 that nobody holds, the gateway answers 0x83 with code 0x0B; above
    // 247 (0xFA = 250) the code is 0x0A. These are the standard Modbus gateway exceptions.
    EXPECT_EQ(hexText(bus_.answer(Framing::ModbusTcp, modbusTcpRead(8))), "00 05 00 00 00 03 08 83 0B");
    EXPECT_EQ(hexText(bus_.answer(Framing::ModbusTcp, modbusTcpRead(250))), "00 05 00 00 00 03 FA 83 0A")
        << "no path to a unit above 247";
}

TEST_F(Bus, AtOtherLineSettingsTheAddressedInstrumentIsSilentOrGarbled) {
    LineSettings client = Line19200;
    // The lambda captures client by reference, so each later assignment changes what the bus sees
    // on the next request.
    bus_.setLine(Line19200, [&client] { return client; });
    EXPECT_FALSE(bus_.answer(Framing::Rtu, readIdentifier(7)).empty());

    client = {19200, LineParity::Even, 1};
    EXPECT_TRUE(bus_.answer(Framing::Rtu, readIdentifier(7)).empty()) << "other parity";
    client = {19200, LineParity::None, 2};
    EXPECT_TRUE(bus_.answer(Framing::Rtu, readIdentifier(7)).empty()) << "other stop bits";

    // A broadcast at the wrong settings is not carried out either.
    EXPECT_TRUE(bus_.answer(Framing::Rtu, withCrc({0x00, 0x06, 0x00, 0x10, 0x00, 0x2A})).empty());
    EXPECT_NE(first_.readRegister(16), 42);

    client = {9600, LineParity::None, 1};
    const ModbusBytes noise = bus_.answer(Framing::Rtu, readIdentifier(7));
    // The answer at twice the client's rate comes out as 3 bytes here, because 7 × 9600 / 19200 =
    // 3.5 is cut to 3.
    EXPECT_EQ(noise.size(), 3u) << "a 7-byte answer at twice the client's rate";
    EXPECT_NE(noise, withCrc({7, 0x03, 0x02, 0x00, 120}));
    EXPECT_TRUE(bus_.answer(Framing::Rtu, readIdentifier(8)).empty()) << "nobody at 8 makes no noise";
}

TEST(LineSettingsGate, BaudRateGarblesOtherFramingSilences) {
    // A different baud rate garbles even when parity and stop bits also differ; the same rate with
    // other parity or stop bits gives silence.
    EXPECT_EQ(judgeLine(Line19200, Line19200), LineVerdict::Carried);
    EXPECT_EQ(judgeLine(Line19200, {38400, LineParity::None, 1}), LineVerdict::Garbled);
    EXPECT_EQ(judgeLine(Line19200, {9600, LineParity::Odd, 2}), LineVerdict::Garbled);
    EXPECT_EQ(judgeLine(Line19200, {19200, LineParity::Mark, 1}), LineVerdict::Silent);
    EXPECT_EQ(judgeLine(Line19200, {19200, LineParity::None, 2}), LineVerdict::Silent);
}

TEST(LineSettingsGate, GarbledAnswersNeverEndInAFrame) {
    // The expected sizes scale 11 bytes by the ratio of rates and round down. 19200 to 9600 gives
    // 5 (from 5.5) and 19200 to 38400 gives 22; 115200 to 1200 gives 0.11, yet 1 byte is still
    // expected.
    EXPECT_EQ(garbledAnswer(11, 19200, 9600, 1).size(), 5u);
    EXPECT_EQ(garbledAnswer(11, 19200, 38400, 1).size(), 22u);
    EXPECT_EQ(garbledAnswer(11, 115200, 1200, 1).size(), 1u);
    // The same arguments and seed give the same noise.
    EXPECT_EQ(garbledAnswer(11, 9600, 19200, 77), garbledAnswer(11, 9600, 19200, 77));
    // Checks every tail of 4 or more bytes across 3000 seeds and lengths 7 to 46. No tail may end
    // in a valid CRC, low byte first, over the bytes before it, so a client can never take noise
    // for a frame.
    for (std::uint32_t seed = 0; seed < 3000; ++seed) {
        const ModbusBytes noise = garbledAnswer(7 + seed % 40, 9600, 19200, seed);
        for (std::size_t length = 4; length <= noise.size(); ++length) {
            const auto tail = std::span(noise).last(length);
            const std::uint16_t crc = ModbusCrc(tail.first(length - 2));
            ASSERT_FALSE(tail[length - 2] == (crc & 0xFF) && tail[length - 1] == (crc >> 8))
                << "seed " << seed << " ends in a frame of " << length << " bytes";
        }
    }
}

TEST(LineSettingsGate, LineSettingsOnTheCommandLine) {
    struct Case {
        const char* text;
        std::optional<LineSettings> expected;
    };
    const Case cases[] = {
        {"19200,none,1", LineSettings{19200, LineParity::None, 1}},
        {"38400,O,2", LineSettings{38400, LineParity::Odd, 2}},
        {"9600,Even,1", LineSettings{9600, LineParity::Even, 1}},
        {"1200,space,2", LineSettings{1200, LineParity::Space, 2}},
        {"19200,none", std::nullopt},
        {"19200,none,3", std::nullopt},
        {"fast,none,1", std::nullopt},
        {"19200,x,1", std::nullopt},
        {"19200,none,1,1", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string error;
        // The error text is filled exactly when parsing fails.
        EXPECT_EQ(parseLineSettings(c.text, error), c.expected) << c.text;
        EXPECT_EQ(error.empty(), c.expected.has_value()) << c.text;
    }
    // The text form gives the rate, then 8 data bits, the parity letter and the stop bits.
    EXPECT_EQ(lineSettingsText({38400, LineParity::Odd, 2}), "38400 8O2");
}

// What a Linux pseudo-terminal keeps of the settings its client sets: the
// baud rate and stop bits exactly, the parity through INPCK, PARODD and
// CMSPAR; not the data bits.
TEST(LineSettingsGate, ThePseudoTerminalShowsTheClientsSettings) {
    struct Case {
        SerialSettings client;
        LineSettings seen;
    };
    const Case cases[] = {
        {{9600, 8, SerialParity::None, SerialStopBits::One}, {9600, LineParity::None, 1}},
        {{19200, 8, SerialParity::Even, SerialStopBits::One}, {19200, LineParity::Even, 1}},
        {{38400, 8, SerialParity::Odd, SerialStopBits::Two}, {38400, LineParity::Odd, 2}},
        {{115200, 8, SerialParity::Mark, SerialStopBits::One}, {115200, LineParity::Mark, 1}},
        {{1200, 8, SerialParity::Space, SerialStopBits::Two}, {1200, LineParity::Space, 2}},
        {{256000, 8, SerialParity::None, SerialStopBits::One}, {256000, LineParity::None, 1}},
        // Not seen: 7 data bits look like 8.
        {{9600, 7, SerialParity::Even, SerialStopBits::One}, {9600, LineParity::Even, 1}},
    };
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.valid());
    for (const Case& c : cases) {
        SerialPort port;
        // The client opens the terminal's path; open reports failure with a true value, hence
        // ASSERT_FALSE.
        ASSERT_FALSE(port.open(terminal.path(), c.client)) << port.lastErrorText();
        // The settings are read from the other side of the pseudo-terminal, as the simulator would
        // see them.
        const std::optional<LineSettings> seen = observeLineSettings(terminal.peerHandle());
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(*seen, c.seen) << lineSettingsText(c.seen);
    }
}

TEST(SimulatorOptions, BusOptions) {
    const ParsedSimulatorOptions parsed =
        parseSimulatorOptions({"--pty", "--line", "19200,none,1", "--instrument", "800@7", "--instrument",
                               "my_model.kdd@31", "--device-id", "110", "--address", "200"});
    ASSERT_EQ(parsed.error, "");
    const SimulatorOptions& o = parsed.options;
    ASSERT_EQ(o.busInstruments.size(), 2u);
    EXPECT_EQ(o.busInstruments[0].deviceId, 800);
    EXPECT_EQ(o.busInstruments[0].address, 7);
    EXPECT_EQ(o.busInstruments[1].descriptionFile, "my_model.kdd");
    EXPECT_EQ(o.busInstruments[1].address, 31);
    EXPECT_EQ(o.line, (LineSettings{19200, LineParity::None, 1}));
    // A gateway over Modbus TCP with one instrument parses without error.
    EXPECT_EQ(parseSimulatorOptions({"--tcp", "0", "--gateway", "--instrument", "800@1"}).error, "");

    const std::vector<std::vector<std::string>> wrong = {
        {"--tcp", "0", "--line", "19200,none,1", "--instrument", "800@7"}, // a line needs a pseudo-terminal
        {"--pty", "--gateway", "--instrument", "800@7"},                   // a gateway needs Modbus TCP
        {"--tcp", "0", "--instrument", "800@7", "--instrument", "220@8"},  // several units, no gateway
        {"--pty", "--instrument", "800@7", "--instrument", "220@7"},       // one address twice
        {"--pty", "--device-id", "800", "--instrument", "220@1"},          // the default address 1 twice
        {"--pty", "--instrument", "800"},                                  // no address
        {"--pty", "--instrument", "800@300"},
    };
    // The joined arguments only label a failing case.
    for (const std::vector<std::string>& arguments : wrong) {
        std::string line;
        for (const std::string& argument : arguments)
            line += argument + " ";
        EXPECT_NE(parseSimulatorOptions(arguments).error, "") << line;
    }
}

} // namespace
