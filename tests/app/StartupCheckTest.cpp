// Vantrel --self-test, run as the program: the start page shows with the
// texts and descriptions found, and nothing is saved.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Outcome of one run; exitCode stays -1 and out stays empty when the run timed out, so the
// callers' later expectations fail as well.
struct VantrelRun {
    int exitCode = -1;
    QString out;
};

// Runs the built program with a settings folder of the caller's, under the offscreen platform so
// no display is needed; VANTREL_DATA_DIR is removed so the tester's environment cannot choose the
// data folder.
VantrelRun runVantrel(const QStringList& arguments, const QString& settingsFolder) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("VANTREL_DATA_DIR");
    environment.insert("VANTREL_SETTINGS_DIR", settingsFolder);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VANTREL_OUTPUT_DIR "/Vantrel"), arguments);
    // Closing the write channel gives the program end-of-input at once should it read standard
    // input.
    process.closeWriteChannel();
    // Two minutes; on timeout the process is killed and waited for so it does not outlive the
    // test.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "Vantrel --self-test did not end";
        return {};
    }
    // A crash fails the test even when the exit code would pass.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

TEST(StartupCheck, ShowsTheStartPageWithTheDataFoundAndSavesNothing) {
    QTemporaryDir settings;
    // No --data-dir, so the data folder reported must be the build output folder.
    const VantrelRun run = runVantrel({"--self-test"}, settings.path());
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    const QStringList lines = run.out.split('\n');
    EXPECT_TRUE(lines.contains("page: start")) << run.out.toStdString();
    EXPECT_TRUE(lines.contains("descriptions: 6")) << run.out.toStdString();
    EXPECT_TRUE(lines.contains("data folder: " VANTREL_OUTPUT_DIR)) << run.out.toStdString();
    EXPECT_TRUE(lines.contains("user folder: " + settings.path())) << run.out.toStdString();
    EXPECT_FALSE(lines.contains("caption: ")) << "the caption comes from the language files";
    // Hidden entries count too, so even a dotfile written by the program fails the check that
    // nothing is saved.
    EXPECT_TRUE(QDir(settings.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(StartupCheck, FailsWhenTheProgramFindsNoLanguageFiles) {
    QTemporaryDir settings;
    QTemporaryDir emptyData;
    // An empty data folder: no language files and no descriptions, which must give exit code 1.
    const VantrelRun run = runVantrel({"--data-dir", emptyData.path(), "--self-test"}, settings.path());
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    const QStringList lines = run.out.split('\n');
    EXPECT_TRUE(lines.contains("caption: ")) << run.out.toStdString();
    EXPECT_TRUE(lines.contains("descriptions: 0")) << run.out.toStdString();
}

} // namespace
