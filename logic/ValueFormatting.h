// Conversion between a register's raw 64-bit value and the text the user
// sees and types, as the register's VisualFormatting says: a formula and its
// reverse, a type keyword, an enumeration or a decimal point, and affixes.
//
// Shown text:  ApplyTransformation -> ConvertToText -> ApplyRepresentation
//              -> AppendAffixes.
// Typed text:  RemoveAffixes -> RemoveRepresentation -> ConvertFromText
//              -> ApplyReverseTransformation.
//
// Type keywords (compared without regard to case): "int"/"integer",
// "float"/"double", "hexa"/"hexadecimal", "bin"/"binary", "BCD", "BCD1",
// "BCD2"; any other keyword means a signed decimal. Fractional numbers use
// the regional decimal separator of the default QLocale (NumberText.h).
//
// Texts that do not convert raise ConversionError (ConversionError.h);
// failures of formulas and exponents propagate from the expression
// evaluation unchanged.
#pragma once

#include "DeviceModel.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The text shown for the register's current value; empty for UnknownValue.
QString RegisterValueToText(const QString& uniqueIdentifier);
// The raw value for a typed text; UnknownValue for the empty text.
qint64 TextToRegisterValue(const QString& uniqueIdentifier, const QString& text);
// The Representation texts of the register's Enumeration in description
// order; empty when it has none.
QStringList EnumerationRepresentations(const QString& uniqueIdentifier);

// The steps, on one register's formatting.

// The TransformationFormulae applied to the value when present.
qint64 ApplyTransformation(const VisualFormatting& formatting, qint64 value);
// The value as text by the TypeConversion, without representation. A
// SourceType other than "int"/"integer" prints the signed decimal.
QString ConvertToText(const VisualFormatting& formatting, qint64 value);
// The Enumeration's representation of the text (empty when no value
// matches exactly), or the number scaled down by the DecimalFormatting and
// printed with as many decimals as its exponent says (at most 19, the
// digits of a 64-bit value).
QString ApplyRepresentation(const VisualFormatting& formatting, const QString& text);
QString AppendAffixes(const VisualFormatting& formatting, const QString& text);

// Cuts as many characters as the Prefix has from the front, and everything
// from the first occurrence of the Suffix on (all of it when the Suffix does
// not occur). The cut characters are not compared with the affixes.
QString RemoveAffixes(const VisualFormatting& formatting, const QString& text);
// The Enumeration's value of the text (matched without regard to case;
// empty when none matches), or the number scaled up by the
// DecimalFormatting.
QString RemoveRepresentation(const VisualFormatting& formatting, const QString& text);
// The text parsed by the TargetType. "BCD1" and "BCD2" give UnknownValue for
// a text that is not an integer; "bin" reads every "1" as a set bit and
// anything else as a clear one (bits beyond position 62 are ignored).
qint64 ConvertFromText(const VisualFormatting& formatting, const QString& text);
// The ReverseFormulae applied to the value when present.
qint64 ApplyReverseTransformation(const VisualFormatting& formatting, qint64 value);
