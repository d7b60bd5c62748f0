#include "Log.h"

#include "Settings.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

LogSink logSink;

bool lineWanted() {
    return GetShowActivity() && logSink;
}

void emitText(const QString& text) {
    if (lineWanted())
        logSink(text);
}

// The system's long time format without the time-zone name, which Qt's long
// format carries and a log line does not need.
QString longTimeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression timeZone(QStringLiteral("\\s*\\bt+\\b"));
    return format.remove(timeZone).trimmed();
}

QString timeStampFormat(const QLocale& locale) {
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + longTimeFormat(locale);
}

// The date and time of a line written now. Working them out costs several
// microseconds (time-zone look-up, locale queries, formatting), and the
// controller writes two lines per register exchanged, which would make the
// log cost more than a loopback exchange; so the text of the current second
// is kept and reused while the locale stays the same. A format showing
// fractions of a second is worked out every time.
QString currentTimeStamp() {
    struct Cached {
        qint64 second = -1;
        QLocale locale;
        QString text;
    };
    static Cached cached;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = now >= 0 ? now / 1000 : (now - 999) / 1000;
    const QLocale locale;
    if (second == cached.second && locale == cached.locale)
        return cached.text;
    const QString format = timeStampFormat(locale);
    cached.text = locale.toString(QDateTime::fromMSecsSinceEpoch(now), format);
    cached.second = format.contains(QLatin1Char('z')) ? -1 : second;
    cached.locale = locale;
    return cached.text;
}

QString lineText(const QString& timeStamp, const QString& message) {
    const QLatin1StringView dash(" - ");
    QString line;
    line.reserve(timeStamp.size() + dash.size() + message.size() + 1);
    line.append(timeStamp).append(dash).append(message).append(QLatin1Char('\n'));
    return line;
}

} // namespace

void SetLogSink(LogSink sink) {
    logSink = std::move(sink);
}

QString FormatLogLine(const QDateTime& moment, const QString& message) {
    const QLocale locale;
    return lineText(locale.toString(moment, timeStampFormat(locale)), message);
}

void LogLine(const QString& message) {
    // Nothing is formatted for a line that nobody sees (monitoring hides the
    // activity).
    if (lineWanted())
        logSink(lineText(currentTimeStamp(), message));
}

void LogSeparator() {
    emitText(LogSeparatorText);
}
