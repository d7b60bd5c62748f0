// The compiled form of one expression text: the code of a small stack
// machine plus the names it reads. A compiled expression does not depend on
// the registers of the current device: names are resolved when it runs, so
// that one compiled text serves every device and every evaluation.
#pragma once

#include <QString>

#include <vector>

// The expression language computes in extended precision, so that register
// values up to 2^63 take part in expressions exactly where the platform has
// such a type.
using ExpressionReal = long double;

enum class OpCode : unsigned char {
    Constant, // push constants[index]
    Variable, // push the value of names[index]
    Negate,
    Not,
    Or,
    And,
    Equal,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    NotEqual,
    Add,
    Subtract,
    Multiply,
    Divide,
    IntegerDivide,
    Power,
    Function // call function, taking its arguments from the stack
};

enum class FunctionId : unsigned char {
    Sqr,
    Sin,
    Cos,
    Tan,
    Cotan,
    Atan,
    Acos,
    Sinh,
    Cosh,
    Exp,
    Ln,
    Log,
    Sqrt,
    Abs,
    Sign,
    Trunc,
    Ceil,
    Floor,
    Rnd,
    Random,
    Pow,
    IntPow,
    LogN,
    Min,
    Max,
    Mod,
    BitAnd,
    BitOr,
    If
};

struct Instruction {
    OpCode op;
    FunctionId function = FunctionId::Sqr;
    int index = 0;
};

// A piece of the compiled text: [begin, end).
struct TextSpan {
    int begin = 0;
    int end = 0;
};

// How a part of the text that turns out to be an unknown name or malformed is
// reported: the whole expression as a syntax error, or an operand together
// with the sub-expression that contains it.
struct FailureContext {
    bool top = true;
    TextSpan operand;
    TextSpan container;
};

// A name read by the expression. The context says how to report it when no
// variable of that name exists at evaluation time.
struct NameUse {
    QString name;
    FailureContext context;
};

struct CompiledExpression {
    // The text as the parser sees it: upper-cased, spaces removed. Messages
    // quote it (or parts of it).
    QString source;
    // Every distinct name, in the order in which the parser meets them.
    std::vector<NameUse> names;
    // The first malformation found while parsing; empty when the text is
    // well formed. Names met before it are checked first, because the parser
    // meets an unknown name before a later malformation.
    QString error;
    std::vector<Instruction> code;
    std::vector<ExpressionReal> constants;
    int stackSize = 0;
};

// The message for an unknown name or malformed part in the given context.
QString FailureMessage(const CompiledExpression& expression, const FailureContext& context);
