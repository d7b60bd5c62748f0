/*
 * Takes recognised options out of a QStringList in place, so that the caller is left with the
 * positional arguments. A missing value, a number that does not parse or an assignment with no "="
 * ends in a UsageError. rejectUnknownOptions only finds leftovers once every known option has been
 * taken.
 */
#include "CliArguments.h"

std::optional<QString> takeOption(QStringList& arguments, const QString& name) {
    std::optional<QString> value;
    // i does not advance after a removal, so the element that followed the pair is checked next; a
    // name is taken as its own value in "--x --x".
    for (qsizetype i = 0; i < arguments.size();) {
        if (arguments[i] != name) {
            ++i;
            continue;
        }
        if (i + 1 >= arguments.size())
            throw UsageError{name + QStringLiteral(" needs a value")};
        // A later occurrence overwrites the value: "--a 1 --a 2" gives "2" and removes all four
        // entries.
        value = arguments[i + 1];
        arguments.remove(i, 2);
    }
    return value;
}

QStringList takeRepeatedOption(QStringList& arguments, const QString& name) {
    QStringList values;
    for (qsizetype i = 0; i < arguments.size();) {
        if (arguments[i] != name) {
            ++i;
            continue;
        }
        if (i + 1 >= arguments.size())
            throw UsageError{name + QStringLiteral(" needs a value")};
        values << arguments[i + 1];
        arguments.remove(i, 2);
    }
    return values;
}

bool takeFlag(QStringList& arguments, const QString& name) { return arguments.removeAll(name) > 0; }

qint64 parseInteger(const QString& text, const QString& what) {
    bool ok = false;
    // Surrounding blanks are accepted; text outside the qint64 range makes ok false.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw UsageError{what + QStringLiteral(": '") + text + QStringLiteral("' is not a whole number")};
    return value;
}

std::pair<QString, QString> splitAssignment(const QString& text, const QString& what) {
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    // Rejects both a missing "=" (-1) and an empty ID as in "=5" (0); an empty VALUE, as in "ID=",
    // passes.
    if (equals <= 0)
        throw UsageError{what + QStringLiteral(": expected ID=VALUE, got '") + text + QLatin1Char('\'')};
    return {text.left(equals), text.mid(equals + 1)};
}

void rejectUnknownOptions(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        // A lone "-5" is a value, not an option.
        if (argument.startsWith(QStringLiteral("--")))
            throw UsageError{QStringLiteral("unknown option ") + argument};
    }
}
