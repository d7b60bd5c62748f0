// The simulator's command line.
#include "SimulatorOptions.h"

#include <gtest/gtest.h>

namespace {

// Takes the vector by value so that each test can pass a braced list of string literals straight
// in.
ParsedSimulatorOptions parse(std::vector<std::string> arguments) {
    return parseSimulatorOptions(arguments);
}

TEST(SimulatorOptions, FullCommandLine) {
    // Both option spellings appear here: "--tcp=[::1]:1502" carries its value after an equals
    // sign, and the other options take it from the next argument.
    const ParsedSimulatorOptions parsed = parse({"--description",
                                                 "a.kdd",
                                                 "--tcp=[::1]:1502",
                                                 "--address",
                                                 "17",
                                                 "--password",
                                                 "-2",
                                                 "--values",
                                                 "v.cfg",
                                                 "--echo",
                                                 "--noise",
                                                 "4",
                                                 "--drop-every",
                                                 "3",
                                                 "--corrupt-crc-every",
                                                 "5",
                                                 "--delay",
                                                 "20",
                                                 "--exception-at",
                                                 "16,0x200",
                                                 "--close-mid-answer",
                                                 "--dump-on-exit",
                                                 "d.ini",
                                                 "--extension-address",
                                                 "0x0F00",
                                                 "--idle-timeout",
                                                 "750",
                                                 "--max-connections",
                                                 "40",
                                                 "--exit-with-parent"});
    // ASSERT rather than EXPECT, so that the field checks below never run on options from a failed
    // parse.
    ASSERT_EQ(parsed.error, "");
    const SimulatorOptions& o = parsed.options;
    EXPECT_EQ(o.descriptionFile, "a.kdd");
    EXPECT_EQ(o.transport, TransportKind::Tcp);
    // The brackets around an IPv6 host are stripped: "[::1]:1502" gives host "::1" and port 1502.
    EXPECT_EQ(o.host, "::1");
    EXPECT_EQ(o.port, 1502);
    EXPECT_EQ(o.address, 17);
    // The password is a nested optional: the outer one says the option was given, the inner one
    // holds the code. "-2" wraps into 16 bits as 0xFFFE.
    EXPECT_EQ(o.password, std::optional<std::optional<std::uint16_t>>(std::uint16_t(0xFFFE)));
    EXPECT_EQ(o.valuesFile, "v.cfg");
    EXPECT_TRUE(o.faults.echo);
    EXPECT_EQ(o.faults.noiseBytes, 4u);
    EXPECT_EQ(o.faults.dropEvery, 3u);
    EXPECT_EQ(o.faults.corruptCrcEvery, 5u);
    EXPECT_EQ(o.faults.delay, std::chrono::milliseconds(20));
    // "16,0x200" is a comma-separated list mixing decimal and hexadecimal, so the set holds 16 and
    // 512.
    EXPECT_EQ(o.exceptionAddresses, (std::set<std::uint16_t>{16, 0x200}));
    EXPECT_TRUE(o.faults.closeMidAnswer);
    EXPECT_EQ(o.dumpFile, "d.ini");
    EXPECT_EQ(o.extensionAddress, 0x0F00);
    EXPECT_EQ(o.idleTimeout, std::chrono::milliseconds(750));
    EXPECT_EQ(o.connectionLimit, 40u);
    EXPECT_TRUE(o.exitWithParent);
}

TEST(SimulatorOptions, TransportsAndDefaults) {
    // With "--device-id" in place of "--description", and only a transport given, every other
    // field keeps its default. The loopback host, address 1, no password, 5000 ms idle time-out
    // and 64 connections are checked below, and port 0 is stored as given.
    ParsedSimulatorOptions parsed = parse({"--device-id", "800", "--rtu-over-tcp", "0"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.deviceId, 800);
    EXPECT_EQ(parsed.options.transport, TransportKind::RtuOverTcp);
    EXPECT_EQ(parsed.options.host, "127.0.0.1");
    EXPECT_EQ(parsed.options.port, 0);
    EXPECT_EQ(parsed.options.address, 1);
    EXPECT_FALSE(parsed.options.password.has_value());
    EXPECT_EQ(parsed.options.idleTimeout, std::chrono::milliseconds(5000));
    EXPECT_EQ(parsed.options.connectionLimit, 64u);

    // The same variable is reused; each parse fills a fresh result, so nothing carries over from
    // the TCP case.
    parsed = parse({"--device-id", "800", "--serial", "/dev/ttyUSB0", "--baud", "19200", "--parity", "even",
                    "--stop-bits", "2", "--data-bits", "7"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.serialDevice, "/dev/ttyUSB0");
    EXPECT_EQ(parsed.options.serial.baudRate, 19200);
    EXPECT_EQ(parsed.options.serial.parity, SerialParity::Even);
    EXPECT_EQ(parsed.options.serial.stopBits, SerialStopBits::Two);
    EXPECT_EQ(parsed.options.serial.dataBits, 7);

    // "none" leaves the outer optional set and the inner one empty, which tells an explicit "no
    // password" apart from an omitted option.
    parsed = parse({"--device-id", "800", "--pty", "--password", "none"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.transport, TransportKind::Pty);
    ASSERT_TRUE(parsed.options.password.has_value());
    EXPECT_FALSE(parsed.options.password->has_value()) << "none: no access password";

    // A help request alone is enough: no description or transport is required for helpWanted to be
    // set.
    EXPECT_TRUE(parse({"--help"}).helpWanted);
}

TEST(SimulatorOptions, MistakesAreNamed) {
    // Each line must fail to parse. Address 0 and address 256 are both rejected. "host:" has an
    // empty port, 70000 does not fit in 16 bits, and "--echo=yes" gives a value to a flag.
    // "--delay" has no value left after it, and a negative time-out and zero connections are
    // refused.
    const std::vector<std::vector<std::string>> wrong = {
        {"--pty"},                                               // no description
        {"--description", "a.kdd", "--device-id", "1", "--pty"}, // two descriptions
        {"--description", "a.kdd"},                              // no transport
        {"--description", "a.kdd", "--pty", "--tcp", "0"},       // two transports
        {"--description", "a.kdd", "--pty", "--address", "0"},
        {"--description", "a.kdd", "--pty", "--address", "256"},
        {"--description", "a.kdd", "--tcp", "host:"},
        {"--description", "a.kdd", "--tcp", "70000"},
        {"--description", "a.kdd", "--pty", "--parity", "mark"},
        {"--description", "a.kdd", "--pty", "--exception-at", "1,,2"},
        {"--description", "a.kdd", "--pty", "--echo=yes"},
        {"--description", "a.kdd", "--pty", "--delay"},
        {"--description", "a.kdd", "--pty", "--frobnicate"},
        {"--description", "a.kdd", "--tcp", "0", "--idle-timeout", "-1"},
        {"--description", "a.kdd", "--tcp", "0", "--max-connections", "0"},
    };
    // The arguments are joined with spaces so that a failure message shows which command line was
    // wrongly accepted.
    for (const std::vector<std::string>& arguments : wrong) {
        std::string line;
        for (const std::string& argument : arguments)
            line += argument + " ";
        EXPECT_NE(parse(arguments).error, "") << line;
    }
}

} // namespace
