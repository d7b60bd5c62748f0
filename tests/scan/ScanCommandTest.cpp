// vantrel-cli scan run as a program against instrument-sim: the full search
// of a bus with --json, the quick search from the stored settings with its
// result line, no instrument, and the command lines it refuses.
#include "CliRunner.h"
#include "SimulatorProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// The same three-instrument bus as in the scan library's own tests: 800 at 7, 220 at 31 and 110 at
// 200.
const QStringList BusOf19200 = {"--pty",        "--line", "19200,none,1", "--instrument", "800@7",
                                "--instrument", "220@31", "--instrument", "110@200"};

// A settings folder whose default.ini holds these communication lines.
class StoredSettings {
public:
    // The folder is a temporary one, removed with the object. Failures here are EXPECTs because a
    // constructor cannot use ASSERT.
    explicit StoredSettings(const QStringList& lines) {
        QFile file(QDir(folder_.path()).filePath(QStringLiteral("default.ini")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[COMMUNICATION]\n" + lines.join('\n') + '\n').toUtf8());
    }
    QProcessEnvironment environment(const CliFolders& folders) const {
        // The program's usual environment, with VANTREL_SETTINGS_DIR added so the program reads
        // this default.ini.
        QProcessEnvironment environment = folders.environment();
        environment.insert(QStringLiteral("VANTREL_SETTINGS_DIR"), folder_.path());
        return environment;
    }

private:
    QTemporaryDir folder_;
};

class ScanCommand : public ::testing::Test {
protected:
    // Every run gets the scan subcommand in front of its arguments. An empty environment means the
    // folders' default one.
    CliRun scan(const QStringList& arguments, const QProcessEnvironment& environment = {}) {
        const QStringList line = folders_.programArguments(QStringList{"scan"} + arguments);
        return runCli(line, environment.isEmpty() ? folders_.environment() : environment);
    }

    CliFolders folders_{"[IRQ]\n"};
};

// A full search at the bus's one setting; the JSON array lists the three instruments in address
// order.
TEST_F(ScanCommand, FullSearchListsEveryInstrumentOfTheBusAsJson) {
    SimulatorProcess sim(BusOf19200);
    ASSERT_FALSE(sim.endpoint().isEmpty()) << sim.errors().toStdString();

    const CliRun run = scan({"--serial", sim.endpoint(), "--full", "--bauds", "19200", "--parities", "none",
                             "--stop-bits", "1", "--json"});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray found = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_EQ(found.size(), 3) << run.out.toStdString();
    const QList<std::pair<int, QString>> expected = {{7, "KM-800"}, {31, "KT-220"}, {200, "KX-110"}};
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QJsonObject instrument = found[i].toObject();
        EXPECT_EQ(instrument["address"].toInt(), expected[i].first);
        EXPECT_EQ(instrument["productName"].toString(), expected[i].second);
        EXPECT_EQ(instrument["baud"].toInt(), 19200);
        EXPECT_EQ(instrument["parity"].toString(), "none");
        EXPECT_EQ(instrument["stopBits"].toInt(), 1);
        // The identifier is the digits after the three-character prefix of the product name:
        // "KM-800".mid(3) is "800", so 800.
        EXPECT_EQ(instrument["identifier"].toInt(), expected[i].second.mid(3).toInt());
    }
}

TEST_F(ScanCommand, QuickSearchStartsFromTheStoredSettingsAndPrintsOneLine) {
    SimulatorProcess sim(BusOf19200);
    ASSERT_FALSE(sim.endpoint().isEmpty()) << sim.errors().toStdString();
    // 9600 baud, even parity, one stop bit, address 1.
    const StoredSettings stored({"BAUDRATE=3", "PARITY=0", "STOPBITS=0", "ADDRESS=1"});

    // Only addresses 1 to 10 are searched, which covers the instrument at 7.
    const CliRun run =
        scan({"--serial", sim.endpoint(), "--addresses", "1-10"}, stored.environment(folders_));

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // A quick search prints one tab-separated line of eight fields. Field 5 is not checked.
    const QStringList fields = run.out.trimmed().split('\t');
    ASSERT_EQ(fields.size(), 8) << run.out.toStdString();
    // Address, baud, parity, stop bits and identifier: the instrument at 7 was found at 19200, not
    // at the stored 9600.
    EXPECT_EQ(fields.mid(0, 5), (QStringList{"7", "19200", "none", "1", "800"}));
    EXPECT_EQ(fields[6], "101") << "the firmware version read";
    EXPECT_TRUE(fields[7].contains("800")) << fields[7].toStdString();
}

// Run as a separate process so a stop can be sent in the middle of a full search over three bauds.
// The first line printed is the instrument at 7, found at 19200, the first baud listed.
TEST_F(ScanCommand, AStopRequestEndsTheSearchWithWhatWasFound) {
    SimulatorProcess sim(BusOf19200);
    ASSERT_FALSE(sim.endpoint().isEmpty()) << sim.errors().toStdString();
    QProcess scan;
    scan.setProcessEnvironment(folders_.environment());
    scan.start(Program, folders_.programArguments({"scan", "--serial", sim.endpoint(), "--full", "--bauds",
                                                   "19200,9600,4800", "--parities", "none", "--stop-bits", "1"}));
    ASSERT_TRUE(scan.waitForStarted(10000));
    // Waits until a whole line is available or the program has ended, up to 60 s per turn.
    while (!scan.canReadLine() && scan.state() == QProcess::Running)
        scan.waitForReadyRead(60000);
    const QString first = QString::fromUtf8(scan.readLine());

    scan.terminate(); // as Ctrl+C: a request to stop
    ASSERT_TRUE(scan.waitForFinished(60000));

    // A normal exit with status 0 after the stop shows the program ended the search itself and
    // kept what it had found.
    EXPECT_EQ(scan.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(scan.exitCode(), 0);
    EXPECT_TRUE(first.startsWith("7\t19200\t")) << first.toStdString();
    EXPECT_TRUE(QString::fromUtf8(scan.readAllStandardError()).contains("search cancelled"));
}

// The gateway has only unit 1, so addresses 2 to 6 find nothing: status 1, nothing on standard
// output, and a message on standard error.
TEST_F(ScanCommand, NoInstrumentIsExitStatusOne) {
    SimulatorProcess sim({"--tcp", "127.0.0.1:0", "--gateway", "--instrument", "800@1"});
    ASSERT_FALSE(sim.endpoint().isEmpty()) << sim.errors().toStdString();

    const CliRun run = scan({"--tcp", sim.endpoint(), "--addresses", "2-6", "--full"});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("no instrument found")) << run.err.toStdString();
}

TEST_F(ScanCommand, APortThatCannotBeOpenedIsExitStatusOne) {
    // A port that cannot be opened also gives status 1, and the message names the port.
    const CliRun run = scan({"--serial", "/dev/no-such-port", "--bauds", "9600", "--addresses", "1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("/dev/no-such-port")) << run.err.toStdString();
}

TEST_F(ScanCommand, AWrongCommandLineIsExitStatusTwo) {
    // Refused command lines: no target, both targets, a TCP target without a port, an address of
    // 0, a reversed range, 300 as the last address, an unknown baud, parity or stop-bits value, a
    // negative timeout, bauds given with a TCP target, and an unknown option.
    const QList<QStringList> wrong = {
        {},
        {"--serial", "/dev/x", "--tcp", "h:502"},
        {"--tcp", "host-without-port"},
        {"--serial", "/dev/x", "--addresses", "0-3"},
        {"--serial", "/dev/x", "--addresses", "9-2"},
        {"--serial", "/dev/x", "--addresses", "1-300"},
        {"--serial", "/dev/x", "--bauds", "1234"},
        {"--serial", "/dev/x", "--parities", "sometimes"},
        {"--serial", "/dev/x", "--stop-bits", "3"},
        {"--serial", "/dev/x", "--timeout", "-1"},
        {"--tcp", "h:502", "--bauds", "9600"},
        {"--serial", "/dev/x", "--frobnicate"},
    };
    // Each one must give status 2 and a message on standard error.
    for (const QStringList& arguments : wrong) {
        const CliRun run = scan(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << arguments.join(' ').toStdString();
    }
}

} // namespace
