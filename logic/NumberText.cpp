/*
 * Converts between numbers and texts without QLocale's own number routines. Fractional texts are
 * translated to and from the portable form of std::from_chars and std::to_chars, and only the
 * regional decimal point, cached per thread by regionalDecimalPoint, is swapped. Integer and
 * hexadecimal texts are parsed digit by digit into an unsigned accumulator, with an overflow check
 * before each step. The throwing conversions wrap the optional ones and raise ConversionError with
 * the text.
 */
#include "NumberText.h"

#include "ConversionError.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The regional decimal separator, taken from the default QLocale and kept
// until another default is set: QLocale's own number conversions cost
// several microseconds per number, the standard ones a fraction of that.
// Signs are always "-" and "+", as in the integer texts.
const QString& regionalDecimalPoint() {
    // Each call compares the cached locale with a freshly constructed default QLocale, so a
    // QLocale::setDefault takes effect on the next conversion in this thread.
    thread_local QLocale locale;
    thread_local QString decimalPoint = locale.decimalPoint();
    const QLocale current;
    if (current != locale) {
        locale = current;
        decimalPoint = current.decimalPoint();
    }
    return decimalPoint;
}

// The number in the portable form that std::from_chars reads ("-12.5e3"),
// or an empty text when it holds anything but signs, digits, the regional
// decimal point and an exponent mark.
std::string portableNumber(const QString& text) {
    const QString& decimalPoint = regionalDecimalPoint();
    std::string portable;
    portable.reserve(size_t(text.size()));
    // Only the characters are checked here; their order is left to std::from_chars, which stops
    // early on a text such as "1-2" and so fails it.
    for (qsizetype position = 0; position < text.size();) {
        const QChar c = text[position];
        if ((c >= u'0' && c <= u'9') || c == u'e' || c == u'E' || c == u'-' || c == u'+') {
            portable += char(c.unicode());
            ++position;
        } else if (!decimalPoint.isEmpty() && QStringView(text).sliced(position).startsWith(decimalPoint)) {
            portable += '.';
            position += decimalPoint.size();
        } else {
            return {};
        }
    }
    return portable;
}

// Back from the portable form: the regional decimal point, and an upper-case
// "E" with a signed exponent without padding zeros.
QString regionalNumber(const char* first, const char* last) {
    const QString& decimalPoint = regionalDecimalPoint();
    // Each portable character yields at most as many characters as the decimal point has, so this
    // size is enough; the unused tail is cut off below.
    QString text(qsizetype(last - first) * std::max<qsizetype>(decimalPoint.size(), 1), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char* c = first; c != last; ++c) {
        if (*c == '.') {
            for (const QChar pointCharacter : decimalPoint)
                *out++ = pointCharacter;
        } else if (*c == 'e') {
            *out++ = u'E';
            ++c;
            *out++ = *c == '-' ? u'-' : u'+';
            // Skips the exponent's leading zeros but never its last digit, so "1.5e-07" becomes
            // "1.5E-7" and "1e+20" keeps "20".
            while (c + 1 != last - 1 && c[1] == '0')
                ++c;
        } else {
            *out++ = QLatin1Char(*c);
        }
    }
    text.truncate(out - text.constData());
    return text;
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
        // Checked before multiplying, so the accumulator never wraps. For "-9223372036854775808"
        // the limit is 2^63 and the last 8 just fits, while the same digits without a sign exceed
        // 2^63 - 1 and fail.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // Negating in unsigned arithmetic turns a magnitude of 2^63 into the minimum qint64 without
    // signed overflow.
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
        // Checked before the shift, because a set bit among the top four would be lost. Leading
        // zeros keep the value at zero, so they never count toward the 16 digits.
        if (digit < 0 || (value >> 60) != 0)
            throw ConversionError(ConversionError::Kind::Hexadecimal, text);
        value = (value << 4) | quint64(digit);
    }
    return qint64(value);
}

std::optional<double> TryTextToFloat(const QString& text) {
    std::string portable = portableNumber(text);
    // std::from_chars takes no plus sign.
    if (portable.size() > 1 && portable[0] == '+' && portable[1] != '-')
        portable.erase(0, 1);
    if (portable.empty())
        return std::nullopt;
    double value = 0;
    const char* last = portable.data() + portable.size();
    const auto [end, error] = std::from_chars(portable.data(), last, value);
    // A partial parse such as "1e5e" leaves end short of last and fails, as do texts beyond the
    // double range.
    if (error != std::errc() || end != last || !std::isfinite(value))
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
    // Exactly -2^63 converts, while 2^63 itself is one past the qint64 maximum, which a double
    // cannot hold exactly.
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
    // The comparison also holds for -0.0, and the assignment replaces it with +0.0.
    if (value == 0)
        value = 0; // no "-0"
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return regionalNumber(buffer, result.ptr);
}

QString FloatToFixedText(double value, int decimals) {
    if (value == 0)
        value = 0;
    decimals = std::max(decimals, 0);
    // Up to 309 integer digits, a sign, a point and the decimals.
    constexpr int IntegerPartSpace = 320;
    char small[IntegerPartSpace + 40];
    std::string large;
    char* first = small;
    char* last = small + sizeof small;
    // Beyond 40 decimals the stack buffer may be too small for the largest doubles, so a heap
    // buffer of the full size is used.
    if (decimals > int(sizeof small) - IntegerPartSpace) {
        large.resize(size_t(IntegerPartSpace + decimals));
        first = large.data();
        last = first + large.size();
    }
    const auto result = std::to_chars(first, last, value, std::chars_format::fixed, decimals);
    return regionalNumber(first, result.ptr);
}

QString IntegerToHexadecimal(qint64 value, int minimumDigits) {
    // Casting to unsigned gives the two's complement, so -1 prints as "FFFFFFFFFFFFFFFF".
    return QString::number(quint64(value), 16).toUpper().rightJustified(minimumDigits, u'0');
}

QString DecimalDigits(qint64 value) {
    // Unsigned negation also covers the minimum qint64 and gives "9223372036854775808".
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    return QString::number(magnitude);
}
