// vantrel-cli read and write run as programs against the simulated
// instrument: the lines they print, what reaches the instrument, and the
// checks that keep a write from happening.
#include "CliRunner.h"
#include "ControllerTestSupport.h"
#include "DeviceReader.h"
#include "RecordingModbusServer.h"
#include "SimulatorProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

// Each test runs the program through folders_ and keeps any simulator in sim_ so it lives for the
// whole test; assigning a new one destroys the previous one.
class CliInstrumentCommands : public ControllerTest {
protected:
    CliRun run(const QStringList& arguments) const { return folders_.run(arguments); }

    // The simulated test instrument on Modbus TCP; the link flags to reach it.
    QStringList startSimulator(const QStringList& extra = {}) {
        // + binds tighter than <<, so extra comes before the --tcp pair. Port 0 lets the simulator
        // pick one, which endpoint() reports.
        sim_ = std::make_unique<SimulatorProcess>(simulatorDescriptionArguments() + extra << "--tcp"
                                                                                          << "127.0.0.1:0");
        // EXPECT rather than ASSERT because gtest's ASSERT macros need a void function; with an
        // empty endpoint the test fails later.
        EXPECT_FALSE(sim_->endpoint().isEmpty()) << sim_->errors().toStdString();
        return {"--tcp", sim_->endpoint()};
    }

    QStringList withDescription(const QStringList& link) const {
        return QStringList{"--device", controllerFixture(QStringLiteral("controller_instrument.kdd"))} + link;
    }

    // The programs' data folder with the test instrument's private-code
    // address in extensions.ini (4096 + 150 + 512), and the bundled
    // KX-110's entry, as an installation would carry it.
    const CliFolders folders_{"[IRQ]\n150 = 4758\n110 = 4718\n"};
    std::unique_ptr<SimulatorProcess> sim_;
};

// Each printed line is identifier, raw value and shown text, tab-separated; the two password
// registers show **** in both columns.
TEST_F(CliInstrumentCommands, ReadPrintsIdentifierRawValueAndShownText) {
    const QStringList link = startSimulator();
    const CliRun quiet = run(QStringList{"read"} + withDescription(link) +
                             QStringList{"HR_SETP", "HR_OFFS", "HR_MODE", "VR_TOTAL", "HR_PASS", "HR_PASC"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    EXPECT_EQ(quiet.out, "HR_SETP\t120\t120\n"
                         "HR_OFFS\t-7\t-7\n"
                         "HR_MODE\t1\tFast\n"
                         "VR_TOTAL\t1200040\t1200040\n"
                         "HR_PASS\t****\t****\n"
                         "HR_PASC\t****\t****\n");
    EXPECT_EQ(quiet.err, "");

    const CliRun verbose =
        run(QStringList{"read", "--verbose"} + withDescription(link) + QStringList{"HR_PASS"});
    ASSERT_EQ(verbose.exitCode, 0) << verbose.err.toStdString();
    EXPECT_TRUE(verbose.err.contains(" - " + text(92) + "\n"));
    EXPECT_TRUE(verbose.err.contains(" - " + text(107) + "****. " + text(108) + text(1215) + "\n"));
    // Even with --verbose this string must not appear anywhere on standard error.
    EXPECT_FALSE(verbose.err.contains("2468"));
}

TEST_F(CliInstrumentCommands, ReadWithoutDescriptionRecognisesTheInstrumentAndReadsEveryRegister) {
    // With no --device, the program has to recognise the instrument the simulator poses as, here
    // over RTU framing on TCP.
    sim_ = std::make_unique<SimulatorProcess>(
        QStringList{"--device-id", "110", "--rtu-over-tcp", "127.0.0.1:0"});
    ASSERT_FALSE(sim_->endpoint().isEmpty()) << sim_->errors().toStdString();

    const CliRun result = run({"read", "--rtu-over-tcp", sim_->endpoint()});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const Device bundled =
        readDeviceDescription(QStringLiteral(VANTREL_OUTPUT_DIR "/descriptors/kx110_113.kdd"));
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    // One line per register of the bundled description, in its order, each beginning with that
    // register's identifier.
    ASSERT_EQ(lines.size(), bundled.Registers.Registers.size());
    EXPECT_EQ(lines.first(), "HR_ID\t110\t110");
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(uniqueIdentifierOf(*bundled.Registers.Registers[i]) + '\t')) << i;
}

// A text computed from other registers (the process value's decimal point)
// is shown as the page shows it: those are read first, and only the asked
// registers are printed. One the instrument will not give leaves the text
// unknown, and standard error says which.
TEST_F(CliInstrumentCommands, ReadFirstReadsWhatTheTextsAreComputedFrom) {
    const QStringList kx110{"--device-id", "110", "--tcp", "127.0.0.1:0", "--values",
                            fixture(QStringLiteral("monitor/kx110_process_values.cfg"))};
    sim_ = std::make_unique<SimulatorProcess>(kx110);
    ASSERT_FALSE(sim_->endpoint().isEmpty()) << sim_->errors().toStdString();
    const CliRun shown = run({"read", "--tcp", sim_->endpoint(), "HR_PV", "HR_PVMX"});
    EXPECT_EQ(shown.exitCode, 0);
    // The raw 1234 is shown as 123.4, so the decimal-point register was read first though it was
    // not asked for.
    EXPECT_EQ(shown.out, "HR_PV\t1234\t123.4\nHR_PVMX\t1500\t150.0\n");
    EXPECT_EQ(shown.err, "");

    // The decimal point (address 22) is refused.
    sim_ = std::make_unique<SimulatorProcess>(kx110 + QStringList{"--exception-at", "22"});
    ASSERT_FALSE(sim_->endpoint().isEmpty()) << sim_->errors().toStdString();
    const CliRun unknown = run({"read", "--tcp", sim_->endpoint(), "--timeout", "400", "HR_PV", "HR_PVMX"});
    EXPECT_EQ(unknown.exitCode, 0);
    EXPECT_EQ(unknown.out, "HR_PV\t1234\t\nHR_PVMX\t1500\t\n");
    EXPECT_EQ(unknown.err, "vantrel-cli: HR_PV: shown as unknown: HR_DPPO could not be read\n"
                           "vantrel-cli: HR_PVMX: shown as unknown: HR_DPPO could not be read\n");
}

TEST_F(CliInstrumentCommands, ReadOverASerialPort) {
    sim_ = std::make_unique<SimulatorProcess>(simulatorDescriptionArguments() << "--pty");
    ASSERT_FALSE(sim_->endpoint().isEmpty()) << sim_->errors().toStdString();
    const CliRun result = run(QStringList{"read"} +
                              withDescription({"--serial", sim_->endpoint(), "--baud", "9600", "--parity",
                                               "none", "--stop-bits", "1", "--timeout", "500"}) +
                              QStringList{"HR_OFFS"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, "HR_OFFS\t-7\t-7\n");
}

TEST_F(CliInstrumentCommands, FailuresPrintTheResultCodeAndExitNonZero) {
    // Nothing listens on this port, so every link attempt fails quickly; the 300 ms timeout keeps
    // the test short.
    const QStringList refused = {"--tcp", "127.0.0.1:" + QString::number(refusingPort()), "--timeout", "300"};

    const CliRun read = run(QStringList{"read"} + withDescription(refused) + QStringList{"HR_SETP"});
    EXPECT_EQ(read.exitCode, 1);
    // A failed link exits 1 with result 4 on standard error.
    EXPECT_TRUE(read.err.contains("result 4")) << read.err.toStdString();
    EXPECT_EQ(read.out, "");

    const CliRun recognition = run(QStringList{"read"} + refused);
    EXPECT_EQ(recognition.exitCode, 1);
    EXPECT_TRUE(recognition.err.contains(text(82))) << recognition.err.toStdString();

    const CliRun unknown = run(QStringList{"read"} + withDescription(refused) + QStringList{"HR_NONE"});
    // Command-line mistakes exit 2: an unknown register, an unsupported baud rate, or a write with
    // no =value.
    EXPECT_EQ(unknown.exitCode, 2);

    EXPECT_EQ(run({"read", "--baud", "1234"}).exitCode, 2);
    EXPECT_EQ(run(QStringList{"write"} + withDescription(refused) + QStringList{"HR_SETP"}).exitCode, 2);
}

TEST_F(CliInstrumentCommands, WriteConvertsChecksWritesAndPrintsWhatItWrote) {
    const QStringList link = startSimulator();
    const CliRun result =
        run(QStringList{"write"} + withDescription(link) + QStringList{"HR_SETP=250", "HR_MODE=Slow"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // HR_MODE=Slow is converted to its raw 0; reportLines shows each write as address=value.
    EXPECT_EQ(result.out, "HR_SETP\t250\t250\nHR_MODE\t0\tSlow\n");
    EXPECT_EQ(sim_->reportLines(), QStringList({"write 16=250", "write 19=0"}));

    // A virtual register is written through its components.
    const CliRun total = run(QStringList{"write"} + withDescription(link) + QStringList{"VR_TOTAL=3000011"});
    ASSERT_EQ(total.exitCode, 0) << total.err.toStdString();
    // The value is split into 300 and 11, and the two parts are written in the order shown,
    // address 18 first.
    EXPECT_EQ(sim_->reportLines(), QStringList({"write 18=11", "write 16=300"}));

    // HR_RATE is writable only in the fast mode, which the instrument has left now.
    const CliRun rate = run(QStringList{"write"} + withDescription(link) + QStringList{"HR_RATE=5"});
    EXPECT_EQ(rate.exitCode, 1);
    EXPECT_TRUE(rate.err.contains("not writable")) << rate.err.toStdString();
}

TEST_F(CliInstrumentCommands, WriteRefusesWhatThePageWouldRefuseAndWritesNothing) {
    const QStringList link = startSimulator();
    struct Refusal {
        QStringList arguments;
        QString message;
    };
    // The message templates have [PARAM] and [VALUE] filled in as the page would show them.
    const QString outOfRange = text(70).replace("[PARAM]", "SETP (HR_SETP)").replace("[VALUE]", "5");
    const Refusal refusals[] = {
        {{"HR_SETP=5"}, outOfRange},
        {{"HR_SETP=100", "HR_OFFS=abc"}, text(71).replace("[PARAM]", "OFFS (HR_OFFS)")},
        {{"HR_ID=150"}, "not writable"},
        {{"--password", "1111", "HR_SETP=200"}, "access password does not match"},
        {{"HR_CONF=1"}, "Really change CONF?"},
    };
    for (const Refusal& refusal : refusals) {
        const CliRun result = run(QStringList{"write"} + withDescription(link) + refusal.arguments);
        EXPECT_EQ(result.exitCode, 1) << refusal.arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(refusal.message)) << result.err.toStdString();
        EXPECT_EQ(result.out, "");
    }
    // None of the five refused runs wrote anything to the simulator.
    EXPECT_EQ(sim_->reportLines(), QStringList());

    const CliRun confirmed =
        run(QStringList{"write", "--yes"} + withDescription(link) + QStringList{"HR_CONF=1"});
    ASSERT_EQ(confirmed.exitCode, 0) << confirmed.err.toStdString();
    EXPECT_EQ(sim_->reportLines(), QStringList({"write 21=1"}));
}

TEST_F(CliInstrumentCommands, TheAccessPasswordGivenOnTheCommandLineMustBeTheInstruments) {
    // The simulator holds 1357 as its password: a write without --password is refused, and one
    // with a matching --password goes through.
    const QStringList link = startSimulator({"--password", "1357"});
    const CliRun refused = run(QStringList{"write"} + withDescription(link) + QStringList{"HR_SETP=200"});
    EXPECT_EQ(refused.exitCode, 1);

    const CliRun accepted =
        run(QStringList{"write", "--password", "1357"} + withDescription(link) + QStringList{"HR_SETP=200"});
    ASSERT_EQ(accepted.exitCode, 0) << accepted.err.toStdString();
    EXPECT_EQ(sim_->reportLines(), QStringList({"write 16=200"}));
}

} // namespace
