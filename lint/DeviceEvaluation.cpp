/*
 * Runs a description's register logic on chosen values. DeviceEvaluationScope copies the device
 * that was current, makes the description current and empties the register values; its destructor
 * empties them again and restores the copy. Inside a scope, setAllValues fills every register with
 * one value, and inRange evaluates a register's limit statements against values such as those from
 * candidateValues. evaluationsMeaningful decides beforehand whether such trials should run at all.
 */
#include "DeviceEvaluation.h"

#include "ExpressionError.h"
#include "ExpressionParser.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "Statements.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace {

void makeCurrent(const Device& device) {
    try {
        SetCurrentDevice(device);
    } catch (const std::invalid_argument&) {
        // A default password that is not a number only fails the seeding of
        // the password registers; the description is current all the same.
    }
}

void collectTexts(const Ptr<Statement>& statement, QStringList& texts) {
    if (statement)
        texts += ExpressionTexts(*statement);
}

} // namespace

// previous_ is copied before makeCurrent, so the destructor can restore the device that was
// current on entry.
DeviceEvaluationScope::DeviceEvaluationScope(const Device& device)
    : device_(device), previous_(GetCurrentDevice()) {
    makeCurrent(device_);
    // Clearing after the switch means evaluations start with no register values left from earlier
    // work.
    ResetRegisterValues();
}

DeviceEvaluationScope::~DeviceEvaluationScope() {
    // Values are cleared before the previous device comes back, so it returns with empty tables.
    ResetRegisterValues();
    makeCurrent(previous_);
}

void DeviceEvaluationScope::setAllValues(qint64 value) {
    ResetRegisterValues();
    // Forgetting is the whole effect for UnknownValue: after the reset no register is assigned.
    if (value == UnknownValue)
        return;
    for (const Ptr<Register>& reg : device_.Registers.Registers)
        SetRegisterValue(uniqueIdentifierOf(*reg), value);
}

bool evaluationsMeaningful(const Device& device) {
    for (const Ptr<Register>& reg : device.Registers.Registers) {
        const QString name = uniqueIdentifierOf(*reg).toUpper();
        // The first register whose upper-cased identifier is too long, is not an expression name,
        // or equals VALUE makes the answer false; a device with no registers yields true.
        if (name.size() > MaxExpressionNameLength || !IsExpressionName(name) || name == u"VALUE")
            return false;
    }
    return true;
}

std::optional<bool> inRange(const Register& reg, qint64 value) {
    const Range& range = reg.Constraints.Range;
    try {
        // A limit that evaluates to zero is failed. The lower limit is tried first; a limit that
        // is not executable counts as met, so a register without limits yields true for every
        // value.
        if (IsExecutable(range.LowerLimit) && ExecuteStatement(range.LowerLimit, value) == 0)
            return false;
        return !IsExecutable(range.UpperLimit) || ExecuteStatement(range.UpperLimit, value) != 0;
    } catch (const ExpressionError&) {
        return std::nullopt;
    }
}

QList<qint64> candidateValues(const Register& reg) {
    // A fixed base set, including the 16-bit extremes.
    QList<qint64> values{0, 1, -1, 2, 10, 100, 1000, 9999, 32767, 65535, -32768};
    QStringList texts;
    collectTexts(reg.Constraints.Range.LowerLimit, texts);
    collectTexts(reg.Constraints.Range.UpperLimit, texts);
    // Only digit runs are matched, so a written "-5" yields 5; the negatives added below cover the
    // sign.
    static const QRegularExpression number(QStringLiteral("\\d+"));
    for (const QString& text : std::as_const(texts)) {
        for (auto match = number.globalMatch(text); match.hasNext();) {
            bool ok = false;
            const qint64 n = match.next().captured().toLongLong(&ok);
            // An unparsable run (ok false) or one above ExactValueLimit is skipped, because VALUE
            // cannot hold it exactly.
            if (!ok || n > ExactValueLimit)
                continue;
            // For a limit text "VALUE <= 50" this adds 49, 50, 51, -51, -50 and -49.
            values << n - 1 << n << n + 1 << -n - 1 << -n << -n + 1;
        }
    }
    // Sorting first lets unique drop every repeat, leaving ascending distinct values.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}
