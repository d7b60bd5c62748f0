// vantrel-cli check against fixtures with one known defect each (under
// tests/fixtures/lint/<defect>/, a description and its interface description
// that are clean but for the defect), and against the bundled data, which
// must come out without errors.
#include "CliRunner.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// One expected finding: the fixture folder, the last path component of the reported file, the
// exact line, and the severity and code strings as they appear in the JSON output. A fixture may
// need several findings, so it may fill several rows; no_partner_firmware_differs fills three.
struct Expected {
    const char* fixture;
    const char* file;
    int line;
    const char* severity;
    const char* code;
};

// Prints a parameter in gtest failure output, such as "wrong_root: device.kdd:2 wrong-root". The
// severity is left out, so the two rows at device.kdd:3 of no_partner_firmware_differs differ in
// their code only.
std::ostream& operator<<(std::ostream& out, const Expected& expected) {
    return out << expected.fixture << ": " << expected.file << ":" << expected.line << " " << expected.code;
}

// Each row of Defects becomes one instance of the parameterised test below.
class LintFixture : public testing::TestWithParam<Expected> {};

// Builds "lint/<name>" and passes it to the fixture path helper; the name is read as Latin-1, so
// fixture names must stay ASCII.
QString lintFixture(const char* name) {
    return fixture(QStringLiteral("lint/") + QString::fromLatin1(name));
}

// The fixture folder is also the data folder, so that no language file of
// the build takes part unless the fixture brings its own.
CliRun checkFolder(const QString& folder, const QStringList& extra = {}) {
    // The arguments go in this order: --data-dir folder check --json, then any extra options, then
    // the folder to check. Extra options therefore always come before the path.
    return runCli(
        QStringList{QStringLiteral("--data-dir"), folder, QStringLiteral("check"), QStringLiteral("--json")} +
        extra + QStringList{folder});
}

// A parse failure is recorded as a non-fatal failure that shows the raw output, and an empty array
// is returned, so the test goes on. Empty stdout also fails to parse, which means even a run
// without findings must print a JSON array.
QJsonArray findingsOf(const CliRun& run) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    return document.array();
}

// Only a severity of exactly "error" counts; warnings and findings without a severity do not.
// Example: no_partner_firmware_differs reports an error and a warning, so this returns true.
bool anyError(const QJsonArray& findings) {
    for (const QJsonValue& finding : findings) {
        if (finding[QStringLiteral("severity")] == QStringLiteral("error"))
            return true;
    }
    return false;
}

// Gives the findings as compact single-line JSON, used as the text shown when an expectation
// fails.
QString listing(const QJsonArray& findings) {
    return QString::fromUtf8(QJsonDocument(findings).toJson(QJsonDocument::Compact));
}

// The test passes when at least one finding matches all five conditions, so other findings in the
// fixture do not fail it. The file check requires '/' before the name, so "device.kdd" does not
// match a file such as "other_device.kdd".
TEST_P(LintFixture, ReportsTheDefectAtItsLine) {
    const Expected& expected = GetParam();
    const CliRun run = checkFolder(lintFixture(expected.fixture));
    const QJsonArray findings = findingsOf(run);

    bool found = false;
    // Once found is true, the || skips the comparisons for the remaining findings.
    for (const QJsonValue& finding : findings) {
        found = found || (finding[QStringLiteral("code")] == QLatin1String(expected.code) &&
                          finding[QStringLiteral("line")].toInt() == expected.line &&
                          finding[QStringLiteral("severity")] == QLatin1String(expected.severity) &&
                          finding[QStringLiteral("file")].toString().endsWith(QLatin1Char('/') +
                                                                              QLatin1String(expected.file)) &&
                          !finding[QStringLiteral("message")].toString().isEmpty());
    }
    EXPECT_TRUE(found) << listing(findings).toStdString();
    // The exit code must be 1 exactly when some finding is an error, and 0 otherwise. So
    // text_missing_from_language_files, whose expected finding is a warning, expects 0 unless the
    // same run also reports an error.
    EXPECT_EQ(run.exitCode, anyError(findings) ? 1 : 0);
}

// The line numbers refer to the fixture files, so editing a fixture means updating its row here.
const Expected Defects[] = {
    {"not_xml", "device.kdd", 186, "error", "not-xml"},
    {"text_not_in_declared_encoding", "device.kdd", 11, "error", "not-xml"},
    {"wrong_root", "device.kdd", 2, "error", "wrong-root"},
    {"address_not_a_number", "device.kdd", 81, "error", "unreadable"},
    {"no_partner_firmware_differs", "device.kdd", 3, "error", "no-partner"},
    {"no_partner_firmware_differs", "device.kdd", 3, "warning", "near-miss"},
    {"no_partner_firmware_differs", "device.kid", 5, "error", "no-partner"},
    {"interface_numbers_not_integers", "device.kid", 9, "error", "bad-identification"},
    {"unknown_register_on_screen", "device.kid", 27, "error", "unknown-register"},
    {"unknown_register_in_rule", "device.kdd", 40, "error", "unknown-register"},
    {"unknown_register_in_composition", "device.kdd", 169, "error", "unknown-register"},
    {"unknown_configuration_register", "device.kdd", 176, "error", "unknown-register"},
    {"base_register_after_use", "device.kdd", 104, "error", "base-after-use"},
    {"identifier_not_a_name", "device.kdd", 136, "error", "invalid-identifier"},
    {"identifier_replaces_value", "device.kdd", 136, "error", "reserved-identifier"},
    {"expression_does_not_parse", "device.kdd", 149, "error", "expression-syntax"},
    {"expression_names_no_register", "device.kdd", 70, "error", "unknown-name"},
    {"duplicate_enumeration_value", "device.kdd", 57, "error", "duplicate-enumeration-value"},
    {"reverse_formula_does_not_invert", "device.kdd", 93, "error", "formula-not-inverted"},
    {"range_excludes_every_value", "device.kdd", 104, "error", "empty-range"},
    {"two_registers_at_one_address", "device.kdd", 137, "error", "duplicate-address"},
    {"text_missing_from_language_files", "device.kdd", 34, "warning", "missing-language-text"},
};

// Fixture names repeat (no_partner_firmware_differs sits at indexes 4, 5 and 6), so the index is
// appended to keep gtest test names unique. Fixture names use only letters, digits and
// underscores, as gtest names require.
INSTANTIATE_TEST_SUITE_P(Defects, LintFixture, testing::ValuesIn(Defects),
                         [](const testing::TestParamInfo<Expected>& info) {
                             return std::string(info.param.fixture) + "_" + std::to_string(info.index);
                         });

// The clean fixture must give exit code 0 and a JSON array that parses and is empty.
TEST(LintCheck, CleanFixtureHasNoFindings) {
    const CliRun run = checkFolder(lintFixture("clean"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(findingsOf(run).isEmpty()) << run.out.toStdString();
}

// This check runs one way only: every subfolder of lint except clean must be named in Defects. A
// row naming a folder that does not exist is not caught here.
TEST(LintCheck, EveryDefectFixtureIsInTheTable) {
    QStringList listed;
    for (const Expected& expected : Defects)
        listed << QString::fromLatin1(expected.fixture);
    for (const QString& folder :
         QDir(fixture(QStringLiteral("lint"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (folder == QLatin1String("clean"))
            continue;
        EXPECT_TRUE(listed.contains(folder)) << folder.toStdString();
    }
}

// Only errors fail this test; warnings in the bundled data are allowed.
TEST(LintCheck, BundledDataHasNoErrors) {
    // Without paths, check reads the data folder in effect: the one beside
    // the program, with the language files generated from the text table.
    const CliRun run = runCli({QStringLiteral("check"), QStringLiteral("--json")});
    const QJsonArray findings = findingsOf(run);
    EXPECT_FALSE(anyError(findings)) << listing(findings).toStdString();
    EXPECT_EQ(run.exitCode, 0);
}

TEST(LintCheck, HumanFormIsSortedByFileAndLine) {
    const QString folder = lintFixture("no_partner_firmware_differs");
    const CliRun run =
        runCli({QStringLiteral("--data-dir"), folder, QStringLiteral("check"),
                folder + QStringLiteral("/device.kid"), folder + QStringLiteral("/device.kdd")});
    EXPECT_EQ(run.exitCode, 1);
    // SkipEmptyParts drops the empty piece after the final newline, so the count is 4 and not 5.
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Given in the other order, and within a line in the order the checks found them.
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    EXPECT_TRUE(
        lines[0].startsWith(folder + QStringLiteral("/device.kdd:3: error: no interface description has "
                                                    "device identifier 77, version 1, hardware version 2, "
                                                    "firmware version 3")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[no-partner]")));
    EXPECT_TRUE(lines[1].startsWith(folder +
                                    QStringLiteral("/device.kdd:3: warning: device.kid (line 5) has the same "
                                                   "device identifier but firmware version 4")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(folder + QStringLiteral("/device.kid:5: error: ")));
    EXPECT_TRUE(lines[3].startsWith(folder + QStringLiteral("/device.kid:5: warning: ")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("2 error(s), 2 warning(s)")));
}

// Only the description is given. Empty output with exit code 0 shows that its partner beside it
// was found; otherwise a no-partner error would be printed, as it is for
// no_partner_firmware_differs. When there are no findings, the human form prints nothing.
TEST(LintCheck, GivenFileIsPairedWithTheDescriptionsBesideIt) {
    const QString folder = lintFixture("clean");
    const CliRun run = runCli({QStringLiteral("--data-dir"), folder, QStringLiteral("check"),
                               folder + QStringLiteral("/device.kdd")});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

// Usage errors exit with 2, kept apart from 1 (error findings): here a missing file, a file check
// does not take (.ini) and an unknown option (--yaml).
TEST(LintCheck, UsageErrorsExitWithTwo) {
    EXPECT_EQ(runCli({QStringLiteral("check"), fixture(QStringLiteral("lint/no_such_file.kdd"))}).exitCode,
              2);
    EXPECT_EQ(runCli({QStringLiteral("check"), fixture(QStringLiteral("cli/data/extensions.ini"))}).exitCode,
              2);
    EXPECT_EQ(runCli({QStringLiteral("check"), QStringLiteral("--yaml")}).exitCode, 2);
}

} // namespace
