/*
 * Builds the message from the kind, quoting the text that failed, and passes it to
 * std::invalid_argument, so what() carries it while kind() and text() keep the parts for callers.
 */
#include "ConversionError.h"

namespace {

QString messageFor(ConversionError::Kind kind, const QString& text) {
    switch (kind) {
    case ConversionError::Kind::Integer:
        return QStringLiteral("'%1' is not a valid integer value").arg(text);
    case ConversionError::Kind::FloatingPoint:
        return QStringLiteral("'%1' is not a valid floating point value").arg(text);
    case ConversionError::Kind::Hexadecimal:
        return QStringLiteral("'%1' is not a valid hexadecimal value").arg(text);
    case ConversionError::Kind::OutOfRange:
        return QStringLiteral("'%1' is out of the 64-bit integer range").arg(text);
    }
    // Reached only for a Kind value outside its four enumerators, and then gives an empty message.
    return {};
}

} // namespace

ConversionError::ConversionError(Kind kind, const QString& text)
    : std::invalid_argument(messageFor(kind, text).toStdString()), kind_(kind), text_(text) {}
