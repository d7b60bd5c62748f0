// The error raised when a text does not convert to a register value (or a
// register value to a number). Its message names the offending text in
// single quotes, one wording per kind of number:
//   '<text>' is not a valid integer value
//   '<text>' is not a valid floating point value
//   '<text>' is not a valid hexadecimal value
//   '<text>' is out of the 64-bit integer range
// The configuration page turns it into UnknownValue for a single edit; the
// batch page reports it.
#pragma once

#include <QString>

#include <stdexcept>

class ConversionError : public std::invalid_argument {
public:
    enum class Kind { Integer, FloatingPoint, Hexadecimal, OutOfRange };

    ConversionError(Kind kind, const QString& text);

    Kind kind() const { return kind_; }
    // The text that failed to convert, as it was given.
    const QString& text() const { return text_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    Kind kind_;
    QString text_;
};
