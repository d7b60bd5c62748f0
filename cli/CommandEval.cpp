// eval: evaluates one description expression, for description authors.
// Prints only the 64-bit result, or the expression language's message on
// standard error with exit code 1.
#include "CliArguments.h"
#include "CliDevice.h"
#include "Commands.h"
#include "Expressions.h"
#include "RegisterValues.h"

#include <cstdio>

int runEval(const QStringList& original) {
    QStringList arguments = original;
    const std::optional<QString> device = takeOption(arguments, QStringLiteral("--device"));
    const QStringList assignments = takeRepeatedOption(arguments, QStringLiteral("--set"));
    const std::optional<QString> valueText = takeOption(arguments, QStringLiteral("--value"));
    rejectUnknownOptions(arguments);
    // Once every option has been taken out, exactly one operand must be left: the expression's
    // text.
    if (arguments.size() != 1)
        throw UsageError{QStringLiteral("eval takes exactly one expression")};

    // With --device the description is loaded and the --set assignments are handed to it. Without
    // a description, each --set is stored directly as a register value so that the expression can
    // still refer to it.
    if (device) {
        useDescriptionFile(*device, assignments);
    } else {
        for (const QString& assignment : assignments) {
            const auto [identifier, value] = splitAssignment(assignment, QStringLiteral("--set"));
            SetRegisterValue(identifier, parseInteger(value, QStringLiteral("--set ") + identifier));
        }
    }
    // A missing --value evaluates with 0. A bad --value, like a bad --set, throws before the try
    // below, so it is not turned into exit 1 here.
    const qint64 value = valueText ? parseInteger(*valueText, QStringLiteral("--value")) : 0;

    try {
        const qint64 result = EvaluateExpression(Expression(arguments.first()), value);
        std::printf("%lld\n", static_cast<long long>(result));
        return 0;
    } catch (const ExpressionError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}
