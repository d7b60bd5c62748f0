// The command line: none, two or three parameters, each within its length.
#include "UpdaterCommandLine.h"
#include "UpdaterFixture.h"

#include <gtest/gtest.h>

namespace {

// One row of the table. name labels the test, valid and error are the expected outcome, and the
// last three fields are compared only when valid is true.
struct CommandLineCase {
    const char* name;
    QStringList parameters;
    bool valid;
    const char* error;
    QString appName;
    QString language;
    bool force;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const CommandLineCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, ParsesOrRefuses) {
    const CommandLineCase& c = GetParam();
    const UpdaterCommandLine parsed = ParseUpdaterCommandLine(c.parameters);
    EXPECT_EQ(parsed.Valid, c.valid);
    // Error is compared for accepted lines as well, so a valid parse must leave it empty; the rows
    // give "".
    EXPECT_EQ(parsed.Error, QString::fromLatin1(c.error));
    if (c.valid) {
        EXPECT_EQ(parsed.AppName, c.appName);
        EXPECT_EQ(parsed.LanguageCode, c.language);
        EXPECT_EQ(parsed.ForceWindowOpen, c.force);
    }
}

// 30 characters is accepted for the app name and for the third parameter, while 31 is refused, as
// the rows below show.
const QString thirty = QString(30, QLatin1Char('a'));
const QString thirtyOne = QString(31, QLatin1Char('a'));

// The rows show the rules. No parameters gives the defaults Vantrel and PTBR. The language is
// upper-cased ("en" becomes "EN"). Any third parameter, for example "x", turns force on. One or
// four parameters count as a miscount. A 5-letter language ("abcde") passes, but a 6-letter one
// ("PORTUG") is too long.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTable,
    ::testing::Values(
        CommandLineCase{"none", {}, true, "", "Vantrel", "PTBR", false},
        CommandLineCase{"two", {"Vantrel", "en"}, true, "", "Vantrel", "EN", false},
        CommandLineCase{"three", {"Other", "Es", "x"}, true, "", "Other", "ES", true},
        CommandLineCase{"longest", {thirty, "abcde", thirty}, true, "", thirty, "ABCDE", true},
        CommandLineCase{"one", {"Vantrel"}, false, ParameterMiscountMessage, "", "", false},
        CommandLineCase{"four", {"Vantrel", "EN", "x", "y"}, false, ParameterMiscountMessage, "", "", false},
        CommandLineCase{"appname31", {thirtyOne, "EN"}, false, ParametersTooLongMessage, "", "", false},
        CommandLineCase{"language6", {"Vantrel", "PORTUG"}, false, ParametersTooLongMessage, "", "", false},
        CommandLineCase{
            "force31", {"Vantrel", "EN", thirtyOne}, false, ParametersTooLongMessage, "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineMessages, AreTheFixedEnglishTexts) {
    EXPECT_EQ(QString::fromLatin1(ParameterMiscountMessage),
              QStringLiteral(
                  "Parameter miscount. The application will be terminated.\nParameter order:\n\t'appname'"
                  "\n\t'language'\n\t'forcewindowopen' (optional)"));
    EXPECT_EQ(QString::fromLatin1(ParametersTooLongMessage),
              QStringLiteral("Some of the parameters are too long."));
}

class CommandLineStart : public UpdaterFixture {};

// A refused command line is said with the fixed caption and leaves before
// the updater's INI is known, so nothing is written there.
TEST_F(CommandLineStart, RefusedCommandLineLeavesWithoutTouchingTheIni) {
    for (const QStringList& parameters :
         {QStringList{"Vantrel"}, QStringList{QString(31, QLatin1Char('v')), "EN"}}) {
        // The updater state and the captured dialogs are reset on each pass, so every check
        // applies to that command line alone.
        ResetUpdaterForTesting();
        messages.clear();
        captions.clear();
        EXPECT_FALSE(start(parameters));
        EXPECT_TRUE(Updater().Left);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(captions, QStringList{"KELDA Updater"});
        EXPECT_FALSE(QFile::exists(updaterIni()));
    }
    // After the loop, messages holds only the second case's text, the one for the 31-character app
    // name.
    EXPECT_EQ(messages.first(), QString::fromLatin1(ParametersTooLongMessage));
}

// Leftovers of an earlier update in the current folder are removed first,
// even when the command line is refused.
TEST_F(CommandLineStart, LeftoversOfAnEarlierUpdateAreRemoved) {
    // The three update leftovers must disappear while keep.txt stays, even though the single
    // parameter makes the command line a miscount.
    for (const char* name : {"wusetup.exe", "updater.CAB", "core.CAB", "keep.txt"})
        writeFile(current() + QLatin1Char('/') + QLatin1String(name), "x");
    start({"Vantrel"});
    EXPECT_EQ(QDir(current()).entryList(QDir::Files), QStringList{"keep.txt"});
}

} // namespace
