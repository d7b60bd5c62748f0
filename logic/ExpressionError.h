// The failure of an expression evaluation. Every failure of the expression
// language (parsing, binding the registers, computing) leaves the evaluation
// through this exception; its message is the text shown to the user.
#pragma once

#include <QString>

#include <stdexcept>

class ExpressionError : public std::runtime_error {
public:
    explicit ExpressionError(const QString& message)
        : std::runtime_error(message.toStdString()), messageText(message) {}

    const QString& message() const { return messageText; }

private:
    QString messageText;
};
