// vantrel-cli save and batch run as programs against the simulated
// instrument: the file written, the lines printed per instrument, what
// reaches each instrument, and the files and answers that stop a batch
// before anything is written.
#include "CliRunner.h"
#include "SimulatorProcess.h"
#include "Translation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The same description file goes to the simulator as --description and to the CLI as --device, so
// both sides work from one register layout.
const QString BatchDescription = QStringLiteral(VANTREL_FIXTURES_DIR "/batch/batch_instrument.kdd");

// Only builds the path. Nothing checks that the file exists, so a missing fixture surfaces as the
// CLI's own error in the test that uses it.
QString batchFixture(const QString& name) {
    return QStringLiteral(VANTREL_FIXTURES_DIR "/batch/") + name;
}

// Returns an empty array when the file cannot be opened. A file the CLI never wrote therefore
// compares as empty rather than failing here.
QByteArray fileBytes(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The English text of a language-file identifier (the CLI's default
// language).
QString text(int identifier) {
    // Resolves identifiers through the language files that SetUp loads before each test. The CLI's
    // messages are matched against these texts, not against fixed strings.
    return GetTextIn(identifier, 1);
}

// Keeps only the simulator's report lines that start with "write " or "address ", so reads and
// other events do not disturb the comparisons. Lines reported after `wait` has passed are not seen
// by this call.
QStringList writesOf(SimulatorProcess& simulator, std::chrono::milliseconds wait = 200ms) {
    QStringList lines;
    for (const QString& line : simulator.reportLines(wait))
        if (line.startsWith(QLatin1String("write ")) || line.startsWith(QLatin1String("address ")))
            lines.append(line);
    return lines;
}

// Each test gets its own CliFolders and scratch folder. Stored settings and written files
// therefore never carry over from one test to the next.
class CliSaveBatch : public testing::Test {
protected:
    void SetUp() override {
        // ASSERT stops the test at once, since every later step writes into the scratch folder.
        ASSERT_TRUE(scratch_.isValid());
        LoadLanguages(QStringLiteral(VANTREL_OUTPUT_DIR "/strings"));
    }

    // These three forward to folders_, so every run in a test uses the same data folder and
    // settings folder.
    QProcessEnvironment environment() const { return folders_.environment(); }
    QStringList programArguments(const QStringList& arguments) const {
        return folders_.programArguments(arguments);
    }
    CliRun run(const QStringList& arguments) const { return folders_.run(arguments); }

    // The test instrument on Modbus TCP (at the given port, or a free one).
    std::unique_ptr<SimulatorProcess> simulator(const QStringList& extra = {}, int port = 0) {
        // Port 0 asks for a free port. The caller's extra options go after the fixed ones.
        auto started = std::make_unique<SimulatorProcess>(QStringList{"--description", BatchDescription,
                                                                      "--extension-address", "512", "--tcp",
                                                                      "127.0.0.1:" + QString::number(port)} +
                                                          extra);
        // EXPECT rather than ASSERT, so the pointer is still returned. A simulator that did not
        // start shows up as an empty endpoint in the later runs.
        EXPECT_FALSE(started->endpoint().isEmpty()) << started->errors().toStdString();
        return started;
    }

    static QStringList link(const SimulatorProcess& simulator) {
        // Connection options shared by every command in these tests. Per the CLI's usage
        // "--timeout MS", 400 is in milliseconds.
        return {"--device", BatchDescription, "--tcp", simulator.endpoint(), "--timeout", "400"};
    }

    // Only builds a path inside the scratch folder; no file is created.
    QString scratch(const QString& name) const { return QDir(scratch_.path()).filePath(name); }

    // The test instrument's private registers at 512 (4096 + 170 + 512),
    // and the bundled KX-110's entry.
    const CliFolders folders_{"[IRQ]\n170 = 4778\n110 = 4718\n"};
    // Removed together with the fixture, so whatever the CLI writes here does not outlive the
    // test.
    QTemporaryDir scratch_;
};

} // namespace

TEST_F(CliSaveBatch, SaveWritesTheConfigurationFileOfTheInstrument) {
    // The simulator starts with the fixture's values, so the saved file can be compared byte for
    // byte with a known result.
    auto instrument = simulator({"--values", batchFixture("configuration_kb170.cfg")});
    const QString output = scratch("saved.cfg");
    const CliRun saved = run(QStringList{"save", "--output", output} + link(*instrument));
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    // The expected file has the [DEVICE] section first, then [REGISTERS] in exactly this order.
    // Any reordering or extra key fails the comparison.
    EXPECT_EQ(fileBytes(output), QByteArray("[DEVICE]\nID=170\nFIRMWARE=140\nHARDWARE=20\nVERSION=3\n"
                                            "[REGISTERS]\nHR_ID=170\nHR_VERSAO_SW=140\nHR_VERSAO_HW=20\n"
                                            "HR_TYPE=4\nHR_UNIT=1\nHR_OULL=100\nHR_OUHL=900\nHR_OULL2=5\n"
                                            "HR_OUHL2=950\nHR_SETP=250\nHR_SPAN=40\nHR_MODE=0\nHR_RATE=7\n"
                                            "HR_READ=3\nHR_ADDR=1\nHR_PASS=2468\nHR_PASC=2468\n"
                                            "VR_TOTAL=2500040\n"));
    // The confirmation is text 89 immediately followed by the output path, on standard error.
    // Standard output stays empty.
    EXPECT_TRUE(saved.err.contains(text(89) + output)) << saved.err.toStdString();
    EXPECT_EQ(saved.out, QString());
}

TEST_F(CliSaveBatch, SaveRecognisesTheInstrumentWithoutADescription) {
    // Without --description or --device, the simulator presents device id 110. The CLI has to
    // recognise the instrument itself and pick a description from the data folder.
    SimulatorProcess instrument({"--device-id", "110", "--tcp", "127.0.0.1:0"});
    ASSERT_FALSE(instrument.endpoint().isEmpty()) << instrument.errors().toStdString();
    const QString output = scratch("kx110.cfg");
    const CliRun saved = run({"save", "--output", output, "--tcp", instrument.endpoint()});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    const QByteArray content = fileBytes(output);
    // Only the beginning is compared: the device section and the first register.
    EXPECT_TRUE(content.startsWith(
        "[DEVICE]\nID=110\nFIRMWARE=113\nHARDWARE=110\nVERSION=2\n[REGISTERS]\nHR_ID=110\n"))
        << content.constData();
}

TEST_F(CliSaveBatch, AFailedSaveLeavesAnExistingFileAndExitsNonZero) {
    // The simulator answers with an exception at 16, so the save fails partway through reading.
    auto instrument = simulator({"--exception-at", "16"});
    const QString output = scratch("kept.cfg");
    // The target file already exists with known contents. The test can then show that a failed
    // save neither truncates nor replaces it.
    const QByteArray before = fileBytes(batchFixture("configuration_kb170.cfg"));
    {
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    const CliRun failed = run(QStringList{"save", "--output", output} + link(*instrument));
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(text(114))) << failed.err.toStdString();
    EXPECT_EQ(fileBytes(output), before);
    // Hidden files are listed too, so no temporary file may remain next to the kept one.
    EXPECT_EQ(QDir(scratch_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.cfg"});

    // Exit code 2 marks a bad command line, as opposed to 1 for a run that failed against the
    // instrument.
    EXPECT_EQ(run(QStringList{"save"} + link(*instrument)).exitCode, 2) << "no --output";
}

TEST_F(CliSaveBatch, BatchWritesTheFileAndMovesTheInstrument) {
    auto instrument = simulator();
    // --no-wait together with a single address: the batch does not pause for Enter.
    const CliRun batch =
        run(QStringList{"batch", batchFixture("configuration_kb170.cfg"), "--addresses", "5", "--no-wait"} +
            link(*instrument));
    ASSERT_EQ(batch.exitCode, 0) << batch.err.toStdString();
    EXPECT_EQ(batch.out, "5\t20\tconfigured\n");
    const QStringList writes = writesOf(*instrument);
    ASSERT_FALSE(writes.isEmpty());
    // The first two writes both go to register 10, first 1 and then 4, before anything else. The
    // address change is the very last write.
    EXPECT_EQ(writes.mid(0, 2), (QStringList{"write 10=1", "write 10=4"}));
    EXPECT_EQ(writes.back(), "address 5");
    EXPECT_FALSE(writes.contains("write 30=9")) << "the file's own address is not written";

    // The instrument now answers at its new address.
    const CliRun read =
        run(QStringList{"read", "HR_SETP"} + link(*instrument) + QStringList{"--address", "5"});
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(read.out, "HR_SETP\t250\t250\n");
}

TEST_F(CliSaveBatch, BatchWaitsForEnterBeforeTheNextInstrument) {
    // Two instruments in turn on one connection: the first is unplugged and
    // the second plugged in (a simulator on the same port) before Enter.
    auto first = simulator();
    // The port is saved before the first simulator is destroyed, so the second one can be started
    // on the same endpoint.
    const int port = first->port();
    // Started by hand rather than through runCli, because runCli closes standard input at once.
    // Here the input stays open and the batch waits for Enter.
    QProcess batch;
    batch.setProcessEnvironment(environment());
    batch.start(QStringLiteral(VANTREL_OUTPUT_DIR "/vantrel-cli"),
                programArguments(
                    QStringList{"batch", batchFixture("without_preparatory.cfg"), "--addresses", "5,6,7"} +
                    link(*first)));
    ASSERT_TRUE(batch.waitForStarted());
    QStringList firstWrites;
    // Polls at most 50 times for 100 ms each, about five seconds, until the first instrument has
    // been moved to address 5.
    for (int attempt = 0; attempt < 50 && !firstWrites.contains("address 5"); ++attempt)
        firstWrites += writesOf(*first, 100ms);
    ASSERT_TRUE(firstWrites.contains("address 5")) << firstWrites.join(" | ").toStdString();
    // Stops the first simulator, freeing the port for the "plugged in" second one.
    first.reset();
    auto second = simulator({}, port);
    // The newline is the Enter the batch is waiting for before it configures address 6.
    batch.write("\n");
    ASSERT_TRUE(batch.waitForBytesWritten(5000));
    QStringList secondWrites;
    for (int attempt = 0; attempt < 50 && !secondWrites.contains("address 6"); ++attempt)
        secondWrites += writesOf(*second, 100ms);
    EXPECT_TRUE(secondWrites.contains("address 6")) << secondWrites.join(" | ").toStdString();
    // End of input: no third instrument.
    batch.closeWriteChannel();
    ASSERT_TRUE(batch.waitForFinished(30000));
    EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(batch.readAllStandardOutput()), "5\t4\tconfigured\n6\t4\tconfigured\n");
}

TEST_F(CliSaveBatch, AnInstrumentThatWasNotSwappedFailsAndTheBatchEnds) {
    auto instrument = simulator();
    // With --no-wait, the same simulator, already moved to address 5, is spoken to for address 6.
    // The batch prints password-failed, stops before 7, and exits 1.
    const CliRun batch = run(
        QStringList{"batch", batchFixture("without_preparatory.cfg"), "--addresses", "5,6,7", "--no-wait"} +
        link(*instrument));
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_EQ(batch.out, "5\t4\tconfigured\n6\t0\tpassword-failed\n");
    EXPECT_TRUE(batch.err.contains("Error while reading the password access from the device."));
}

TEST_F(CliSaveBatch, FilesOfAnotherDeviceOrNoConfigurationAtAllWriteNothing) {
    auto instrument = simulator();
    // Each of the three files must be refused with text 117 before any line reaches standard
    // output.
    for (const char* name : {"other_device.cfg", "not_an_ini_file.cfg", "no_sections.cfg"}) {
        SCOPED_TRACE(name);
        const CliRun batch = run(QStringList{"batch", batchFixture(name), "--addresses", "5", "--no-wait"} +
                                 link(*instrument));
        EXPECT_EQ(batch.exitCode, 1);
        EXPECT_TRUE(batch.err.contains(text(117))) << batch.err.toStdString();
        EXPECT_EQ(batch.out, QString());
    }
    // A file that does not exist exits with 2, like a command-line error, not with 1.
    const CliRun missing =
        run(QStringList{"batch", scratch("missing.cfg"), "--addresses", "5"} + link(*instrument));
    EXPECT_EQ(missing.exitCode, 2);
    // Checked once, after all four runs, so no run sent a single write.
    EXPECT_TRUE(writesOf(*instrument).isEmpty());
}

TEST_F(CliSaveBatch, WithoutADescriptionTheRecognisedInstrumentDecides) {
    SimulatorProcess instrument({"--device-id", "110", "--tcp", "127.0.0.1:0"});
    ASSERT_FALSE(instrument.endpoint().isEmpty()) << instrument.errors().toStdString();
    // A KB-170 file for a KX-110.
    const CliRun batch = run({"batch", batchFixture("without_preparatory.cfg"), "--addresses", "5",
                              "--no-wait", "--tcp", instrument.endpoint()});
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_TRUE(batch.err.contains(text(117))) << batch.err.toStdString();
    EXPECT_TRUE(writesOf(instrument).isEmpty());
}

TEST_F(CliSaveBatch, AnotherDescriptionVersionNeedsYes) {
    auto instrument = simulator();
    const QStringList arguments =
        QStringList{"batch", batchFixture("other_version.cfg"), "--addresses", "5", "--no-wait"} +
        link(*instrument);
    // Without --yes the run is refused with text 118, and no write reaches the instrument.
    const CliRun refused = run(arguments);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(text(118))) << refused.err.toStdString();
    EXPECT_TRUE(writesOf(*instrument).isEmpty());

    // The same arguments plus --yes now succeed.
    const CliRun confirmed = run(arguments + QStringList{"--yes"});
    EXPECT_EQ(confirmed.exitCode, 0) << confirmed.err.toStdString();
    EXPECT_EQ(confirmed.out, "5\t3\tconfigured\n");
}

TEST_F(CliSaveBatch, APasswordMismatchEndsTheBatchUnlessThePasswordIsGiven) {
    // The simulator expects password 1111, which differs from the one in the file.
    auto instrument = simulator({"--password", "1111"});
    const QStringList arguments =
        QStringList{"batch", batchFixture("without_preparatory.cfg"), "--addresses", "5", "--no-wait"} +
        link(*instrument);
    const CliRun mismatch = run(arguments);
    EXPECT_EQ(mismatch.exitCode, 1);
    EXPECT_EQ(mismatch.out, "5\t0\tpassword-failed\n");
    EXPECT_TRUE(writesOf(*instrument).isEmpty());

    // Given on the command line, the password lets the same file succeed.
    const CliRun given = run(arguments + QStringList{"--password", "1111"});
    EXPECT_EQ(given.exitCode, 0) << given.err.toStdString();
    EXPECT_EQ(given.out, "5\t4\tconfigured\n");
}

TEST_F(CliSaveBatch, AValueOutOfRangeStopsAfterThePreparatoryWrites) {
    auto instrument = simulator();
    const QString fileName = scratch("out_of_range.cfg");
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // HR_SETP=600 is the value that gets rejected. HR_READ comes after it, so the test can
        // show that writing stops there.
        file.write("[DEVICE]\nID=170\nFIRMWARE=140\nHARDWARE=20\nVERSION=3\n"
                   "[REGISTERS]\nHR_TYPE=1\nHR_SETP=600\nHR_PASS=2468\nHR_READ=5\n");
    }
    const CliRun batch =
        run(QStringList{"batch", fileName, "--addresses", "5,6", "--no-wait"} + link(*instrument));
    EXPECT_EQ(batch.exitCode, 1);
    // Address 6 never appears: the rejected value ends the whole batch.
    EXPECT_EQ(batch.out, "5\t2\tvalue-rejected\n");
    // Fills the [PARAM] and [VALUE] placeholders of text 70 the way the CLI is expected to: the
    // parameter name, the register in parentheses, and the value.
    const QString outOfRange = text(70).replace("[PARAM]", "SETP (HR_SETP)").replace("[VALUE]", "600");
    const qsizetype shown = batch.err.indexOf(outOfRange);
    EXPECT_GE(shown, 0) << batch.err.toStdString();
    // Text 1217 must come after the out-of-range message. If 1217 were missing, indexOf would give
    // -1 and this check would fail.
    EXPECT_GT(batch.err.indexOf(text(1217)), shown);
    // Only the two preparatory writes to register 10 reach the instrument, before the value check
    // stops the batch.
    EXPECT_EQ(writesOf(*instrument), (QStringList{"write 10=0", "write 10=1"})) << "HR_READ is never written";
}

TEST_F(CliSaveBatch, AWrongCommandLineExitsWithTwo) {
    const QString file = batchFixture("without_preparatory.cfg");
    // Each of these runs is missing or misuses a required argument. A zero address and a list
    // entry that is not a number count as bad input just like a missing option.
    EXPECT_EQ(run({"batch", file, "--device", BatchDescription}).exitCode, 2) << "no --addresses";
    EXPECT_EQ(run({"batch", file, "--addresses", "0", "--device", BatchDescription}).exitCode, 2);
    EXPECT_EQ(run({"batch", file, "--addresses", "5,x", "--device", BatchDescription}).exitCode, 2);
    EXPECT_EQ(run({"batch", "--addresses", "5", "--device", BatchDescription}).exitCode, 2) << "no file";
}
