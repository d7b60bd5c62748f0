/*
 * Runs the statement trees of a device description by testing their dynamic type, and builds the
 * register constraint checks on top of that. ExecuteStatement recurses through If and Switch
 * branches down to EvaluateExpression. ExpressionTexts walks the same shapes to collect formula
 * texts. IsExecutable tells real statements from the plain placeholder. The access and range
 * checks look the register up with FindRegister, so an unknown identifier meets the default
 * register's plain statements.
 */
#include "Statements.h"

#include "Expressions.h"
#include "RegisterValues.h"
#include "Registers.h"

qint64 ExecuteStatement(const Statement& statement, qint64 value) {
    if (const auto* expression = dynamic_cast<const Expression*>(&statement))
        return EvaluateExpression(*expression, value);
    if (const auto* ifConditional = dynamic_cast<const IfConditional*>(&statement)) {
        const bool condition = EvaluateExpression(ifConditional->Condition, value) != 0;
        return ExecuteStatement(condition ? ifConditional->Then : ifConditional->Else, value);
    }
    if (const auto* switchConditional = dynamic_cast<const SwitchConditional*>(&statement)) {
        // Cases match by text, so a case value such as 01 or +1 never matches.
        const QString selector = QString::number(EvaluateExpression(switchConditional->Selector, value));
        // Null cases are skipped; among duplicate values the earlier case wins.
        for (const Ptr<Case>& entry : switchConditional->Cases)
            if (entry && entry->Value.compare(selector, Qt::CaseInsensitive) == 0)
                return ExecuteStatement(entry->Statement, value);
        return ExecuteStatement(switchConditional->DefaultCase, value);
    }
    // A plain Statement falls through to 0, as does any subclass not tested above.
    return 0;
}

qint64 ExecuteStatement(const Ptr<Statement>& statement, qint64 value) {
    return statement ? ExecuteStatement(*statement, value) : 0;
}

bool IsExecutable(const Statement& statement) {
    // Anything derived from Conditional counts, even a kind ExecuteStatement does not handle,
    // which then runs and yields 0.
    return dynamic_cast<const Expression*>(&statement) || dynamic_cast<const Conditional*>(&statement);
}

bool IsExecutable(const Ptr<Statement>& statement) {
    return statement && IsExecutable(*statement);
}

QStringList ExpressionTexts(const Statement& statement) {
    if (const auto* expression = dynamic_cast<const Expression*>(&statement))
        return {expression->Text};
    QStringList texts;
    if (const auto* ifConditional = dynamic_cast<const IfConditional*>(&statement)) {
        texts.append(ifConditional->Condition.Text);
        texts.append(ExpressionTexts(ifConditional->Then));
        texts.append(ExpressionTexts(ifConditional->Else));
    } else if (const auto* switchConditional = dynamic_cast<const SwitchConditional*>(&statement)) {
        texts.append(switchConditional->Selector.Text);
        for (const Ptr<Case>& entry : switchConditional->Cases)
            if (entry)
                texts.append(ExpressionTexts(entry->Statement));
        texts.append(ExpressionTexts(switchConditional->DefaultCase));
    }
    return texts;
}

QStringList ExpressionTexts(const Ptr<Statement>& statement) {
    return statement ? ExpressionTexts(*statement) : QStringList();
}

namespace {

// The member pointer picks one of the three Access statements so the checks share one lookup;
// FindRegister's default register means `reg` is not null here.
bool accessCheck(const QString& uniqueIdentifier, Ptr<Statement> Access::*member) {
    const Ptr<Register> reg = FindRegister(uniqueIdentifier);
    const Ptr<Statement>& statement = reg->Constraints.Access.*member;
    // A plain statement yields 0 whatever the value, so the value is only
    // looked up for a statement that runs.
    return IsExecutable(statement) && ExecuteStatement(statement, GetRegisterValue(uniqueIdentifier)) != 0;
}

} // namespace

bool IsDisplayable(const QString& uniqueIdentifier) {
    return accessCheck(uniqueIdentifier, &Access::Displayable);
}

bool IsWritable(const QString& uniqueIdentifier) {
    return accessCheck(uniqueIdentifier, &Access::Writable);
}

bool IsDynamic(const QString& uniqueIdentifier) {
    return accessCheck(uniqueIdentifier, &Access::Dynamic);
}

bool IsInRange(const QString& uniqueIdentifier, qint64 candidate) {
    const Ptr<Register> reg = FindRegister(uniqueIdentifier);
    const Range& range = reg->Constraints.Range;
    // A limit holds when its condition yields non-zero: a LowerLimit yielding 0 for a candidate of
    // -5 rejects it here, before UpperLimit is evaluated.
    if (IsExecutable(range.LowerLimit) && ExecuteStatement(range.LowerLimit, candidate) == 0)
        return false;
    return !IsExecutable(range.UpperLimit) || ExecuteStatement(range.UpperLimit, candidate) != 0;
}
