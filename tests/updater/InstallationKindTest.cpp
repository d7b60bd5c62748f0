// Where the updater finds its own files in a program folder and in an
// installed tree, and its refusal to touch an installation that the
// system's package manager keeps.
#include "PackageManagedInstallation.h"
#include "UpdaterFiles.h"
#include "UpdaterFixture.h"
#include "UpdaterIniFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

TEST(UpdaterFiles, LieBesideTheProgramElseInShareVantrelOfTheInstalledTree) {
    QTemporaryDir tree;
    const QDir root(tree.path());
    // Both layouts are built in one tree, so each call can only find the folder that belongs to
    // its own layout.
    ASSERT_TRUE(root.mkpath("folder/updater") && root.mkpath("usr/bin") && root.mkpath("usr/share/vantrel/updater"));
    EXPECT_EQ(UpdaterFilesFolder(root.filePath("folder")), root.filePath("folder/updater/"));
    // For a usr/bin folder the lookup moves up to usr/share/vantrel/updater. Both results end with
    // a slash.
    EXPECT_EQ(UpdaterFilesFolder(root.filePath("usr/bin") + "/"), root.filePath("usr/share/vantrel/updater/"));
}

class InstalledUpdater : public UpdaterFixture {};

TEST_F(InstalledUpdater, ReadsItsSettingsAndTextsFromTheInstalledTree) {
    // install()/../tree/usr/bin holds the programs, share/vantrel the data.
    const QString tree = QDir::cleanPath(install() + "../tree");
    const QString bin = tree + "/usr/bin/";
    const QString files = tree + "/usr/share/vantrel/updater/";
    ASSERT_TRUE(QDir().mkpath(bin));
    // CHECKUPDATE=0 is the setting that the CheckAutomatically assertion reads back.
    writeFile(files + "updater.ini", "[UPDATE]\nCHECKUPDATE=0\n[SERVER]\nADDRESS=http://127.0.0.1:1/\n");
    writeFile(files + "KeldaUpdaterLocalization.xml",
              "<Localization><window_title><EN>Installed title</EN></window_title></Localization>");

    // CHECKUPDATE 0 ends the program after the check, without a window.
    EXPECT_FALSE(StartUpdater({"Vantrel", "en"}, bin));
    // bin holds no settings, so this path proves the updater looked in the tree's share/vantrel
    // folder.
    EXPECT_EQ(Updater().UpdaterIniPath, files + "updater.ini");
    EXPECT_EQ(Updater().Localization.at("window_title"), "Installed title");
    EXPECT_FALSE(Updater().CheckAutomatically);
}

TEST_F(InstalledUpdater, TextsUnderTheCurrentFolderComeFirst) {
    writeFile(current() + "/updater/KeldaUpdaterLocalization.xml",
              "<Localization><window_title><EN>Current folder</EN></window_title></Localization>");
    writeFile(install() + "updater/KeldaUpdaterLocalization.xml",
              "<Localization><window_title><EN>Program folder</EN></window_title></Localization>");
    // The copy under the current folder is chosen while it exists. Once it is removed, the program
    // folder's copy is returned.
    EXPECT_EQ(QFileInfo(LocalizationFileToRead(install())).absoluteFilePath(),
              current() + "/updater/KeldaUpdaterLocalization.xml");
    QFile::remove(current() + "/updater/KeldaUpdaterLocalization.xml");
    EXPECT_EQ(LocalizationFileToRead(install()), install() + "updater/KeldaUpdaterLocalization.xml");
}

TEST(PackageManagedInstallation, AFolderNobodyCanWriteIsLeftAlone) {
    QTemporaryDir writable;
    // The writability probe creates a file and removes it, so the empty temporary folder must stay
    // empty afterwards.
    EXPECT_TRUE(FolderIsWritable(writable.path()));
    EXPECT_TRUE(QDir(writable.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << "the probe file is removed";
    // Not even root creates files in /proc.
    EXPECT_FALSE(FolderIsWritable("/proc"));
    // A folder that does not exist counts as not writable.
    EXPECT_FALSE(FolderIsWritable(writable.filePath("missing")));

    // With a query that reports no file as owned, an unwritable folder on its own makes the
    // installation package-managed, and a writable one does not.
    SetPackageOwnershipQuery([](const QString&) { return false; });
    EXPECT_TRUE(IsPackageManagedInstallation("/proc", {}));
    EXPECT_FALSE(IsPackageManagedInstallation(writable.path(), {}));
    // The stub is replaced by an empty query so it does not carry over into later tests.
    SetPackageOwnershipQuery({});
}

TEST(PackageManagedInstallation, FilesOwnedByThePackageSystemMakeItManaged) {
    QTemporaryDir folder;
    const QString owned = folder.filePath("Vantrel");
    const QString ours = folder.filePath("KeldaUpdater");
    for (const QString& name : {owned, ours}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Only the program file is reported as owned. One owned file in the list is enough to make the
    // installation managed.
    SetPackageOwnershipQuery([&](const QString& file) { return file == owned; });
    EXPECT_TRUE(IsPackageManagedInstallation(folder.path(), {ours, owned}));
    EXPECT_FALSE(IsPackageManagedInstallation(folder.path(), {ours}));
    // A file that is not there belongs to nobody.
    EXPECT_FALSE(IsPackageManagedInstallation(folder.path(), {folder.filePath("absent")}));
    SetPackageOwnershipQuery({});
}

TEST(PackageManagedInstallation, DpkgIsAskedWhoOwnsAFile) {
    if (QStandardPaths::findExecutable("dpkg-query").isEmpty())
        GTEST_SKIP() << "no dpkg on this system";
    QTemporaryDir folder;
    const QString dpkgQuery = QStandardPaths::findExecutable("dpkg-query");
    // dpkg-query's own binary belongs to an installed package, so listing it marks the folder as
    // managed. A freshly made temporary file belongs to no package.
    EXPECT_TRUE(IsPackageManagedInstallation(folder.path(), {dpkgQuery}));
    QTemporaryFile own(folder.filePath("Vantrel-XXXXXX"));
    ASSERT_TRUE(own.open());
    EXPECT_FALSE(IsPackageManagedInstallation(folder.path(), {own.fileName()}));
}

// Each test starts with a program file that the stub reports as package-owned and an updater
// pointed at a server it must never contact. The INI bytes are saved to prove that nothing was
// written.
class PackageManagedUpdater : public UpdaterFixture {
protected:
    void SetUp() override {
        UpdaterFixture::SetUp();
        writeFile(install() + "Vantrel", "program");
        SetPackageOwnershipQuery([this](const QString& file) { return file == install() + "Vantrel"; });
        // A server that would refuse the connection: the updater must not even ask it.
        configureUpdater("http://127.0.0.1:1/");
        iniBefore = readFile(updaterIni());
    }
    QByteArray iniBefore;
};

TEST_F(PackageManagedUpdater, OffersTheDownloadPageAndTouchesNothing) {
    // The single queued answer accepts the question, and accepting it opens the download page.
    answers = {true};
    // Even with the third parameter set, the window is never shown, because the package-managed
    // check ends the program first.
    EXPECT_FALSE(start({"Vantrel", "EN", "force"}));

    ASSERT_FALSE(questions.isEmpty());
    EXPECT_EQ(questions.back(), QString::fromLatin1(PackageManagedMessage));
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://downloads.test/vantrel")});
    EXPECT_TRUE(Updater().Left);
    EXPECT_FALSE(Updater().WindowShown);
    // No check was made (its failure would be a message), and the
    // updater's own settings were not written either.
    EXPECT_FALSE(messages.contains(QString::fromLatin1(CheckFailedMessage)));
    EXPECT_EQ(readFile(updaterIni()), iniBefore);
    EXPECT_EQ(readFile(install() + "Vantrel"), "program");
}

TEST_F(PackageManagedUpdater, CancelOpensNothing) {
    // No answer is queued, so the question ends in cancel. No page opens and the INI stays byte
    // for byte as it was.
    EXPECT_FALSE(start({"Vantrel", "EN"}));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(readFile(updaterIni()), iniBefore);
}

TEST_F(PackageManagedUpdater, TheLocalizationFileGivesTheTextInTheUsersLanguage) {
    // The localization file shipped in the source tree supplies the PTBR text of the question and
    // of its caption.
    QFile::copy(QStringLiteral(VANTREL_SOURCE_DIR "/updater/KeldaUpdaterLocalization.xml"),
                install() + "updater/KeldaUpdaterLocalization.xml");
    EXPECT_FALSE(start({"Vantrel", "PTBR"}));
    ASSERT_FALSE(questions.isEmpty());
    EXPECT_TRUE(questions.back().startsWith(QString::fromUtf8("Esta instalação é atualizada"))) << questions.back().toStdString();
    EXPECT_EQ(captions.back(), QString::fromUtf8("Atualizador KELDA"));
}

} // namespace
