// Ranges: the limits are conditions on VALUE that a value must meet before
// it is written. A range that no value meets makes the register unwritable.
// Values are tried around the numbers the limits are written with, with the
// other registers unknown, all 0 and all 1; a range is reported only when
// none of these is accepted in any of the three cases.
#include "LintChecks.h"
#include "LintSupport.h"

#include "DeviceEvaluation.h"
#include "RegisterValues.h"
#include "Statements.h"

#include <set>
#include <utility>

namespace {

enum class Verdict { SomeValueFits, NoValueFits, Undecided };

Verdict tryRange(DeviceEvaluationScope& scope, const Register& reg) {
    const QList<qint64> candidates = candidateValues(reg);
    for (const qint64 others : {UnknownValue, qint64(0), qint64(1)}) {
        scope.setAllValues(others);
        for (const qint64 candidate : candidates) {
            const std::optional<bool> fits = inRange(reg, candidate);
            if (!fits)
                return Verdict::Undecided; // a limit fails; the expression check says why
            if (*fits)
                return Verdict::SomeValueFits;
        }
    }
    return Verdict::NoValueFits;
}

} // namespace

void checkRanges(const LintInput& input, Findings& findings) {
    forEachCheckedDevice(input, [&](const DeviceFile& file) {
        if (!evaluationsMeaningful(file.device))
            return; // reported as an identifier error
        DeviceEvaluationScope scope(file.device);
        std::set<std::pair<const void*, const void*>> seen;
        const PtrList<Register>& registers = file.device.Registers.Registers;
        for (qsizetype i = 0; i < registers.size(); ++i) {
            const Register& reg = *registers[i];
            const Range& range = reg.Constraints.Range;
            if (!IsExecutable(range.LowerLimit) && !IsExecutable(range.UpperLimit))
                continue;
            if (!seen.insert({range.LowerLimit.get(), range.UpperLimit.get()}).second)
                continue;
            if (tryRange(scope, reg) != Verdict::NoValueFits)
                continue;
            addError(
                findings, file.file, file.registerLine(i, "Range"), QStringLiteral("empty-range"),
                QStringLiteral("%1: no value meets both LowerLimit %2 and UpperLimit %3; the register can "
                               "never be written")
                    .arg(uniqueIdentifierOf(reg), quoted(statementText(range.LowerLimit).trimmed()),
                         quoted(statementText(range.UpperLimit).trimmed())));
        }
    });
}
