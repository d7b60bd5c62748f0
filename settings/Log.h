// Log lines: the running record of communication that the configuration and
// batch pages show. Lines go to a sink that the main window plugs in; while
// ShowActivity is off (during a monitoring cycle) nothing is written.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

using LogSink = std::function<void(const QString& text)>;

// Where lines go; without a sink they are dropped.
void SetLogSink(LogSink sink);

// "<date> <time> - <message>\n", with the system's short date and long time.
void LogLine(const QString& message);
// A line break, 46 hyphens and a line break.
void LogSeparator();

// The text of a log line for a given moment, in the system's formats.
QString FormatLogLine(const QDateTime& moment, const QString& message);

inline const QString LogSeparatorText = QStringLiteral("\n----------------------------------------------\n");
