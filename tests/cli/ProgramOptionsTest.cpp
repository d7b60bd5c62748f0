// What every program says about itself: --version for each of them, and
// each vantrel-cli command's own usage with --help.
#include "CliRunner.h"

#include <QProcess>

namespace {

TEST(ProgramOptions, EveryProgramAnswersVersion) {
    // Every program must print its own name, a space, this version and a newline, with nothing on
    // standard error.
    const QString version = QStringLiteral(VANTREL_VERSION);
    for (const char* program :
         {"Vantrel", "vantrel-cli", "instrument-sim", "reflash-cli", "KeldaUpdater", "vantrel-screenshots"}) {
        SCOPED_TRACE(program);
        QProcess process;
        // Without a display: the answer comes before any window system.
        QProcessEnvironment environment = cliEnvironment();
        // Forcing xcb without DISPLAY makes a window-system connection fail. A program passes only
        // if it answers --version before it connects.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VANTREL_OUTPUT_DIR "/") + QLatin1String(program), {"--version"});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
                  QLatin1String(program) + QLatin1Char(' ') + version + QLatin1Char('\n'));
        EXPECT_EQ(process.readAllStandardError(), QByteArray());
    }
}

// Runs through runCli without CliFolders, so neither a data folder nor a settings folder is given.
// Help must not need one.
TEST(ProgramOptions, EveryCommandAnswersHelpWithItsOwnUsage) {
    const struct {
        const char* command;
        bool talksToAnInstrument;
        const char* ownOption;
    } commands[] = {
        {"catalogue", false, "--data-dir"},
        {"show", false, "FILE.kdd"},
        {"show-interface", false, "FILE.kid"},
        {"read", true, "[ID ...]"},
        {"write", true, "--password N"},
        {"save", true, "--output FILE.cfg"},
        {"batch", true, "--addresses"},
        {"monitor", true, "--interval MS"},
        {"diff", true, "--all"},
        {"eval", false, "EXPR"},
        {"format", false, "--register ID"},
        {"check", false, "--json"},
    };
    for (const auto& c : commands) {
        // Each command is tried with --help, with --help after a connection option, and with -h.
        // The connection option must not stop help from being printed.
        for (const QStringList& arguments :
             {QStringList{c.command, "--help"}, QStringList{c.command, "--tcp", "127.0.0.1:1", "--help"},
              QStringList{c.command, "-h"}}) {
            SCOPED_TRACE(arguments.join(' ').toStdString());
            const CliRun help = runCli(arguments);
            EXPECT_EQ(help.exitCode, 0);
            EXPECT_EQ(help.err, "");
            EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: vantrel-cli "))) << help.out.toStdString();
            EXPECT_TRUE(help.out.contains(QLatin1String(c.command))) << help.out.toStdString();
            EXPECT_TRUE(help.out.contains(QLatin1String(c.ownOption))) << help.out.toStdString();
            for (const char* linkOption : {"--serial DEV", "--tcp HOST:PORT", "--rtu-over-tcp HOST:PORT",
                                           "--address N", "--timeout MS"})
                EXPECT_EQ(help.out.contains(QLatin1String(linkOption)), c.talksToAnInstrument) << linkOption;
        }
    }
}

} // namespace
