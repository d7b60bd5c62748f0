// What happens around a register write (the before-write confirmation and
// the after-write invalidation of values the instrument changes by itself),
// and which registers a register depends on through its expressions.
//
// The dependency look-ups are textual: a register is referenced wherever its
// UniqueIdentifier occurs inside an expression text, so HR_SP is also found
// inside HR_SPLL. They are computed afresh on every call from the current
// device description.
#pragma once

#include "DeviceModel.h"
#include "RegisterIdentifications.h"

#include <QString>
#include <QStringList>

// A RequestUserConfirmation asks the user (ConfirmationHook.h) with its
// translated Message; the answer is its result. Every other rule answers yes.
bool RunBeforeWriteRule(const BeforeWriteRule& rule);
// A missing rule answers yes.
bool RunBeforeWriteRule(const Ptr<BeforeWriteRule>& rule);

// A RegistersList marks every named register unknown (names of no register
// still get an entry); an AddressInterval marks the physical registers at
// its addresses unknown, passing over addresses without a register. Always
// answers yes.
bool RunAfterWriteRule(const AfterWriteRule& rule);
bool RunAfterWriteRule(const Ptr<AfterWriteRule>& rule);

// The expression texts of the register: its Writable, Displayable,
// LowerLimit, UpperLimit, TransformationFormulae and ReverseFormulae
// statements, then its decimal Exponent (even when empty), then for a
// virtual register each component's expression followed by its identifier.
// Dynamic is left out.
QStringList RegisterExpressionTexts(const QString& uniqueIdentifier);

// The registers of the current device (in description order within each
// text) whose identifier occurs in one of the register's expression texts,
// the register itself excluded, each once.
QStringList ReferencedRegisters(const QString& uniqueIdentifier);

// The registers that the registers of the list refer to, each once (letter
// case ignored), in the order found; with `leaveOutListed` the registers of
// the list itself are left out (letter case ignored).
RegisterIdentificationList ReferencedRegisters(const RegisterIdentificationList& registers,
                                               bool leaveOutListed);

// The registers of the list whose identifier occurs in the Displayable
// statement of any register of the current device.
RegisterIdentificationList VisibilityInputs(const RegisterIdentificationList& registers);
