// vantrel-cli eval and format on the bundled descriptions: the commands
// description authors use to try expressions and formats.
#include "CliRunner.h"

#include <gtest/gtest.h>

namespace {

// A bundled description from the source tree, not from the build output.
const QString Indicator = QStringLiteral(VANTREL_DATA_SOURCE_DIR "/descriptors/kx110_113.kdd");

struct EvalCase {
    QStringList arguments;
    int exitCode;
    QString out;
    QString err;
};

TEST(CliEval, PrintsTheResultOrTheLanguagesMessage) {
    // Each case gives the arguments after "eval", the exit code and the exact stdout and stderr. A
    // fractional result prints as an integer: 2.5 as 2, -2.6 as -3. Error messages show the
    // expression upper-cased with its spaces removed, so "1 + foo" appears as "1+FOO".
    const EvalCase cases[] = {
        {{"1 = 1 < 2"}, 0, "1\n", ""},
        {{"2.5"}, 0, "2\n", ""},
        {{"-2.6"}, 0, "-3\n", ""},
        {{"--value", "7", "VALUE * 2"}, 0, "14\n", ""},
        {{"foo"}, 1, "", "Syntax error in expression FOO\n"},
        {{"1 + foo"}, 1, "", "Sub expression <FOO> in <1+FOO> is not valid.\n"},
        {{""}, 1, "", "Expression is empty.\n"},
        // With a description its registers are bound; unknown ones hold the unknown marker.
        {{"--device", Indicator, "--set", "HR_DPPO=2", "HR_DPPO * 10"}, 0, "20\n", ""},
        {{"--device", Indicator, "HR_DPPO = 9223372036854775807"}, 0, "1\n", ""},
    };
    for (const EvalCase& test : cases) {
        SCOPED_TRACE(test.arguments.join(' ').toStdString());
        const CliRun run = runCli(QStringList{"eval"} + test.arguments);
        EXPECT_EQ(run.exitCode, test.exitCode);
        EXPECT_EQ(run.out, test.out);
        EXPECT_EQ(run.err, test.err);
    }
}

TEST(CliEval, RejectsAMalformedCommandLine) {
    // A malformed command line exits with 2: no expression, a --set without "=", or a description
    // that cannot be read.
    EXPECT_EQ(runCli({"eval"}).exitCode, 2);
    EXPECT_EQ(runCli({"eval", "--set", "HR_X", "1"}).exitCode, 2);
    EXPECT_EQ(runCli({"eval", "--device", "/no/such/file.kdd", "1"}).exitCode, 2);
}

TEST(CliFormat, ShowsAndReadsBackWithTheRegionalSeparator) {
    // Shared arguments: HR_PV with HR_DPPO set to 2. --raw turns a raw value into shown text with
    // the locale's separator, and --text reads text back into the raw value: 1234 shows as 12,34
    // in pt_BR, and 12.34 reads back as 1234 in en_US.
    const QStringList base = {"format", "--device", Indicator, "--register", "HR_PV", "--set", "HR_DPPO=2"};
    CliRun run = runCli(base + QStringList{"--raw", "1234", "--locale", "pt_BR"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "12,34\n");

    run = runCli(base + QStringList{"--text", "12.34", "--locale", "en_US"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "1234\n");

    run = runCli(base + QStringList{"--text", "abc", "--locale", "en_US"});
    // Text that cannot be read back exits with 1, prints nothing, and quotes the text on stderr.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("'abc'")) << run.err.toStdString();
}

TEST(CliFormat, ComposesAVirtualRegisterFromItsComponents) {
    // VR_HOURS is built from HR_HRSH and HR_HRSL: 2019 followed by 12 padded to 0012; only that
    // start of the output is checked.
    const CliRun run = runCli({"format", "--device", Indicator, "--register", "VR_HOURS", "--set", "HR_HRSL=12",
                               "--set", "HR_HRSH=2019"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("20190012")) << run.out.toStdString();
}

} // namespace
