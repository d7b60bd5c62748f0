// Parser of the expression language of device descriptions. It splits a text
// at its loosest operator, level by level, down to numbers, names and
// function calls, and emits stack-machine code (ExpressionProgram.h).
//
// Parsing never throws: a malformed text yields a compiled expression whose
// `error` holds the message, so that it can be cached like any other.
#pragma once

#include "ExpressionProgram.h"

#include <QString>

// Deepest nesting of parentheses the parser accepts; deeper texts fail with
// a message instead of exhausting the stack.
inline constexpr int MaxExpressionNesting = 256;

// Longest name of a variable or function.
inline constexpr int MaxExpressionNameLength = 255;

CompiledExpression CompileExpression(const QString& text);

// True when the text is a name of the language: a letter A-Z or an
// underscore, then letters, digits and underscores (length not checked).
bool IsExpressionName(QStringView text);
