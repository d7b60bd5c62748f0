// Executing statements (expressions and the If/Switch conditionals built on
// them) and the constraint checks of registers.
//
// A missing statement (a null pointer; only the Dynamic statement of old
// descriptions can be one) behaves as the plain, empty Statement.
#pragma once

#include "DeviceModel.h"
#include "ExpressionError.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The value of the statement with VALUE bound to `value` (passed unchanged
// to nested statements). An Expression evaluates; an IfConditional runs Then
// when its Condition is not 0, else Else; a SwitchConditional runs the first
// Case whose Value equals the selector's signed decimal text (ignoring case),
// else DefaultCase. Any other statement yields 0. Expression failures
// propagate as ExpressionError.
qint64 ExecuteStatement(const Statement& statement, qint64 value);
qint64 ExecuteStatement(const Ptr<Statement>& statement, qint64 value);

// True for an Expression or any Conditional: a present statement, executed
// even when it yields 0; false for the plain Statement (absent).
bool IsExecutable(const Statement& statement);
bool IsExecutable(const Ptr<Statement>& statement);

// Every expression text of the statement, depth first: a conditional's
// Condition or Selector, then its branches in order. Case values are left out.
QStringList ExpressionTexts(const Statement& statement);
QStringList ExpressionTexts(const Ptr<Statement>& statement);

// The access checks run the register's statement against its current value;
// a plain statement, and a register unknown to the description, say false.
bool IsDisplayable(const QString& uniqueIdentifier);
bool IsWritable(const QString& uniqueIdentifier);
bool IsDynamic(const QString& uniqueIdentifier);

// Whether the candidate value (bound to VALUE) satisfies the register's
// LowerLimit and UpperLimit conditions; an absent limit does not limit.
bool IsInRange(const QString& uniqueIdentifier, qint64 candidate);
