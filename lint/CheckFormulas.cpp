// Formulas: a value is shown through TransformationFormulae and written back
// through ReverseFormulae (a missing one leaves the value as it is), each
// result rounded by the expression language's rule. A reverse that does not
// undo the transformation writes another value than the one shown. Tried on
// raw values inside the register's range, with the other registers at 0.
#include "LintChecks.h"
#include "LintSupport.h"

#include "DeviceEvaluation.h"
#include "ExpressionError.h"
#include "ExpressionParser.h"
#include "Statements.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace {

// A register whose Writable is absent or a constant false is never written.
bool neverWritten(const Register& reg) {
    const Ptr<Statement>& writable = reg.Constraints.Access.Writable;
    if (!IsExecutable(writable))
        return true;
    const auto* expression = dynamic_cast<const Expression*>(writable.get());
    if (!expression)
        return false;
    const CompiledExpression compiled = CompileExpression(expression->Text);
    const bool constant = compiled.error.isEmpty() &&
                          std::all_of(compiled.names.begin(), compiled.names.end(), [](const NameUse& use) {
                              return use.name == u"TRUE" || use.name == u"FALSE";
                          });
    if (!constant)
        return false;
    try {
        return ExecuteStatement(writable, 0) == 0;
    } catch (const ExpressionError&) {
        return false;
    }
}

// Raw values to try: those of the candidates that the range accepts, and
// values spread between the least and the greatest of them.
QList<qint64> sampleValues(const Register& reg) {
    QList<qint64> accepted;
    for (const qint64 candidate : candidateValues(reg)) {
        if (inRange(reg, candidate).value_or(false) && std::abs(candidate) <= ExactValueLimit)
            accepted << candidate;
    }
    if (accepted.isEmpty())
        return {};
    const qint64 low = accepted.front();
    const qint64 high = accepted.back();
    constexpr qint64 Steps = 200;
    QList<qint64> samples = accepted;
    for (qint64 step = 0; step <= Steps; ++step) {
        const qint64 value = high - low <= Steps ? low + step : low + (high - low) * step / Steps;
        if (value > high)
            break;
        if (inRange(reg, value).value_or(false))
            samples << value;
    }
    std::sort(samples.begin(), samples.end());
    samples.erase(std::unique(samples.begin(), samples.end()), samples.end());
    return samples;
}

struct Mismatch {
    qint64 raw;
    qint64 shown;
    qint64 written;
};

std::optional<Mismatch> firstMismatch(const Register& reg, const QList<qint64>& samples) {
    const ValueTransformation& formulas = reg.VisualFormatting.ValueTransformation;
    for (const qint64 raw : samples) {
        try {
            const qint64 shown = IsExecutable(formulas.TransformationFormulae)
                                     ? ExecuteStatement(formulas.TransformationFormulae, raw)
                                     : raw;
            const qint64 written = IsExecutable(formulas.ReverseFormulae)
                                       ? ExecuteStatement(formulas.ReverseFormulae, shown)
                                       : shown;
            if (written != raw)
                return Mismatch{raw, shown, written};
        } catch (const ExpressionError&) {
            // A formula that fails on a value is not what is checked here.
        }
    }
    return std::nullopt;
}

} // namespace

void checkFormulas(const LintInput& input, Findings& findings) {
    forEachCheckedDevice(input, [&](const DeviceFile& file) {
        if (!evaluationsMeaningful(file.device))
            return;
        DeviceEvaluationScope scope(file.device);
        scope.setAllValues(0);
        std::set<std::array<const void*, 4>> seen;
        const PtrList<Register>& registers = file.device.Registers.Registers;
        for (qsizetype i = 0; i < registers.size(); ++i) {
            const Register& reg = *registers[i];
            const ValueTransformation& formulas = reg.VisualFormatting.ValueTransformation;
            const bool transformed = IsExecutable(formulas.TransformationFormulae);
            const bool reversed = IsExecutable(formulas.ReverseFormulae);
            if ((!transformed && !reversed) || neverWritten(reg))
                continue;
            // Inherited formulas and range are the base register's objects: checked there.
            const Range& range = reg.Constraints.Range;
            if (!seen.insert({formulas.TransformationFormulae.get(), formulas.ReverseFormulae.get(),
                              range.LowerLimit.get(), range.UpperLimit.get()})
                     .second)
                continue;
            const std::optional<Mismatch> mismatch = firstMismatch(reg, sampleValues(reg));
            if (!mismatch)
                continue;
            const QString how =
                !reversed ? QStringLiteral("there is no ReverseFormulae to undo the TransformationFormulae")
                : !transformed
                    ? QStringLiteral("there is a ReverseFormulae but no TransformationFormulae")
                    : QStringLiteral("the ReverseFormulae does not undo the TransformationFormulae");
            addError(findings, file.file,
                     file.registerLine(i, reversed ? "ReverseFormulae" : "TransformationFormulae"),
                     QStringLiteral("formula-not-inverted"),
                     QStringLiteral("%1: raw value %2 shows as %3 and is written back as %4; %5")
                         .arg(uniqueIdentifierOf(reg))
                         .arg(mismatch->raw)
                         .arg(mismatch->shown)
                         .arg(mismatch->written)
                         .arg(how));
        }
    });
}
