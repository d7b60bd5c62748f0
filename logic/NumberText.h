// Strict conversions between numbers and the texts the user sees and types.
//
// Integers are plain signed decimals: an optional "+" or "-" and ASCII
// digits, nothing else (no blanks anywhere, no fraction, no grouping), within
// 64 bits. Hexadecimal texts are hexadecimal digits only (no sign, no
// prefix), at most 16 significant digits; 16 digits wrap to the negative
// two's complement values, so every text printed for a negative value reads
// back. Fractional numbers use the decimal separator of the default QLocale
// (the system's regional settings unless QLocale::setDefault chose another),
// the signs "-" and "+", an optional exponent ("E" or "e"), never digit
// grouping; they must be finite doubles (texts beyond the double range either
// way fail).
//
// Every failure raises ConversionError naming the text.
#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

qint64 TextToInteger(const QString& text);
std::optional<qint64> TryTextToInteger(QStringView text);

qint64 HexadecimalToInteger(const QString& text);

double TextToFloat(const QString& text);
std::optional<double> TryTextToFloat(const QString& text);

// Truncates toward zero; NaN, infinities and values outside 64 bits raise
// ConversionError naming `text` (the text the number came from).
qint64 TruncateToInteger(double value, const QString& text);
// Truncates toward zero, holding values outside 64 bits at the nearest
// limit (NaN gives 0). For numbers that only feed an expression's VALUE.
qint64 SaturatingTruncate(double value);

// Shortest general form with 15 significant digits in the regional format:
// whole numbers print without decimals ("123"), fractions without trailing
// zeros ("0.1"), and numbers of more than 15 integer digits or below 1E-4 in
// exponent form with an upper-case "E" and a signed exponent without leading
// zeros ("1E+20", "1.5E-7", "9.22337203685478E+18").
QString FloatToText(double value);
// Fixed form with exactly `decimals` decimals (none when decimals <= 0),
// rounded by the regional number formatting, without grouping.
QString FloatToFixedText(double value, int decimals);

// Upper-case hexadecimal of the value, left-padded with "0" to at least
// `minimumDigits`; a negative value prints as 16 digits of its two's
// complement.
QString IntegerToHexadecimal(qint64 value, int minimumDigits);

// The decimal digits of the value without its sign.
QString DecimalDigits(qint64 value);
