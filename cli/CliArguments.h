// Small helpers for the sub-commands' option parsing: options are taken out
// of the argument list as they are recognised, so that what remains are the
// positional arguments.
#pragma once

#include <QStringList>

#include <optional>

// Thrown for a malformed command line; main prints it with the usage.
struct UsageError {
    QString message;
};

// Removes "--name VALUE" (the last one wins) and returns VALUE.
std::optional<QString> takeOption(QStringList& arguments, const QString& name);
// Removes every "--name VALUE" and returns the values in order.
QStringList takeRepeatedOption(QStringList& arguments, const QString& name);
// Removes "--name" and says whether it was there.
bool takeFlag(QStringList& arguments, const QString& name);

// A signed 64-bit decimal; UsageError naming the option otherwise.
qint64 parseInteger(const QString& text, const QString& what);

// "ID=VALUE" split at the first "="; UsageError when there is none.
std::pair<QString, QString> splitAssignment(const QString& text, const QString& what);

// Fails with a UsageError when an unknown "--option" is left.
void rejectUnknownOptions(const QStringList& arguments);
