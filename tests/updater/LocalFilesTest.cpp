// Running copies of the application and the installation's read-only files.
#include "ApplicationProcesses.h"
#include "ReadOnlyAttributes.h"
#include "UpdaterFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(ApplicationProcesses, ExactFileNameOfTheSameUserIsFoundAndTerminated) {
    QTemporaryDir folder;
    // The test's pid makes the program name unique, so no other process on the machine shares it.
    const QString name = QStringLiteral("KeldaTestApp%1").arg(QCoreApplication::applicationPid());
    const QString program = folder.filePath(name);
    // A name that only starts with the target name must not match.
    const QString similar = folder.filePath(name + QStringLiteral("x"));
    // Copies of /bin/sleep give real processes whose executables carry the chosen names.
    ASSERT_TRUE(QFile::copy("/bin/sleep", program));
    ASSERT_TRUE(QFile::copy("/bin/sleep", similar));

    QProcess target;
    QProcess other;
    target.start(program, {"30"});
    other.start(similar, {"30"});
    ASSERT_TRUE(target.waitForStarted());
    ASSERT_TRUE(other.waitForStarted());

    const std::vector<qint64> found = FindApplicationProcesses(name);
    EXPECT_EQ(found, std::vector<qint64>{target.processId()});
    // Matching is case-sensitive, so the lower-case name finds nothing.
    EXPECT_TRUE(FindApplicationProcesses(name.toLower()).empty());
    EXPECT_TRUE(TerminateProcesses(found));
    EXPECT_TRUE(target.waitForFinished(3000));
    // Only the process with the exact name is terminated. The similar one keeps running until it
    // is killed here.
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

TEST(ApplicationProcesses, ExecutableNameIsTheAppNameOnThisPlatform) {
    EXPECT_EQ(ApplicationExecutableName("Vantrel"), "Vantrel");
}

class ReadOnlyFiles : public UpdaterFixture {
protected:
    void SetUp() override {
        UpdaterFixture::SetUp();
        // With no localization file present the built-in texts are loaded. The dialogs raised by
        // that load are then cleared so each test sees only its own.
        _SetLanguage(); // built-in texts: no localization file here
        messages.clear();
        captions.clear();
    }
};

TEST_F(ReadOnlyFiles, EveryFileUnderTheFolderBecomesWritable) {
    writeFile(install() + "Vantrel", "program");
    writeFile(install() + "strings/deep/english.ksl", "texts");
    for (const char* name : {"Vantrel", "strings/deep/english.ksl"})
        fs::permissions((install() + name).toStdString(), fs::perms::owner_read);
    // A link is neither followed nor changed.
    const QString outside = current() + "/outside.txt";
    writeFile(outside, "outside");
    fs::permissions(outside.toStdString(), fs::perms::owner_read);
    fs::create_symlink(outside.toStdString(), (install() + "link").toStdString());

    // 0 means no failure, which matches the empty message list.
    EXPECT_EQ(_RemoveReadOnlyProperties(install()), 0);
    EXPECT_TRUE(messages.isEmpty());
    for (const char* name : {"Vantrel", "strings/deep/english.ksl"})
        EXPECT_NE(fs::status((install() + name).toStdString()).permissions() & fs::perms::owner_write,
                  fs::perms::none)
            << name;
    EXPECT_EQ(fs::status(outside.toStdString()).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(ReadOnlyFiles, FolderThatCannotBeListedIsSaidWithTheFirstMessage) {
    // A missing folder cannot be listed. The call returns 1 and shows the localized
    // remove_readonly_error1 text, and the lower-level call reports the same case as
    // FolderNotListed.
    EXPECT_EQ(_RemoveReadOnlyProperties(install() + "missing"), 1);
    EXPECT_EQ(messages, QStringList{Localized("remove_readonly_error1")});
    EXPECT_EQ(captions, QStringList{"KELDA Updater"});
    EXPECT_EQ(ClearReadOnlyAttributes(install() + "missing").Result, ReadOnlyClearing::FolderNotListed);
}

} // namespace
