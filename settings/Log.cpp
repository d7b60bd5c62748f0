#include "Log.h"

#include "Settings.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

LogSink logSink;

void emitText(const QString& text) {
    if (GetShowActivity() && logSink)
        logSink(text);
}

// The system's long time format without the time-zone name, which Qt's long
// format carries and a log line does not need.
QString longTimeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression timeZone(QStringLiteral("\\s*\\bt+\\b"));
    return format.remove(timeZone).trimmed();
}

} // namespace

void SetLogSink(LogSink sink) { logSink = std::move(sink); }

QString FormatLogLine(const QDateTime& moment, const QString& message) {
    const QLocale locale;
    const QString format = locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + longTimeFormat(locale);
    return locale.toString(moment, format) + QStringLiteral(" - ") + message + QLatin1Char('\n');
}

void LogLine(const QString& message) { emitText(FormatLogLine(QDateTime::currentDateTime(), message)); }

void LogSeparator() { emitText(LogSeparatorText); }
