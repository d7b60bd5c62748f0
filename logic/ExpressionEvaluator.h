// Runs compiled expressions (ExpressionProgram.h) and turns their results
// into register values.
//
// Failures while computing: a division by zero (the operators / and %, and
// MOD, with a divisor that is or truncates to 0, and LOGN to base 1), the
// logarithm (LN, LOG, LOGN) of a number that is not positive and the square
// root of a negative number raise an ExpressionError naming the expression.
// Any other operation that leaves the finite numbers (an overflow, a power
// of a negative number to a fraction) carries on with the infinite or NaN
// value; only a final result that is not finite raises an ExpressionError.
#pragma once

#include "ExpressionProgram.h"

#include <QtGlobal>

#include <random>

// `variables` holds one value per name of the expression, in its order.
ExpressionReal RunExpression(const CompiledExpression& expression, const ExpressionReal* variables,
                             std::mt19937& random);

// The rounding of results: to single precision, 0.4 away from zero (again in
// single precision), then truncated toward zero. So 2.5 gives 2 and 2.6
// gives 3. Results beyond the 64-bit range saturate to its ends; a result
// that is not finite raises an ExpressionError.
qint64 RoundExpressionResult(const CompiledExpression& expression, ExpressionReal result);
