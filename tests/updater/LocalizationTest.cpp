// The localization file and its built-in English fall-back.
#include "ReleaseServer.h"
#include "UpdaterFixture.h"
#include "UpdaterLocalization.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString fixture =
    QStringLiteral(VANTREL_FIXTURES_DIR "/updater/localization_with_comment_between_keys.xml");

TEST(LocalizationFile, EachKeyElementGivesTheTextOfItsLanguageChild) {
    const auto table = LoadLocalizationFile(fixture, QStringLiteral("PTBR"));
    ASSERT_TRUE(table.has_value());
    const LocalizationTable expected{
        {"button_check_updates", ""}, {"button_close", "Fechar"}, {"window_title", "Atualizador KELDA"}};
    EXPECT_EQ(*table, expected);
    EXPECT_EQ(LoadLocalizationFile(fixture, QStringLiteral("EN"))->at("button_check_updates"),
              "Check Updates");
}

TEST(LocalizationFile, MissingOrBrokenFileGivesNothing) {
    EXPECT_FALSE(LoadLocalizationFile(QStringLiteral("/nonexistent/KeldaUpdaterLocalization.xml"), "EN"));
    QTemporaryDir folder;
    const QString broken = folder.filePath("broken.xml");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Localization><window_title><EN>x</EN></Localization>");
    file.close();
    EXPECT_FALSE(LoadLocalizationFile(broken, "EN"));
}

TEST(LocalizationFile, BuiltInTextsAreTheThirteenEnglishOnes) {
    const LocalizationTable table = BuiltInLocalization();
    EXPECT_EQ(table.size(), 13u);
    EXPECT_EQ(table.at("window_title"), "KELDA Updater");
    EXPECT_EQ(table.at("button_check_updates"), "Check Updates");
    EXPECT_EQ(table.at("box_check_automatically"), "Search updates automatically");
    EXPECT_EQ(
        table.at("new_exe_available"),
        "There is a new application update. The updater will foward you to the KELDA website for the manual "
        "update.");
}

class LocalizationAtStart : public UpdaterFixture {};

TEST_F(LocalizationAtStart, MissingFileIsSaidAndTheEnglishTextsAreUsed) {
    configureUpdater(UnreachableBaseAddress());
    start({"Vantrel", "PTBR"});
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first(), "Could not open locale file. The updater will start in english.");
    EXPECT_EQ(captions.first(), "KELDA Updater");
    EXPECT_EQ(Updater().Localization, BuiltInLocalization());
}

// The file is looked for in the current folder; a key it lacks reads as the
// empty text and is added to the table.
TEST_F(LocalizationAtStart, FileInTheCurrentFolderIsReadInTheGivenLanguage) {
    configureUpdater(UnreachableBaseAddress());
    QDir(current()).mkdir("updater");
    ASSERT_TRUE(QFile::copy(fixture, current() + "/updater/KeldaUpdaterLocalization.xml"));
    start({"Vantrel", "ptbr"});
    EXPECT_FALSE(messages.contains("Could not open locale file. The updater will start in english."));
    EXPECT_EQ(Localized("window_title"), "Atualizador KELDA");
    EXPECT_EQ(Localized("new_update_available"), "");
    EXPECT_EQ(Updater().Localization.count("new_update_available"), 1u);
    EXPECT_EQ(Updater().Wizard.Caption, "Atualização de software");
}

} // namespace
