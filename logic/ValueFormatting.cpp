/*
 * Carries a register's raw value to the text shown and back, each direction a fixed chain of four
 * steps driven by the register's VisualFormatting. Type keywords are mapped per call through a
 * small case-insensitive table. The private helpers build the hexadecimal, binary and two BCD
 * layouts on NumberText's conversions. The two register-level entry points look up the register
 * and its current value, and treat UnknownValue and the empty text as the unknown case at either
 * end.
 */
#include "ValueFormatting.h"

#include "Expressions.h"
#include "NumberText.h"
#include "RegisterValues.h"
#include "Registers.h"
#include "Statements.h"

#include <cmath>
#include <optional>

namespace {

enum class TypeKeyword { Integer, Float, Hexadecimal, Binary, Bcd, Bcd1, Bcd2, Other };

// A linear scan of eleven exact spellings, so for example "hex" or "int16" maps to Other and
// prints as plain decimal.
TypeKeyword typeKeywordOf(const QString& keyword) {
    struct Spelling {
        QStringView word;
        TypeKeyword keyword;
    };
    static constexpr Spelling spellings[] = {
        {u"int", TypeKeyword::Integer},      {u"integer", TypeKeyword::Integer},
        {u"float", TypeKeyword::Float},      {u"double", TypeKeyword::Float},
        {u"hexa", TypeKeyword::Hexadecimal}, {u"hexadecimal", TypeKeyword::Hexadecimal},
        {u"bin", TypeKeyword::Binary},       {u"binary", TypeKeyword::Binary},
        {u"BCD", TypeKeyword::Bcd},          {u"BCD1", TypeKeyword::Bcd1},
        {u"BCD2", TypeKeyword::Bcd2},
    };
    for (const Spelling& spelling : spellings)
        if (QStringView(keyword).compare(spelling.word, Qt::CaseInsensitive) == 0)
            return spelling.keyword;
    return TypeKeyword::Other;
}

// Keeps only ASCII decimal digits, dropping signs, letters and separators; the BCD texts rely on
// this to discard hexadecimal letters.
QString onlyDigits(const QString& text) {
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    return digits;
}

// Characters 3 to 12 of a digit text read as a number, negated when the
// first character is "1". A field left empty (a hexadecimal text with
// letters loses them) reads as 0.
QString signedTenDigitField(const QString& digits) {
    // The first two characters are the sign and flag characters; a text shorter than three
    // characters gives an empty field.
    const QString field = digits.mid(2, 10);
    const qint64 magnitude = field.isEmpty() ? 0 : TextToInteger(field);
    // For example the digit text 100000000123 gives the field 0000000123, read as 123 and negated
    // to -123.
    return QString::number(digits.startsWith(u'1') ? -magnitude : magnitude);
}

// The value's twelve-digit hexadecimal text is read as packed BCD: a sign nibble, one flag nibble,
// then ten digit nibbles.
QString bcd1ToText(qint64 value) {
    return signedTenDigitField(onlyDigits(IntegerToHexadecimal(value, 12)));
}

QString bcd2ToText(qint64 value) {
    // For example 130000000123, the layout bcd2FromText builds for "-123", has twelve characters,
    // so no padding, and yields -123.
    const QString signedDecimal = QString::number(value);
    QString digits = onlyDigits(signedDecimal);
    // Padded by what the signed text lacks of 12 characters: the minus sign
    // of a negative value takes one place of padding.
    const qsizetype padding = 12 - signedDecimal.size();
    if (padding > 0)
        digits.prepend(QString(padding, u'0'));
    return signedTenDigitField(digits);
}

QString binaryToText(qint64 value) {
    // Only the low 32 bits print, padded to at least 16 binary digits: 5 gives 0000000000000101,
    // while -1 gives 32 ones.
    const quint32 lowBits = quint32(quint64(value));
    return QString::number(lowBits, 2).rightJustified(16, u'0');
}

// Bits beyond position 62 are ignored, so the sum never leaves the positive
// 64-bit range; texts of up to 63 characters read exactly.
qint64 binaryFromText(const QString& text) {
    qint64 sum = 0;
    const qsizetype length = text.size();
    for (qsizetype position = 0; position < length; ++position) {
        // The bit number counts from the right end, so "101" sets bits 2 and 0 and reads 5.
        const qsizetype bit = length - 1 - position;
        if (text[position] == u'1' && bit < 63)
            sum |= qint64(1) << bit;
    }
    return sum;
}

quint64 magnitudeOf(qint64 value) {
    // Negating in unsigned arithmetic keeps the most negative 64-bit value from overflowing; its
    // magnitude comes out as 2^63.
    return value < 0 ? 0 - quint64(value) : quint64(value);
}

qint64 bcd1FromText(const QString& text) {
    const std::optional<qint64> value = TryTextToInteger(text);
    if (!value)
        return UnknownValue;
    const quint64 magnitude = magnitudeOf(*value);
    // For "-123": sign "1", flag "0" (123 is not above 999999999), digits "0000000123", so the
    // hexadecimal text 100000000123 is read.
    const QString hexadecimal = QString(*value < 0 ? u'1' : u'0') +
                                QString(magnitude > 999999999 ? u'1' : u'0') +
                                QString::number(magnitude).rightJustified(10, u'0');
    return HexadecimalToInteger(hexadecimal);
}

qint64 bcd2FromText(const QString& text) {
    const std::optional<qint64> value = TryTextToInteger(text);
    if (!value)
        return UnknownValue;
    const bool negative = *value < 0;
    // A negative text starts with its minus sign; the count digit is the
    // number of characters after it. Counts above 9 have no digit and leave
    // a character that fails the conversion.
    const qsizetype count = negative ? text.size() - 1 : 0;
    const QChar countCharacter = count <= 9 ? QChar(char16_t(u'0' + count)) : QChar(u':');
    const QString decimal = QString(negative ? u'1' : u'0') + countCharacter +
                            QString::number(magnitudeOf(*value)).rightJustified(10, u'0');
    return TextToInteger(decimal);
}

// The number of decimals printed for an exponent: the digits of the largest
// 64-bit value. A value scaled down further shows nothing but zeros, and an
// exponent taken from a register never read (2^63 - 1) would otherwise make
// a text of any length.
constexpr qint64 MaximumDecimals = 19;

qint64 evaluateExponent(const DecimalFormatting& decimal, double number) {
    // The exponent formula sees the number being formatted, truncated to an integer, as VALUE, so
    // an exponent may depend on the value itself.
    return EvaluateExpression(Expression(decimal.Exponent), SaturatingTruncate(number));
}

} // namespace

qint64 ApplyTransformation(const VisualFormatting& formatting, qint64 value) {
    const Ptr<Statement>& formula = formatting.ValueTransformation.TransformationFormulae;
    // An absent formula passes the value through instead of yielding the 0 that ExecuteStatement
    // returns for a plain statement.
    return IsExecutable(formula) ? ExecuteStatement(formula, value) : value;
}

QString ConvertToText(const VisualFormatting& formatting, qint64 value) {
    // SourceType is checked first; TargetType is consulted only for an integer source.
    if (typeKeywordOf(formatting.TypeConversion.SourceType) != TypeKeyword::Integer)
        return QString::number(value);
    switch (typeKeywordOf(formatting.TypeConversion.TargetType)) {
    case TypeKeyword::Float:
        return FloatToText(double(value));
    case TypeKeyword::Hexadecimal:
        return IntegerToHexadecimal(value, 4);
    case TypeKeyword::Binary:
        return binaryToText(value);
    case TypeKeyword::Bcd:
        // The four-digit hexadecimal text with its letters dropped, so each nibble from 0 to 9
        // shows as one decimal digit.
        return onlyDigits(IntegerToHexadecimal(value, 4));
    case TypeKeyword::Bcd1:
        return bcd1ToText(value);
    case TypeKeyword::Bcd2:
        return bcd2ToText(value);
    case TypeKeyword::Integer:
    case TypeKeyword::Other:
        break;
    }
    return QString::number(value);
}

QString ApplyRepresentation(const VisualFormatting& formatting, const QString& text) {
    const ComplexRepresentation* representation = formatting.ComplexRepresentation.get();
    if (const auto* enumeration = dynamic_cast<const Enumeration*>(representation)) {
        // Matching is exact and case-sensitive, null associations are skipped and the first match
        // wins.
        for (const auto& association : enumeration->Associations)
            if (association && association->Value == text)
                return association->Representation;
        return {};
    }
    if (const auto* decimal = dynamic_cast<const DecimalFormatting*>(representation)) {
        // Without an exponent there is no scaling; a text that TryTextToFloat cannot read also
        // passes through unchanged.
        if (decimal->Exponent.isEmpty())
            return text;
        const std::optional<double> number = TryTextToFloat(text);
        if (!number)
            return text;
        const qint64 exponent = evaluateExponent(*decimal, *number);
        // A zero or negative exponent is not used for scaling; the number only prints with no
        // decimals.
        if (exponent <= 0)
            return FloatToFixedText(*number, 0);
        // For example 1234 with exponent 2 prints as 12.34; with exponent 25 it is divided by
        // 10^25 but printed with only 19 decimals.
        const double scaled = *number / std::pow(10.0, double(exponent));
        return FloatToFixedText(scaled, int(std::min(exponent, MaximumDecimals)));
    }
    return text;
}

QString AppendAffixes(const VisualFormatting& formatting, const QString& text) {
    return formatting.AffixAppend.Prefix + text + formatting.AffixAppend.Suffix;
}

QString RegisterValueToText(const QString& uniqueIdentifier) {
    const qint64 value = GetRegisterValue(uniqueIdentifier);
    // The empty text here is also what TextToRegisterValue maps back to UnknownValue, so the
    // unknown case round-trips.
    if (value == UnknownValue)
        return {};
    const Ptr<Register> reg = FindRegister(uniqueIdentifier);
    const VisualFormatting& formatting = reg->VisualFormatting;
    const QString text = ConvertToText(formatting, ApplyTransformation(formatting, value));
    return AppendAffixes(formatting, ApplyRepresentation(formatting, text));
}

QString RemoveAffixes(const VisualFormatting& formatting, const QString& text) {
    QString remaining = text;
    const AffixAppend& affixes = formatting.AffixAppend;
    if (!affixes.Prefix.isEmpty())
        remaining.remove(0, affixes.Prefix.size());
    if (!affixes.Suffix.isEmpty()) {
        // With prefix "x" and suffix " V", the text "x12.5 V" first loses one character to become
        // "12.5 V", then everything from " V" on, leaving "12.5".
        const qsizetype suffixStart = remaining.indexOf(affixes.Suffix);
        remaining = suffixStart < 0 ? QString() : remaining.left(suffixStart);
    }
    return remaining;
}

QString RemoveRepresentation(const VisualFormatting& formatting, const QString& text) {
    const ComplexRepresentation* representation = formatting.ComplexRepresentation.get();
    if (const auto* enumeration = dynamic_cast<const Enumeration*>(representation)) {
        // Matching ignores case here but not when showing, so typing "on" finds the association
        // shown as "ON"; the first match wins.
        for (const auto& association : enumeration->Associations)
            if (association && association->Representation.compare(text, Qt::CaseInsensitive) == 0)
                return association->Value;
        return {};
    }
    if (const auto* decimal = dynamic_cast<const DecimalFormatting*>(representation)) {
        if (decimal->Exponent.isEmpty())
            return text;
        const std::optional<double> number = TryTextToFloat(text);
        if (!number)
            return text;
        // The exponent formula here sees the typed, still scaled number, for example 12 for
        // "12.34", and not the raw value it saw when showing.
        const qint64 exponent = evaluateExponent(*decimal, *number);
        // No lower bound here: a negative exponent divides.
        const double power = std::pow(10.0, std::fabs(double(exponent)));
        // With exponent 2, "12.34" becomes 1234; with exponent -2 it becomes 0.1234.
        return FloatToText(exponent >= 0 ? *number * power : *number / power);
    }
    return text;
}

qint64 ConvertFromText(const VisualFormatting& formatting, const QString& text) {
    switch (typeKeywordOf(formatting.TypeConversion.TargetType)) {
    case TypeKeyword::Float:
        // Fractional input is cut to an integer by TruncateToInteger, which also receives the
        // typed text.
        return TruncateToInteger(TextToFloat(text), text);
    case TypeKeyword::Hexadecimal:
    case TypeKeyword::Bcd:
        // The typed decimal digits of a BCD value are its nibbles.
        return HexadecimalToInteger(text);
    case TypeKeyword::Binary:
        return binaryFromText(text);
    case TypeKeyword::Bcd1:
        return bcd1FromText(text);
    case TypeKeyword::Bcd2:
        return bcd2FromText(text);
    case TypeKeyword::Integer:
    case TypeKeyword::Other:
        break;
    }
    // Integer and unrecognised keywords read signed decimal; only TargetType decides the parsing
    // here, unlike ConvertToText, which checks SourceType first.
    return TextToInteger(text);
}

qint64 ApplyReverseTransformation(const VisualFormatting& formatting, qint64 value) {
    const Ptr<Statement>& formula = formatting.ValueTransformation.ReverseFormulae;
    return IsExecutable(formula) ? ExecuteStatement(formula, value) : value;
}

qint64 TextToRegisterValue(const QString& uniqueIdentifier, const QString& text) {
    // Only the exactly empty text means unknown; a typed text that matches no enumeration entry
    // reaches ConvertFromText as an empty string.
    if (text.isEmpty())
        return UnknownValue;
    const Ptr<Register> reg = FindRegister(uniqueIdentifier);
    const VisualFormatting& formatting = reg->VisualFormatting;
    // The undo order mirrors RegisterValueToText step for step, with the reverse formula applied
    // last.
    const QString plain = RemoveRepresentation(formatting, RemoveAffixes(formatting, text));
    return ApplyReverseTransformation(formatting, ConvertFromText(formatting, plain));
}

QStringList EnumerationRepresentations(const QString& uniqueIdentifier) {
    QStringList representations;
    const Ptr<Register> reg = FindRegister(uniqueIdentifier);
    const auto* enumeration =
        dynamic_cast<const Enumeration*>(reg->VisualFormatting.ComplexRepresentation.get());
    // Null associations are skipped here as in both enumeration lookups, so every listed text is
    // one ApplyRepresentation can produce.
    if (enumeration)
        for (const auto& association : enumeration->Associations)
            if (association)
                representations.append(association->Representation);
    return representations;
}
