/*
 * Turns limit texts of the form "VALUE op number" into inclusive bounds with a regular expression,
 * then moves 0 into the tightest bounds found in a register's lower and upper limits. A limit that
 * is not an Expression, or whose text does not match, adds no bound.
 */
#include "InitialValues.h"

#include "DeviceModel.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

std::optional<ValueBounds> simpleValueBounds(const QString& expressionText) {
    // Case-insensitive, with blanks allowed around each part; at most 12 digits, so the number and
    // its value plus or minus one fit in int64.
    static const QRegularExpression form(QStringLiteral(R"(^\s*VALUE\s*(>=|<=|=|>|<)\s*([+-]?\d{1,12})\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(expressionText);
    if (!match.hasMatch())
        return std::nullopt;
    const QString op = match.captured(1);
    const std::int64_t number = match.captured(2).toLongLong();
    ValueBounds bounds;
    // Strict bounds become inclusive on integers: "VALUE > 5" gives lowest 6 and "VALUE < -5"
    // gives highest -6, while "=" pins both ends.
    if (op == QLatin1String(">="))
        bounds.lowest = number;
    else if (op == QLatin1String(">"))
        bounds.lowest = number + 1;
    else if (op == QLatin1String("<="))
        bounds.highest = number;
    else if (op == QLatin1String("<"))
        bounds.highest = number - 1;
    else
        bounds.lowest = bounds.highest = number;
    return bounds;
}

namespace {

std::optional<ValueBounds> boundsOf(const Ptr<Statement>& limit) {
    const auto* expression = dynamic_cast<const Expression*>(limit.get());
    if (!expression)
        return std::nullopt;
    return simpleValueBounds(expression->Text);
}

} // namespace

std::uint16_t startingValue(const Register& reg) {
    std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    // Both limit fields are read the same way, so a lower bound written in the upper limit still
    // counts; on each side the tightest bound wins.
    for (const Ptr<Statement>& limit : {reg.Constraints.Range.LowerLimit, reg.Constraints.Range.UpperLimit}) {
        if (const std::optional<ValueBounds> bounds = boundsOf(limit)) {
            if (bounds->lowest)
                lowest = std::max(lowest, *bounds->lowest);
            if (bounds->highest)
                highest = std::min(highest, *bounds->highest);
        }
    }
    // A contradictory range keeps its lower bound: the first limit a writer
    // would check.
    std::int64_t value = 0;
    // Clamping to highest first and lowest second makes lowest win when the two cross: bounds of
    // at least 10 and at most 5 give 10.
    if (value > highest)
        value = highest;
    if (value < lowest)
        value = lowest;
    // Keeps the low 16 bits: -5 becomes 0xFFFB and 70000 becomes 4464.
    return static_cast<std::uint16_t>(value);
}
