// vantrel-cli monitor and diff run as programs against the simulated
// instrument: the blocks of the monitoring list and how a failing
// instrument shows in them, and the comparison of the instrument with a
// configuration file (equal, different, refused, unreachable).
#include "CliRunner.h"
#include "SimulatorProcess.h"
#include "Translation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString Built = QStringLiteral(VANTREL_OUTPUT_DIR);
const QString BatchDescription = QStringLiteral(VANTREL_FIXTURES_DIR "/batch/batch_instrument.kdd");

// The English text of a language-file identifier (the CLI's default language).
QString text(int identifier) {
    // The second argument selects the language by number; the languages must be loaded first,
    // which SetUp does.
    return GetTextIn(identifier, 1);
}

class CliMonitorDiff : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.isValid());
        // Loads the built language files, so text() gives the messages the CLI prints.
        LoadLanguages(Built + "/strings");
    }

    // Every command of a test runs through the same CliFolders, made from the text below.
    CliRun run(const QStringList& arguments) const { return folders_.run(arguments); }

    // A KX-110 of the bundled catalogue on Modbus TCP.
    static std::unique_ptr<SimulatorProcess> kx110(const QStringList& extra = {}) {
        // Port 0 lets the system pick a free port; endpoint() is checked non-empty, and on failure
        // the test goes on with an expectation failure.
        auto started = std::make_unique<SimulatorProcess>(
            QStringList{"--device-id", "110", "--tcp", "127.0.0.1:0", "--data-dir", Built, "--values",
                        fixture("monitor/kx110_process_values.cfg")} +
            extra);
        EXPECT_FALSE(started->endpoint().isEmpty()) << started->errors().toStdString();
        return started;
    }

    // The batch test instrument on Modbus TCP, with its saved configuration.
    static std::unique_ptr<SimulatorProcess> batchInstrument() {
        // The batch instrument is started from its description file with an extension address
        // given directly, and holds the values of the saved configuration.
        auto started = std::make_unique<SimulatorProcess>(
            QStringList{"--description", BatchDescription, "--extension-address", "512", "--tcp",
                        "127.0.0.1:0", "--values", fixture("batch/configuration_kb170.cfg")});
        EXPECT_FALSE(started->endpoint().isEmpty()) << started->errors().toStdString();
        return started;
    }

    static QStringList batchLink(const SimulatorProcess& simulator) {
        // A short timeout keeps failing exchanges brief.
        return {"--device", BatchDescription, "--tcp", simulator.endpoint(), "--timeout", "400"};
    }

    QString scratch(const QString& name) const { return QDir(scratch_.path()).filePath(name); }

    const CliFolders folders_{"[IRQ]\n170 = 4778\n110 = 4718\n"};
    // Folder for files the tests write; scratch() gives paths inside it.
    QTemporaryDir scratch_;
};

// ---- monitor ---------------------------------------------------------------------

TEST_F(CliMonitorDiff, MonitorPrintsOneBlockPerRefresh) {
    auto instrument = kx110();
    const CliRun monitor =
        run({"monitor", "--tcp", instrument->endpoint(), "--count", "2", "--interval", "100"});
    ASSERT_EQ(monitor.exitCode, 0) << monitor.err.toStdString();
    // Standard output is a pipe, not a terminal, so no escape character may appear.
    EXPECT_FALSE(monitor.out.contains(QLatin1Char('\x1b'))) << "no screen control off a terminal";

    // Blocks are separated by a blank line, so --count 2 must give exactly two.
    const QStringList blocks = monitor.out.split(QStringLiteral("\n\n"));
    ASSERT_EQ(blocks.size(), 2) << monitor.out.toStdString();
    // The header line is the product, its identifier, firmware and hardware, then two spaces and
    // the date and time of the refresh.
    static const QRegularExpression header(QStringLiteral(
        R"(^KX-110 Indicator \(ID 110, firmware 113, hardware 110\)  \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)"));
    for (const QString& block : blocks) {
        const QStringList lines = block.trimmed().split(QLatin1Char('\n'));
        // At least the header and the three rows compared below.
        ASSERT_GE(lines.size(), 4) << block.toStdString();
        EXPECT_TRUE(header.match(lines[0]).hasMatch()) << lines[0].toStdString();
        // The page's monitoring rows: "<expanded name> (<mnemonic>)", the
        // shown text, in list order, names aligned.
        EXPECT_EQ(lines.mid(1, 3),
                  (QStringList{"Decimal point (DPPO)   000.0", "Process value (PV)     123.4",
                               "Maximum value (PVMX)   150.0"}));
        // "! " starts the line of a failed read, as the next test shows.
        EXPECT_FALSE(block.contains(QStringLiteral("! "))) << block.toStdString();
    }
}

TEST_F(CliMonitorDiff, MonitorShowsFailedReadsInTheBlockOnceTheInstrumentAnswered) {
    // Every read of the process value (address 10) is refused.
    auto instrument = kx110({"--exception-at", "10"});

    // Recognised: the instrument has answered, so monitoring goes on.
    const CliRun recognised =
        run({"monitor", "--tcp", instrument->endpoint(), "--count", "2", "--interval", "50"});
    // Without --device the instrument is recognised from its answers; each block still prints,
    // with a "! " line carrying the text of identifier 67 for the refused read.
    EXPECT_EQ(recognised.exitCode, 0) << recognised.err.toStdString();
    const QStringList blocks = recognised.out.split(QStringLiteral("\n\n"));
    ASSERT_EQ(blocks.size(), 2) << recognised.out.toStdString();
    for (const QString& block : blocks)
        EXPECT_TRUE(block.split(QLatin1Char('\n')).contains(QStringLiteral("! ") + text(67)))
            << block.toStdString();

    // With a description and no answer ever: the command ends.
    const CliRun never = run({"monitor", "--device", Built + "/descriptors/kx110_113.kdd", "--tcp",
                              instrument->endpoint(), "--count", "2", "--interval", "50"});
    // Exit code 1 and nothing on standard output, unlike the recognised run above.
    EXPECT_EQ(never.exitCode, 1);
    EXPECT_EQ(never.out, QString());
    EXPECT_TRUE(never.err.contains(QStringLiteral("does not answer"))) << never.err.toStdString();
}

// Whether the KM-800 shows a channel's value and total depends on the
// channel's mode, which is not on the monitoring list: the page has read it
// for its first screen, the command reads it before choosing the rows.
TEST_F(CliMonitorDiff, MonitorReadsWhatTheRowsVisibilityDependsOn) {
    // Started without --values, so the simulator's own register values are read.
    SimulatorProcess km800({"--device-id", "800", "--tcp", "127.0.0.1:0", "--data-dir", Built});
    ASSERT_FALSE(km800.endpoint().isEmpty()) << km800.errors().toStdString();
    const CliRun monitor = run({"monitor", "--tcp", km800.endpoint(), "--count", "1"});
    ASSERT_EQ(monitor.exitCode, 0) << monitor.err.toStdString();
    EXPECT_FALSE(monitor.out.contains(QStringLiteral("! "))) << monitor.out.toStdString();
    // All eight channels must show both a value row (PV) and a total row (TT), found by the
    // mnemonic in parentheses.
    for (int channel = 1; channel <= 8; ++channel)
        for (const char* kind : {"PV", "TT"}) {
            const QString mnemonic = QStringLiteral("(C%1%2)").arg(channel).arg(QLatin1String(kind));
            EXPECT_TRUE(monitor.out.contains(mnemonic)) << mnemonic.toStdString() << "\n"
                                                        << monitor.out.toStdString();
        }
}

TEST_F(CliMonitorDiff, MonitorTakesTheListFromTheCatalogueOrAnInterfaceFile) {
    auto instrument = kx110();
    const QString kdd = Built + "/descriptors/kx110_113.kdd";
    const QString kid = Built + "/descriptors/kx110_113.kid";
    // --interface takes the monitoring list from a file instead of the catalogue.
    const CliRun fromFile = run(
        {"monitor", "--device", kdd, "--interface", kid, "--tcp", instrument->endpoint(), "--count", "1"});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
    EXPECT_TRUE(fromFile.out.contains(QStringLiteral("Process value (PV)     123.4\n")))
        << fromFile.out.toStdString();

    // Each refusal must exit with 2, print nothing on stdout and name the problem on stderr: a
    // description the catalogue has no list for, an interface of another device, a missing
    // interface file, a zero count, an interval that is not a number, and a stray argument.
    const struct {
        QStringList arguments;
        QString error;
    } refusals[] = {
        {{"--device", BatchDescription}, QStringLiteral("no monitoring list for device identifier 170")},
        {{"--device", kdd, "--interface", Built + "/descriptors/km800_101.kid"},
         QStringLiteral("does not belong to the description")},
        {{"--device", kdd, "--interface", scratch("missing.kid")}, QStringLiteral("could not be read")},
        {{"--count", "0"}, QStringLiteral("--count")},
        {{"--interval", "soon"}, QStringLiteral("--interval")},
        {{"extra"}, QStringLiteral("unexpected argument")},
    };
    for (const auto& refusal : refusals) {
        const CliRun refused =
            run(QStringList{"monitor", "--tcp", instrument->endpoint()} + refusal.arguments);
        EXPECT_EQ(refused.exitCode, 2) << refusal.arguments.join(' ').toStdString();
        EXPECT_TRUE(refused.err.contains(refusal.error)) << refused.err.toStdString();
        EXPECT_EQ(refused.out, QString());
    }
}

// ---- diff -------------------------------------------------------------------------

TEST_F(CliMonitorDiff, DiffOfTheInstrumentAndItsSavedFile) {
    auto instrument = batchInstrument();
    const QString saved = scratch("saved.cfg");
    // save writes the instrument's configuration to a file; the assertion stops the test, since
    // every later diff compares against it.
    ASSERT_EQ(run(QStringList{"save", "--output", saved} + batchLink(*instrument)).exitCode, 0);

    // Equal sides: exit code 0 and no output.
    const CliRun equal = run(QStringList{"diff", saved} + batchLink(*instrument));
    EXPECT_EQ(equal.exitCode, 0) << equal.err.toStdString();
    EXPECT_EQ(equal.out, QString());

    // The instrument changes: one line per differing parameter, in shown
    // texts, instrument first.
    const CliRun write =
        run(QStringList{"write", "HR_UNIT=Celsius", "HR_SETP=300", "--yes"} + batchLink(*instrument));
    ASSERT_EQ(write.exitCode, 0) << write.err.toStdString();
    const CliRun different = run(QStringList{"diff", saved} + batchLink(*instrument));
    EXPECT_EQ(different.exitCode, 1) << different.err.toStdString();
    // Each line gives the name, the instrument's text, then the file's; VR_TOTAL differs too
    // although it was not written. Exit code 1 means a difference.
    EXPECT_EQ(different.out, "HR_UNIT\tCelsius\tFahrenheit\nHR_SETP\t300\t250\nVR_TOTAL\t3000040\t2500040\n");

    // --all: every compared parameter, marked.
    const CliRun all = run(QStringList{"diff", saved, "--all"} + batchLink(*instrument));
    EXPECT_EQ(all.exitCode, 1);
    const QStringList lines = all.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With --all each compared parameter gets a line, first marked "=" when equal or "!" when
    // different.
    EXPECT_EQ(lines.size(), 18) << all.out.toStdString();
    EXPECT_TRUE(lines.contains("=\tHR_TYPE\t4\t4"));
    EXPECT_TRUE(lines.contains("!\tHR_UNIT\tCelsius\tFahrenheit"));
    EXPECT_TRUE(lines.contains("=\tHR_PASS\t****\t****")) << "passwords are never printed";

    // The file changes instead.
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray content = file.readAll();
    file.close();
    // Only the file changes: its span becomes 41 while the instrument keeps 40, shown instrument
    // first.
    content.replace("HR_SPAN=40", "HR_SPAN=41");
    // Truncate so the rewritten content replaces the old file completely.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    const CliRun fileChanged = run(QStringList{"diff", saved} + batchLink(*instrument));
    EXPECT_EQ(fileChanged.exitCode, 1);
    EXPECT_TRUE(fileChanged.out.contains("HR_SPAN\t40\t41\n")) << fileChanged.out.toStdString();
}

TEST_F(CliMonitorDiff, DiffShowsEachSideWithItsOwnDecimalPoint) {
    auto instrument = kx110();
    const CliRun diff = run(
        {"diff", fixture("diff/decimal_point_differs_kx110.cfg"), "--all", "--tcp", instrument->endpoint()});
    // Each side formats with its own decimal point: the instrument's 000.0 gives one decimal, the
    // file's 00.00 two. HR_INLL is marked equal though printed 0.0 and 0.00, so values are
    // compared, not texts.
    EXPECT_EQ(diff.exitCode, 1) << diff.err.toStdString();
    EXPECT_EQ(diff.out, "!\tHR_DPPO\t000.0\t00.00\n"
                        "!\tHR_AL1S\t0.0\t2.50\n"
                        "=\tHR_INLL\t0.0\t0.00\n");
}

TEST_F(CliMonitorDiff, DiffRefusesFilesOfAnotherDeviceAndReportsUnreadableInstruments) {
    auto instrument = batchInstrument();
    const CliRun otherDevice =
        run(QStringList{"diff", fixture("batch/other_device.cfg")} + batchLink(*instrument));
    // A file of another device exits with 2, giving the text of identifier 117 on stderr and
    // nothing on stdout.
    EXPECT_EQ(otherDevice.exitCode, 2);
    EXPECT_TRUE(otherDevice.err.contains(text(117))) << otherDevice.err.toStdString();
    EXPECT_EQ(otherDevice.out, QString());

    const CliRun otherVersion =
        run(QStringList{"diff", fixture("batch/other_version.cfg")} + batchLink(*instrument));
    // A file of another version is refused the same way with identifier 118 unless --yes is given;
    // then the comparison runs and exits with 1.
    EXPECT_EQ(otherVersion.exitCode, 2);
    EXPECT_TRUE(otherVersion.err.contains(text(118))) << otherVersion.err.toStdString();
    const CliRun confirmed =
        run(QStringList{"diff", fixture("batch/other_version.cfg"), "--yes"} + batchLink(*instrument));
    EXPECT_EQ(confirmed.exitCode, 1) << confirmed.err.toStdString();
    EXPECT_EQ(confirmed.out, "HR_SETP\t250\t321\n");

    // A key of an earlier description is named on stderr and left out.
    const CliRun oldKey =
        run(QStringList{"diff", fixture("batch/configuration_kb170.cfg")} + batchLink(*instrument));
    EXPECT_EQ(oldKey.exitCode, 1) << "the file's address is 9, the instrument's 1";
    EXPECT_EQ(oldKey.out, "HR_ADDR\t1\t9\n");
    EXPECT_TRUE(oldKey.err.contains("\"HR_GONE\" names no register")) << oldKey.err.toStdString();

    // A missing file argument and a file that does not exist both exit with 2.
    EXPECT_EQ(run(QStringList{"diff"} + batchLink(*instrument)).exitCode, 2) << "no file";
    EXPECT_EQ(run(QStringList{"diff", scratch("missing.cfg")} + batchLink(*instrument)).exitCode, 2);

    // Destroying the simulator leaves no instrument; port 1 on the local host has none either, and
    // a failed read exits with 3.
    instrument.reset();
    const CliRun unreachable = run({"diff", fixture("batch/configuration_kb170.cfg"), "--device",
                                    BatchDescription, "--tcp", "127.0.0.1:1", "--timeout", "300"});
    EXPECT_EQ(unreachable.exitCode, 3);
    EXPECT_TRUE(unreachable.err.contains("read failed")) << unreachable.err.toStdString();
}

} // namespace
