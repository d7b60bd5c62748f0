// The localization file and its built-in English fall-back.
#include "ReleaseServer.h"
#include "UpdaterFixture.h"
#include "UpdaterLocalization.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// According to the expectations below, this file has PTBR texts for window_title and button_close,
// and button_check_updates has no PTBR child.
const QString fixture =
    QStringLiteral(VANTREL_FIXTURES_DIR "/updater/localization_with_comment_between_keys.xml");

// What a language lacks comes in English: from the file's "EN" child, else
// the built-in text; never blank.
TEST(LocalizationFile, EachKeyElementGivesTheTextOfItsLanguageChildElseEnglish) {
    // Starts from the built-in table so that keys the file lacks keep their English text, and
    // overwrites only the keys the file translates.
    LocalizationTable expected = BuiltInLocalization();
    expected["window_title"] = "Atualizador KELDA";
    expected["button_close"] = "Fechar";
    expected["button_check_updates"] = "Check Updates"; // no PTBR child
    const auto table = LoadLocalizationFile(fixture, QStringLiteral("PTBR"));
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table, expected);

    // Languages that have no children in the file, and the empty code, must give exactly the
    // built-in table.
    for (const char* other : {"ES", "GE", "FR", ""}) {
        const auto english = LoadLocalizationFile(fixture, QString::fromLatin1(other));
        ASSERT_TRUE(english.has_value());
        EXPECT_EQ(*english, BuiltInLocalization()) << other;
    }

    // A file in a code page reads as written.
    QTemporaryDir folder;
    const QString latin1 = folder.filePath("latin1.xml");
    QFile file(latin1);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The declared ISO-8859-1 encoding must be honoured, so the single-byte accented letters have
    // to match the expected text below.
    file.write(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
        "<Localization><button_close><PTBR>Fechar a atualiza\xE7\xE3o</PTBR></button_close></Localization>");
    file.close();
    EXPECT_EQ(LoadLocalizationFile(latin1, "PTBR")->at("button_close"),
              QStringLiteral("Fechar a atualização"));
}

TEST(LocalizationFile, MissingOrBrokenFileGivesNothing) {
    // A missing file and XML with an unclosed window_title element both give an empty optional,
    // not a partial table.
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
    // Exactly 13 keys; adding a built-in key changes this count.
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
    // The unreachable address keeps the start away from any server. With no localization file, the
    // first message is the fallback notice.
    configureUpdater(UnreachableBaseAddress());
    start({"Vantrel", "PTBR"});
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first(), "Could not open locale file. The updater will start in english.");
    EXPECT_EQ(captions.first(), "KELDA Updater");
    EXPECT_EQ(Updater().Localization, BuiltInLocalization());
}

// The file is looked for in the current folder; a key it lacks keeps its
// English text.
TEST_F(LocalizationAtStart, FileInTheCurrentFolderIsReadInTheGivenLanguage) {
    configureUpdater(UnreachableBaseAddress());
    QDir(current()).mkdir("updater");
    ASSERT_TRUE(QFile::copy(fixture, current() + "/updater/KeldaUpdaterLocalization.xml"));
    // The lower-case "ptbr" still selects the PTBR texts.
    start({"Vantrel", "ptbr"});
    EXPECT_FALSE(messages.contains("Could not open locale file. The updater will start in english."));
    EXPECT_EQ(Localized("window_title"), "Atualizador KELDA");
    EXPECT_EQ(Localized("new_update_available"), BuiltInLocalization().at("new_update_available"));
    // An unknown key reads as empty, and looking it up leaves an entry for it in the table, so its
    // count is 1.
    EXPECT_EQ(Localized("no_such_key"), "");
    EXPECT_EQ(Updater().Localization.count("no_such_key"), 1u);
    // The wizard caption is also taken from the localized file's text.
    EXPECT_EQ(Updater().Wizard.Caption, "Atualização de software");
}

} // namespace
