// What happens to the values the user edits in the screen grid: how an
// edited text becomes a raw value, which registers count as changed, the
// range checks with their messages, the access-password check, the write
// with its confirmations and after-write rules, applying edits without
// writing, and the policies that settle pending changes (AUTOWRITE) and
// the configuration file (AUTOSAVE) when a screen or the page is left.
#pragma once

#include "RegisterIdentifications.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace ConfigurationPage {

// The raw value of the screen grid's row for the register (found by its
// mnemonic); UnknownValue when there is no such row or its text does not
// convert. The masked access password stands for the one read from the
// device; a translated representation counts as the description's own.
qint64 EditedValue(const QString& uniqueIdentifier);

// What an edit is compared with: the value last read from the instrument,
// or the value the program currently holds.
enum class ValueReference { ReadValues, CurrentValues };

// The registers of the list whose edited value is known and differs from
// the reference value.
RegisterIdentificationList ChangedRegisters(const RegisterIdentificationList& registers,
                                            ValueReference reference);

// The changed writable registers of the screen grid. A change of the
// set-point limits (HR_SPLL, HR_SPHL) shows text 1182 once, in a plain
// message box.
RegisterIdentificationList PendingWrites(ValueReference reference);

// Checks the candidate values (one per register) against the registers'
// ranges, each range seeing the candidates of the others; the current
// values are left as they were. The first unknown candidate (text 71) or
// candidate out of range (text 70) is reported and fails the check.
bool ValidateValues(const RegisterIdentificationList& registers, const QList<qint64>& values);

// Validates, confirms and writes the pending changes of the screen (with
// the components of virtual registers), runs the after-write rules and
// shows the screen again. True when the values were written; failures end
// it quietly, and whatever was written stays written.
bool WriteScreen();

// The access-password check with the page's prompt; three read attempts.
bool CheckPagePassword();

// The Write button: the password check, the write of the screen and, when
// a changed decimal point was written, the page built anew.
void WriteAll();

// Takes the edited values of the screen as current values without writing
// (after-write rules included) and shows the screen again. Expression
// failures reach the caller.
void ApplyScreen();

// Settles unwritten changes when the screen is left: AUTOWRITE 0 writes
// them after the password check, 2 asks first, 1 drops them.
void LeaveScreen();

// Settles the configuration file when the page is left: AUTOSAVE 0 saves,
// 1 asks first, other values do nothing.
void SaveOnLeave();

} // namespace ConfigurationPage
