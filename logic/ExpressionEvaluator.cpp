/*
 * Executes the postfix code that CompileExpression produces on a stack of ExpressionReal values.
 * Constants and variables push a value, Negate and Not rewrite the top, a Function instruction
 * replaces its arguments with one result, and every other opcode combines the top two. Helpers for
 * each arity compute the functions and operators, and raise ExpressionError for the few cases that
 * stop evaluation. RoundExpressionResult then turns the final value into a saturated 64-bit
 * integer. The random functions draw from the caller's generator and advance its state.
 */
#include "ExpressionEvaluator.h"

#include "ExpressionError.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Real = ExpressionReal;

[[noreturn]] void raise(const CompiledExpression& expression, const char* what) {
    throw ExpressionError(QLatin1String(what) + QStringLiteral(" in expression ") + expression.source +
                          QStringLiteral("."));
}

[[noreturn]] void raiseDivisionByZero(const CompiledExpression& expression) {
    raise(expression, "Division by zero");
}

Real truth(bool value) {
    return value ? 1 : 0;
}

// The nearest 32-bit integer: halves go to the even neighbour (the default
// rounding of the platform), values outside the range to its ends.
qint32 nearestInt32(Real value) {
    // std::nearbyint follows the current rounding mode, so under the default 2.5 gives 2 and 3.5
    // gives 4; comparing before the cast keeps out-of-range values away from an undefined
    // conversion.
    const Real rounded = std::nearbyint(value);
    if (rounded >= Real(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (rounded <= Real(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(rounded);
}

Real bitwise(FunctionId id, Real a, Real b) {
    // NaN has no integer value, so it passes through; otherwise AND(5.5, 3) rounds 5.5 to 6 and
    // gives 6 & 3 = 2.
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<Real>::quiet_NaN();
    const qint32 x = nearestInt32(a);
    const qint32 y = nearestInt32(b);
    return id == FunctionId::BitAnd ? Real(x & y) : Real(x | y);
}

// A fraction in [0, 1) with 53 random bits.
Real randomFraction(std::mt19937& random) {
    // mt19937 yields 32-bit values, so high keeps 27 bits and low 26; high times 2^26 plus low is
    // a 53-bit integer, and dividing by 2^53 keeps the result below 1.
    const quint64 high = random() >> 5;
    const quint64 low = random() >> 6;
    return Real(high * 67108864ULL + low) / 9007199254740992.0L;
}

// A whole number from 0 up to but excluding the truncated limit; 0 when
// that range is empty.
Real randomWhole(Real limit, std::mt19937& random) {
    const Real bound = std::trunc(limit);
    // The negated test also sends NaN to 0; RND(3.9) truncates to 3 and draws 0, 1 or 2.
    if (!(bound >= 1))
        return 0;
    // Up to 2^53 every whole bound is exact, so the draw is uniform over whole values; above that
    // the scaled fraction is used, clamped because the product can round up to the bound itself.
    if (bound <= 9007199254740992.0L) {
        std::uniform_int_distribution<quint64> distribution(0, quint64(bound) - 1);
        return Real(distribution(random));
    }
    return std::min(std::floor(randomFraction(random) * bound), bound - 1);
}

void checkLogarithmArgument(const CompiledExpression& expression, Real value) {
    if (value <= 0)
        raise(expression, "Logarithm of a non-positive number");
}

Real callOne(const CompiledExpression& expression, FunctionId id, Real x, std::mt19937& random) {
    switch (id) {
    case FunctionId::Sqr:
        return x * x;
    case FunctionId::Sin:
        return std::sin(x);
    case FunctionId::Cos:
        return std::cos(x);
    case FunctionId::Tan:
        return std::tan(x);
    case FunctionId::Cotan:
        return 1 / std::tan(x);
    case FunctionId::Atan:
        return std::atan(x);
    case FunctionId::Acos:
        return x < -1 || x > 1 ? Real(999999) : std::acos(x);
    case FunctionId::Sinh:
        return std::sinh(x);
    case FunctionId::Cosh:
        return std::cosh(x);
    case FunctionId::Exp:
        return std::exp(x);
    case FunctionId::Ln:
        checkLogarithmArgument(expression, x);
        return std::log(x);
    case FunctionId::Log:
        checkLogarithmArgument(expression, x);
        return std::log10(x);
    case FunctionId::Sqrt:
        if (x < 0)
            raise(expression, "Square root of a negative number");
        return std::sqrt(x);
    case FunctionId::Abs:
        return std::fabs(x);
    case FunctionId::Sign:
        return truth(x > 0) - truth(x < 0);
    case FunctionId::Trunc:
        return std::trunc(x);
    case FunctionId::Ceil:
        return std::ceil(x);
    case FunctionId::Floor:
        return std::floor(x);
    case FunctionId::Rnd:
        return randomWhole(x, random);
    case FunctionId::Random:
        return x * randomFraction(random);
    default:
        return 0;
    }
}

Real callTwo(const CompiledExpression& expression, FunctionId id, Real a, Real b) {
    switch (id) {
    case FunctionId::Pow:
        return std::pow(a, b);
    case FunctionId::IntPow:
        return std::trunc(std::pow(a, b));
    case FunctionId::LogN:
        // LOGN(a, b) is the logarithm of b to base a, e.g. LOGN(2, 8) = log 8 / log 2 = 3; base 1
        // would divide by log 1 = 0.
        checkLogarithmArgument(expression, a);
        checkLogarithmArgument(expression, b);
        if (a == 1)
            raiseDivisionByZero(expression);
        return std::log(b) / std::log(a);
    case FunctionId::Min:
        return b < a ? b : a;
    case FunctionId::Max:
        return b > a ? b : a;
    case FunctionId::Mod: {
        // Both operands are truncated first, and fmod keeps the dividend's sign: MOD(-7.5, 2.9)
        // gives fmod(-7, 2) = -1.
        const Real divisor = std::trunc(b);
        if (divisor == 0)
            raiseDivisionByZero(expression);
        return std::fmod(std::trunc(a), divisor);
    }
    case FunctionId::BitAnd:
    case FunctionId::BitOr:
        return bitwise(id, a, b);
    default:
        return 0;
    }
}

int arityOf(FunctionId id) {
    // Relies on FunctionId listing the one-argument functions before Pow and the two-argument ones
    // before If, matching the arities in the parser's function table.
    if (id < FunctionId::Pow)
        return 1;
    return id < FunctionId::If ? 2 : 3;
}

Real binary(const CompiledExpression& expression, OpCode op, Real a, Real b) {
    switch (op) {
    case OpCode::Or:
        return truth(a != 0 || b != 0);
    case OpCode::And:
        return truth(a != 0 && b != 0);
    case OpCode::Equal:
        return truth(a == b);
    case OpCode::Less:
        return truth(a < b);
    case OpCode::Greater:
        return truth(a > b);
    case OpCode::LessEqual:
        return truth(a <= b);
    case OpCode::GreaterEqual:
        return truth(a >= b);
    case OpCode::NotEqual:
        return truth(a != b);
    case OpCode::Add:
        return a + b;
    case OpCode::Subtract:
        return a - b;
    case OpCode::Multiply:
        return a * b;
    case OpCode::Divide:
        if (b == 0)
            raiseDivisionByZero(expression);
        return a / b;
    case OpCode::IntegerDivide: {
        // Truncates both operands and then the quotient: 7.9 % 2.5 gives trunc(7 / 2) = 3, and -7
        // % 2 gives -3.
        const Real divisor = std::trunc(b);
        if (divisor == 0)
            raiseDivisionByZero(expression);
        return std::trunc(std::trunc(a) / divisor);
    }
    case OpCode::Power:
        return std::pow(a, b);
    default:
        return 0;
    }
}

} // namespace

ExpressionReal RunExpression(const CompiledExpression& expression, const ExpressionReal* variables,
                             std::mt19937& random) {
    // Up to 32 entries live in a local array; stackSize is the compiler's peak depth, so a deeper
    // program gets a heap buffer of that size.
    constexpr int LocalStackSize = 32;
    Real local[LocalStackSize];
    // A program with no instructions pushes nothing before stack[0] is read, so it returns 0.
    local[0] = 0;
    std::vector<Real> large;
    Real* stack = local;
    if (expression.stackSize > LocalStackSize) {
        large.resize(size_t(expression.stackSize));
        stack = large.data();
    }

    int top = 0;
    for (const Instruction& instruction : expression.code) {
        switch (instruction.op) {
        case OpCode::Constant:
            stack[top++] = expression.constants[size_t(instruction.index)];
            break;
        case OpCode::Variable:
            stack[top++] = variables[instruction.index];
            break;
        case OpCode::Negate:
            stack[top - 1] = -stack[top - 1];
            break;
        case OpCode::Not:
            stack[top - 1] = truth(stack[top - 1] == 0);
            break;
        case OpCode::Function: {
            // IF takes three arguments, and because both branches were computed before it runs, a
            // division by zero in the branch not taken still raises.
            const int arity = arityOf(instruction.function);
            // Arguments sit in push order, so after top drops by the arity they start at stack +
            // top, and the result overwrites the first.
            top -= arity;
            Real* arguments = stack + top;
            if (arity == 1)
                arguments[0] = callOne(expression, instruction.function, arguments[0], random);
            else if (arity == 2)
                arguments[0] = callTwo(expression, instruction.function, arguments[0], arguments[1]);
            else // IF: every argument has been evaluated already
                arguments[0] = arguments[0] != 0 ? arguments[1] : arguments[2];
            ++top;
            break;
        }
        default:
            // Every remaining opcode is a binary operator: the right operand is popped and the
            // result replaces the left one.
            --top;
            stack[top - 1] = binary(expression, instruction.op, stack[top - 1], stack[top]);
            break;
        }
    }
    return stack[0];
}

qint64 RoundExpressionResult(const CompiledExpression& expression, ExpressionReal result) {
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    if (!std::isfinite(result))
        throw ExpressionError(QStringLiteral("Result of expression ") + expression.source +
                              QStringLiteral(" is not a finite number."));
    constexpr Real floatMax = std::numeric_limits<float>::max();
    // Values beyond the float range saturate at once, because the float conversion below cannot
    // represent them.
    if (result > floatMax)
        return highest;
    if (result < -floatMax)
        return lowest;
    float single = static_cast<float>(result);
    // Adding 0.4 away from zero and then truncating: -1.7 becomes -2.1 and truncates to -2, while
    // 0.55 becomes 0.95 and truncates to 0.
    single = single < 0 ? static_cast<float>(Real(single) - 0.4L) : static_cast<float>(Real(single) + 0.4L);
    constexpr float twoToThe63 = 9223372036854775808.0f;
    // 2^63 is exactly a float but the largest qint64 is not, so anything at or above it is clamped
    // before the cast, whose overflow would be undefined.
    if (single >= twoToThe63)
        return highest;
    if (single < -twoToThe63)
        return lowest;
    return static_cast<qint64>(single);
}
