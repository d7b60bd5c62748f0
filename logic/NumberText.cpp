#include "NumberText.h"

#include "ConversionError.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The signs of the regional number format, taken from the default QLocale
// and kept until another default is set: QLocale's own conversions cost
// several microseconds per number, the standard ones below a tenth of that.
struct RegionalSigns {
    QLocale locale;
    QString decimalPoint;
    QString negativeSign;
    QString positiveSign;
};

const RegionalSigns& regionalSigns() {
    thread_local RegionalSigns signs;
    const QLocale current;
    if (signs.decimalPoint.isEmpty() || current != signs.locale)
        signs = RegionalSigns{current, current.decimalPoint(), current.negativeSign(), current.positiveSign()};
    return signs;
}

// The number in the portable form that std::from_chars reads ("-12.5e3"),
// or an empty text when it holds anything but signs, digits, the regional
// decimal point and an exponent mark.
std::string portableNumber(const QString& text) {
    const RegionalSigns& signs = regionalSigns();
    std::string portable;
    portable.reserve(size_t(text.size()));
    const QStringView rest(text);
    for (qsizetype position = 0; position < rest.size();) {
        const QStringView tail = rest.sliced(position);
        const QChar c = tail.front();
        if ((c >= u'0' && c <= u'9') || c == u'e' || c == u'E') {
            portable += char(c.unicode());
            ++position;
        } else if (!signs.decimalPoint.isEmpty() && tail.startsWith(signs.decimalPoint)) {
            portable += '.';
            position += signs.decimalPoint.size();
        } else if (!signs.negativeSign.isEmpty() && tail.startsWith(signs.negativeSign)) {
            portable += '-';
            position += signs.negativeSign.size();
        } else if (!signs.positiveSign.isEmpty() && tail.startsWith(signs.positiveSign)) {
            portable += '+';
            position += signs.positiveSign.size();
        } else {
            return {};
        }
    }
    return portable;
}

// Back from the portable form: the regional decimal point and minus sign,
// and an upper-case "E" with a signed exponent without padding zeros.
QString regionalNumber(const char* first, const char* last) {
    const RegionalSigns& signs = regionalSigns();
    const qsizetype widestSign = std::max<qsizetype>({signs.decimalPoint.size(), signs.negativeSign.size(), 1});
    QString text(qsizetype(last - first) * widestSign, Qt::Uninitialized);
    QChar* out = text.data();
    const auto put = [&out](const QString& sign) {
        for (const QChar c : sign)
            *out++ = c;
    };
    for (const char* c = first; c != last; ++c) {
        if (*c == '.') {
            put(signs.decimalPoint);
        } else if (*c == '-') {
            put(signs.negativeSign);
        } else if (*c == 'e') {
            *out++ = u'E';
            ++c;
            if (*c == '-')
                put(signs.negativeSign);
            else
                *out++ = u'+';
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
    std::string portable = portableNumber(text);
    // std::from_chars takes no plus sign.
    if (portable.size() > 1 && portable[0] == '+' && portable[1] != '-')
        portable.erase(0, 1);
    if (portable.empty())
        return std::nullopt;
    double value = 0;
    const char* last = portable.data() + portable.size();
    const auto [end, error] = std::from_chars(portable.data(), last, value);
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
    if (decimals > int(sizeof small) - IntegerPartSpace) {
        large.resize(size_t(IntegerPartSpace + decimals));
        first = large.data();
        last = first + large.size();
    }
    const auto result = std::to_chars(first, last, value, std::chars_format::fixed, decimals);
    return regionalNumber(first, result.ptr);
}

QString IntegerToHexadecimal(qint64 value, int minimumDigits) {
    return QString::number(quint64(value), 16).toUpper().rightJustified(minimumDigits, u'0');
}

QString DecimalDigits(qint64 value) {
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    return QString::number(magnitude);
}
