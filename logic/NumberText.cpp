#include "NumberText.h"

#include "ConversionError.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// The regional format with the number options of our patterns: no digit
// grouping either way, and exponents without padding zeros.
QLocale regionalFormat() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator |
                            QLocale::OmitLeadingZeroInExponent);
    return locale;
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

int hexadecimalDigitValue(QChar c) {
    if (isAsciiDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// 2^63 as a double: the first value above the 64-bit range.
constexpr double TwoToThe63 = 9223372036854775808.0;

} // namespace

std::optional<qint64> TryTextToInteger(QStringView text) {
    qsizetype position = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        position = 1;
    }
    if (position == text.size())
        return std::nullopt;
    // Accumulate the magnitude unsigned; the most negative value has no
    // positive counterpart.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (; position < text.size(); ++position) {
        const QChar c = text[position];
        if (!isAsciiDigit(c))
            return std::nullopt;
        const unsigned digit = c.unicode() - u'0';
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

qint64 TextToInteger(const QString& text) {
    if (const std::optional<qint64> value = TryTextToInteger(text))
        return *value;
    throw ConversionError(ConversionError::Kind::Integer, text);
}

qint64 HexadecimalToInteger(const QString& text) {
    if (text.isEmpty())
        throw ConversionError(ConversionError::Kind::Hexadecimal, text);
    quint64 value = 0;
    for (const QChar c : text) {
        const int digit = hexadecimalDigitValue(c);
        if (digit < 0 || (value >> 60) != 0)
            throw ConversionError(ConversionError::Kind::Hexadecimal, text);
        value = (value << 4) | quint64(digit);
    }
    return qint64(value);
}

std::optional<double> TryTextToFloat(const QString& text) {
    // The locale's parser forgives surrounding blanks; the conversion here
    // does not.
    for (const QChar c : text)
        if (c.isSpace())
            return std::nullopt;
    bool ok = false;
    const double value = regionalFormat().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double TextToFloat(const QString& text) {
    if (const std::optional<double> value = TryTextToFloat(text))
        return *value;
    throw ConversionError(ConversionError::Kind::FloatingPoint, text);
}

qint64 TruncateToInteger(double value, const QString& text) {
    if (!std::isfinite(value))
        throw ConversionError(ConversionError::Kind::FloatingPoint, text);
    const double whole = std::trunc(value);
    if (whole < -TwoToThe63 || whole >= TwoToThe63)
        throw ConversionError(ConversionError::Kind::OutOfRange, text);
    return qint64(whole);
}

qint64 SaturatingTruncate(double value) {
    if (std::isnan(value))
        return 0;
    const double whole = std::trunc(value);
    if (whole < -TwoToThe63)
        return std::numeric_limits<qint64>::min();
    if (whole >= TwoToThe63)
        return std::numeric_limits<qint64>::max();
    return qint64(whole);
}

QString FloatToText(double value) {
    return regionalFormat().toString(value, 'G', 15);
}

QString FloatToFixedText(double value, int decimals) {
    return regionalFormat().toString(value, 'f', decimals > 0 ? decimals : 0);
}

QString IntegerToHexadecimal(qint64 value, int minimumDigits) {
    return QString::number(quint64(value), 16).toUpper().rightJustified(minimumDigits, u'0');
}

QString DecimalDigits(qint64 value) {
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    return QString::number(magnitude);
}
