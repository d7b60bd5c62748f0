// Reading one language file: which children are entries and what their texts
// are, and which files are not language files at all.
#include "LanguageFile.h"

#include <gtest/gtest.h>

namespace {

const QString Entries = QStringLiteral(VANTREL_FIXTURES_DIR "/strings/entries/");

TEST(LanguageFile, CommentBetweenEntriesTakesNoIdentifier) {
    const std::optional<LanguageFile> file = readLanguageFileAt(Entries + "comment_between_entries.ksl");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Language, 0);
    EXPECT_EQ(file->Texts, QStringList({"One", "Two", "Three"}));
}

TEST(LanguageFile, EveryTextElementHoldsItsPlace) {
    const std::optional<LanguageFile> file = readLanguageFileAt(Entries + "entry_kinds.ksl");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Language, 3);
    EXPECT_EQ(file->Texts, QStringList({
                               "Plain",
                               "",                   // <s/> pads its position
                               "",                   // <s></s> too
                               "<b>Bold</b> & more", // CDATA as it stands
                               // the element holding an element is skipped
                               "Amp & e-acute \u00e9",
                               "Seventh", // a comment inside an entry is ignored
                               " ",       // a lone space is the text
                               "  padded  ",
                               // the processing instruction is skipped
                               "Mixed cdata text",
                               "Line one\nline two",
                               "Kelda", // an entity the file declares itself
                               "Last",
                           }));
}

TEST(LanguageFile, FilesThatAreNotLanguageFilesGiveNothing) {
    const char* rejected[] = {
        "",
        "plain text",
        "<Strings language=\"1\"><s>unclosed</Strings>",
        "<strings language=\"1\"><s>a</s></strings>", // element names are case-sensitive
        "<Texts language=\"1\"><s>a</s></Texts>",
        "<Strings><s>a</s></Strings>",
        "<Strings language=\"\"><s>a</s></Strings>",
        "<Strings language=\"one\"><s>a</s></Strings>",
        "<Strings language=\"1.0\"><s>a</s></Strings>",
        // text the program cannot decode is never read as garbage
        "<?xml version=\"1.0\"?><Strings language=\"0\"><s>Configura\xE7\xE3o</s></Strings>",
        "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><Strings language=\"0\"><s>a</s></Strings>",
    };
    for (const char* content : rejected)
        EXPECT_FALSE(readLanguageFile(content)) << content;

    EXPECT_FALSE(readLanguageFileAt(Entries + "no_such_file.ksl"));
}

// Translators on Windows save in its code page.
TEST(LanguageFile, FileInACodePageReadsAsWritten) {
    const std::optional<LanguageFile> file =
        readLanguageFile("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                         "<Strings language=\"0\"><s>Configura\xE7\xE3o \x80</s><s>\x93"
                         "aspas\x94</s></Strings>");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Texts,
              QStringList({QStringLiteral("Configuração €"), QStringLiteral("\u201Caspas\u201D")}));
}

TEST(LanguageFile, LanguageAttributeIsAnyInteger) {
    const struct {
        const char* value;
        int language;
    } cases[] = {{"0", 0}, {"4", 4}, {" 2 ", 2}, {"+1", 1}, {"7", 7}, {"-1", -1}};
    for (const auto& item : cases) {
        const std::optional<LanguageFile> file =
            readLanguageFile(QByteArray("<Strings language=\"") + item.value + "\"><s>a</s></Strings>");
        ASSERT_TRUE(file) << item.value;
        EXPECT_EQ(file->Language, item.language) << item.value;
    }
}

} // namespace
