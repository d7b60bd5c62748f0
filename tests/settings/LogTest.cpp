// Log lines: the text of a line, the separator, and ShowActivity silencing
// the log during monitoring.
#include "Log.h"
#include "Settings.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Every line handed to the log sink lands in lines, so each test checks exactly the text the log
// would have written, line by line.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetShowActivity(true);
        // The sink lambda captures this, so it has to be cleared before the fixture is destroyed,
        // which TearDown does first.
        SetLogSink([this](const QString& text) { lines << text; });
    }
    // QLocale::setDefault is process-wide, so the C locale and a shown activity are put back here;
    // without that, a test that changes either would leak into the next.
    void TearDown() override {
        SetLogSink({});
        SetShowActivity(true);
        QLocale::setDefault(QLocale::c());
    }
    QStringList lines;
};

TEST_F(LogTest, LineIsDateTimeDashMessageAndLineBreak) {
    // With the Brazilian locale the short date is day/month/four-digit year and the time is on a
    // 24-hour clock: 2 March 2024 at 14:05:09 becomes 02/03/2024 14:05:09.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QDateTime moment(QDate(2024, 3, 2), QTime(14, 5, 9));
    EXPECT_EQ(FormatLogLine(moment, "Lendo registros"), "02/03/2024 14:05:09 - Lendo registros\n");

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString english = FormatLogLine(moment, "Reading");
    // In the US short format the same moment starts 3/2/24 2:05:09, with month first, a two-digit
    // year and a 12-hour hour. Only the start and the end are compared, so the text between the
    // seconds and the dash is left unchecked.
    EXPECT_TRUE(english.startsWith("3/2/24 2:05:09")) << english.toStdString();
    EXPECT_TRUE(english.endsWith(" - Reading\n")) << english.toStdString();
}

// Lines written within one second share their time text; a change of
// locale in between must still show in the next line.
TEST_F(LogTest, LineWrittenNowCarriesTheCurrentTimeInTheCurrentLocale) {
    for (const QLocale& locale :
         {QLocale(QLocale::Portuguese, QLocale::Brazil), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        // The line is bracketed by two clock readings. If a second boundary falls between them,
        // the line may carry either time, so both candidates are accepted.
        const QDateTime before = QDateTime::currentDateTime();
        LogLine("now");
        const QDateTime after = QDateTime::currentDateTime();
        ASSERT_FALSE(lines.isEmpty());
        const QString& line = lines.last();
        EXPECT_TRUE(line == FormatLogLine(before, "now") || line == FormatLogLine(after, "now"))
            << line.toStdString();
    }
}

TEST_F(LogTest, SeparatorIsFortySixHyphensBetweenLineBreaks) {
    LogSeparator();
    ASSERT_EQ(lines.size(), 1);
    // One sink call carries the whole separator: a line break, 46 hyphens and another line break.
    EXPECT_EQ(lines.first(), "\n" + QString(46, '-') + "\n");
}

TEST_F(LogTest, NothingIsWrittenWhileActivityIsHidden) {
    SetShowActivity(false);
    LogLine("hidden");
    LogSeparator();
    EXPECT_TRUE(lines.isEmpty());

    SetShowActivity(true);
    LogLine("shown");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().endsWith(" - shown\n"));
}

// An empty std::function as the sink means a line has nowhere to go; none of it reaches the
// fixture's list.
TEST_F(LogTest, WithoutASinkLinesAreDropped) {
    SetLogSink({});
    LogLine("nobody listens");
    EXPECT_TRUE(lines.isEmpty());
}

} // namespace
