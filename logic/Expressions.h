// Evaluation of description expressions against the register values of the
// current device.
#pragma once

#include "DeviceModel.h"
#include "ExpressionError.h"

#include <QtGlobal>

// Evaluates the expression's text. Bound for the evaluation: VALUE (the
// argument rounded to single precision), TRUE = 1, FALSE = 0, PI, X = Y = 0,
// and one variable per register of the current device, named by its
// upper-cased UniqueIdentifier and holding its current value exactly; a
// later register replaces an earlier one of the same name and a register may
// replace any of the variables above. The result is rounded by the
// description rule (2.5 gives 2, 2.6 gives 3). Every failure, including a
// register identifier that cannot be bound, raises an ExpressionError.
qint64 EvaluateExpression(const Expression& expression, qint64 value);

// Restarts the random numbers of RND and RANDOM from the given seed.
void SeedExpressionRandom(quint32 seed);
