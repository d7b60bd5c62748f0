// Loading the language files of a folder and looking texts up by identifier
// and by text.
#include "Translation.h"
#include "DataPaths.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Strings = QStringLiteral(VANTREL_FIXTURES_DIR "/strings/");

class Translation : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettingsForTesting();
        LoadLanguages(Strings);
    }
    void TearDown() override {
        ResetSettingsForTesting();
        DataPaths::setDataDirectory({});
        LoadLanguages(Strings + "no_such_folder");
    }
};

TEST_F(Translation, LooksTextsUpByIdentifierInEachLanguage) {
    EXPECT_EQ(GetTextIn(1, 0), QString("Comunica\u00e7\u00e3o"));
    EXPECT_EQ(GetTextIn(1, 1), "Communication");
    EXPECT_EQ(GetTextIn(1, 2), QString("Comunicaci\u00f3n"));
    EXPECT_EQ(GetTextIn(1, 3), "Kommunikation");
    EXPECT_EQ(GetTextIn(1, 4), "Nur in Sprache vier");
    EXPECT_EQ(GetTextIn(40, 1), "High alarm");
    EXPECT_EQ(GetTextIn(5, 0), ""); // padding

    // No text for 0, identifiers outside a file, or languages outside 0 to 4.
    for (const auto& [identifier, language] :
         {std::pair{0, 0}, {-1, 0}, {41, 0}, {4, 2}, {1, 5}, {1, -1}, {1, 1000}})
        EXPECT_EQ(GetTextIn(identifier, language), "") << identifier << " in " << language;
}

TEST_F(Translation, GetTextFollowsTheLanguageOfTheSettings) {
    SetLanguage(0);
    EXPECT_EQ(GetText(2), QString("Op\u00e7\u00f5es"));
    SetLanguage(1);
    EXPECT_EQ(GetText(2), "Options");
}

// The updater stores languages 2 to 4, which may have no file, or a file
// that lacks texts: those come in English rather than blank, and in
// language 0 when English lacks them too.
TEST_F(Translation, TextsTheCurrentLanguageLacksComeInEnglish) {
    const struct {
        int language;
        StringsList::String identifier;
        const char* expected;
    } cases[] = {
        {2, 1, "Comunicaci\u00f3n"}, // its own text
        {2, 5, "Total"},             // beyond the Spanish file
        {2, 4, "Total"},             // blank in English too: language 0
        {0, 5, "Total"},             // a blank entry
        {4, 3, "Alarm"},             // a file with two entries
        {5, 2, "Options"},           // no language at all
        {-1, 2, "Options"},
        {1, 0, ""},
        {1, 1000, ""},
    };
    for (const auto& c : cases) {
        SetLanguage(c.language);
        EXPECT_EQ(GetText(c.identifier), QString::fromUtf8(c.expected)) << c.language << "/" << c.identifier;
    }
    // Description texts too.
    SetLanguage(2);
    EXPECT_EQ(TranslateKnownText("Alarme alto"), "High alarm");

    LoadLanguages(Strings + "later_file_wins");
    SetLanguage(3);
    EXPECT_EQ(GetText(1), "New one");
}

TEST_F(Translation, FindsTheLowestIdentifierOfTheLastLanguageHoldingTheText) {
    EXPECT_EQ(FindTextIdentifier("Alarme alto"), 12); // at 12 and 40 of language 0
    EXPECT_EQ(FindTextIdentifier("High alarm"), 12);
    // "Total" is 4 in language 0 but 5 in language 1: the later language wins.
    EXPECT_EQ(FindTextIdentifier("Total"), 5);
    EXPECT_EQ(FindTextIdentifier("Opciones"), 2);
    // Exact matches only, and never language 4 or the empty padding.
    EXPECT_EQ(FindTextIdentifier("options"), 0);
    EXPECT_EQ(FindTextIdentifier("Options "), 0);
    EXPECT_EQ(FindTextIdentifier("Nur in Sprache vier"), 0);
    EXPECT_EQ(FindTextIdentifier(""), 0);
}

TEST_F(Translation, DescriptionTextsAreShownInTheCurrentLanguage) {
    SetLanguage(0);
    EXPECT_EQ(TranslateKnownText("High alarm"), "Alarme alto");
    EXPECT_EQ(TranslateKnownText("Alarme alto"), "Alarme alto");
    EXPECT_EQ(TranslateKnownText("Not a language text"), "Not a language text");
    EXPECT_EQ(TranslateKnownText(""), "");
    // Known only in language 4: left as it is even when 4 is current.
    SetLanguage(4);
    EXPECT_EQ(TranslateKnownText("Nur in Sprache vier"), "Nur in Sprache vier");
    EXPECT_EQ(TranslateKnownText("Options"), "Optionen");

    SetLanguage(1);
    EXPECT_EQ(TranslateKnownTextToBase("Options"), QString("Op\u00e7\u00f5es"));
    EXPECT_EQ(TranslateKnownTextToBase("Kommunikation"), QString("Comunica\u00e7\u00e3o"));
    EXPECT_EQ(TranslateKnownTextToBase("Unknown"), "Unknown");
}

TEST_F(Translation, LaterFileForALanguageReplacesTheEarlierOneWhole) {
    LoadLanguages(Strings + "later_file_wins");

    EXPECT_EQ(GetTextIn(1, 1), "New one");
    EXPECT_EQ(GetTextIn(2, 1), "New two");
    EXPECT_EQ(GetTextIn(3, 1), ""); // nothing of the earlier file is left
    // The broken, foreign and out-of-range files after it change nothing;
    // the extension matches in any case; other extensions and folders are not read.
    EXPECT_EQ(GetTextIn(1, 0), QString("Extens\u00e3o mai\u00fascula"));
    for (int language : {2, 3, 4})
        EXPECT_EQ(GetTextIn(1, language), "") << language;
    EXPECT_EQ(FindTextIdentifier("Not a language file name"), 0);
    EXPECT_EQ(FindTextIdentifier("Old one"), 0);
}

TEST_F(Translation, ListsLanguageFilesInNameOrder) {
    QStringList names;
    for (const QString& path : listLanguageFiles(Strings + "later_file_wins"))
        names << path.section('/', -1);
    EXPECT_EQ(names, QStringList({"1_english_first.ksl", "2_english_second.ksl", "3_not_well_formed.ksl",
                                  "4_other_document_element.ksl", "5_language_7.ksl", "6_no_language.ksl",
                                  "7_language_not_a_number.ksl", "9_upper_case_extension.KSL"}));
}

TEST_F(Translation, MissingFolderLeavesEveryTableEmpty) {
    LoadLanguages(Strings + "no_such_folder");
    for (int language = 0; language < LanguageCount; ++language)
        EXPECT_EQ(GetTextIn(1, language), "") << language;
    EXPECT_EQ(GetText(1), "");
    EXPECT_EQ(FindTextIdentifier("Options"), 0);
    EXPECT_EQ(TranslateKnownText("Options"), "Options");
    EXPECT_EQ(TranslateKnownTextToBase("Options"), "Options");
}

TEST_F(Translation, LoadsTheStringsFolderOfTheDataFolder) {
    LoadLanguages(Strings + "no_such_folder");
    DataPaths::setDataDirectory(VANTREL_FIXTURES_DIR);
    LoadLanguages();
    EXPECT_EQ(GetTextIn(3, 1), "Alarm");
}

TEST_F(Translation, LanguageFileOfTheUsersFolderIsReadAfterTheShippedOnes) {
    // The user's own English file, with two texts only.
    QTemporaryDir user;
    ASSERT_TRUE(QDir(user.path()).mkpath("strings"));
    QFile english(user.filePath("strings/english.ksl"));
    ASSERT_TRUE(english.open(QIODevice::WriteOnly));
    english.write("<?xml version=\"1.0\"?>\n<Strings language=\"1\"><s>Link</s><s>Settings</s></Strings>\n");
    english.close();

    DataPaths::setDataDirectory(VANTREL_FIXTURES_DIR);
    qputenv(DataPaths::UserDirectoryVariable, user.path().toUtf8());
    LoadLanguages();
    qunsetenv(DataPaths::UserDirectoryVariable);

    // The user's file replaces the shipped one of its language, whole.
    EXPECT_EQ(GetTextIn(1, 1), "Link");
    EXPECT_EQ(GetTextIn(2, 1), "Settings");
    EXPECT_EQ(GetTextIn(3, 1), "");
    // The other languages keep the shipped texts.
    EXPECT_EQ(GetTextIn(1, 0), QString("Comunica\u00e7\u00e3o"));
    EXPECT_EQ(GetTextIn(1, 3), "Kommunikation");
}

} // namespace
