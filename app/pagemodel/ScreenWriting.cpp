/*
 * Turns the screen grid's edited texts into register values and puts them into effect. WriteScreen
 * sends them to the device, while ApplyScreen only takes them as current values. Both go through
 * collectChanges, which takes the shown writable registers whose edited value differs from the
 * reference, adds the components split off the virtual ones, and range-checks every value. A write
 * runs the before-write rules, the write, the after-write rules and a redraw, in that order.
 * Leaving a screen or the page follows the AutoWrite and AutoSave settings and the page's question
 * hooks.
 */
#include "ScreenWriting.h"

#include "CommunicationController.h"
#include "ConfigurationPage.h"
#include "ConversionError.h"
#include "DevicePassword.h"
#include "RegisterValues.h"
#include "Registers.h"
#include "ScreenDisplay.h"
#include "Settings.h"
#include "Statements.h"
#include "Translation.h"
#include "UiHooks.h"
#include "ValueFormatting.h"
#include "VirtualRegisters.h"
#include "WriteRules.h"

#include <algorithm>
#include <functional>

namespace ConfigurationPage {

namespace {

const QString DecimalPointRegister = QStringLiteral("HR_DPPO");
const QString MaskedPassword = QStringLiteral("****");

bool namesRegister(const RegisterIdentificationList& registers, const QString& uniqueIdentifier) {
    for (const auto& reg : registers)
        if (reg && reg->UniqueIdentifier == uniqueIdentifier)
            return true;
    return false;
}

QList<qint64> editedValues(const RegisterIdentificationList& registers) {
    QList<qint64> values;
    values.reserve(registers.size());
    for (const auto& reg : registers)
        values.append(EditedValue(reg->UniqueIdentifier));
    return values;
}

// The registers and values that a write or an apply of the screen puts
// into effect: the pending changes and the components of the virtual
// registers among them, each checked against its range.
struct ScreenChanges {
    RegisterIdentificationList registers;
    QList<qint64> values;
};

bool collectChanges(ValueReference reference, ScreenChanges& changes) {
    const RegisterIdentificationList changed = PendingWrites(reference);
    const QList<qint64> values = editedValues(changed);
    if (!ValidateValues(changed, values))
        return false;
    const RegisterIdentificationList components = VirtualComponents(changed);
    // SplitVirtualValue turns the edited virtual values into their components' values. Those are
    // validated separately, and only after the virtual values themselves have passed.
    const QList<qint64> componentValues = SplitVirtualValue(changed, values);
    if (!ValidateValues(components, componentValues))
        return false;
    // Virtual registers come first and their components after, with the values in the same order,
    // so registers[i] pairs with values[i].
    changes.registers = changed + components;
    changes.values = values + componentValues;
    return true;
}

bool runAfterWriteRules(const RegisterIdentificationList& registers) {
    for (const auto& reg : registers)
        if (!RunAfterWriteRule(FindRegister(reg->UniqueIdentifier)->SpecialDependency.AfterWriteRules))
            return false;
    return true;
}

QString parameterName(const QString& uniqueIdentifier) {
    const RegisterInformation* information = FindRegister(uniqueIdentifier)->information();
    const QString mnemonic = information ? information->Mnemonic : QString();
    // For example, mnemonic DPPO and identifier HR_DPPO give "DPPO (HR_DPPO)"; a register without
    // information gives " (HR_DPPO)".
    return mnemonic + QStringLiteral(" (") + uniqueIdentifier + u')';
}

bool ask(const std::function<bool()>& question) {
    return question && question();
}

} // namespace

qint64 EditedValue(const QString& uniqueIdentifier) {
    const RegisterInformation* information = FindRegister(uniqueIdentifier)->information();
    const QString mnemonic = information ? information->Mnemonic : QString();
    const GridRows& rows = GridContent(PageGrid::Screen);
    // The row is found by its shown name: the first row equal to the register's mnemonic. When no
    // row matches, the value counts as unknown.
    const auto row =
        std::find_if(rows.cbegin(), rows.cend(), [&](const GridRow& r) { return r.Name == mnemonic; });
    if (row == rows.cend())
        return UnknownValue;
    QString text = row->Value;
    // The mask stands for the password that was read when the row was filled, so an untouched
    // password row converts to that password and not to the mask's text.
    if (text == MaskedPassword && uniqueIdentifier == AccessPasswordRegister())
        text = ReadAccessPassword();
    // Shown texts are translated, so they are turned back into base text before conversion. Text
    // that fails to convert counts as unknown, and ChangedRegisters then never reports that
    // register as changed.
    text = TranslateKnownTextToBase(text);
    try {
        return TextToRegisterValue(uniqueIdentifier, text);
    } catch (const ConversionError&) {
        return UnknownValue;
    }
}

RegisterIdentificationList ChangedRegisters(const RegisterIdentificationList& registers,
                                            ValueReference reference) {
    RegisterIdentificationList changed;
    for (const auto& reg : registers) {
        if (!reg)
            continue;
        const QString& id = reg->UniqueIdentifier;
        const qint64 edited = EditedValue(id);
        if (edited == UnknownValue)
            continue;
        const qint64 known =
            reference == ValueReference::ReadValues ? GetReadValue(id) : GetRegisterValue(id);
        // ReadValues compares with what was last read from the device, and CurrentValues with the
        // model's current value. Both sides go through decimal text, which amounts to comparing
        // the integers.
        if (QString::number(edited) != QString::number(known))
            changed.append(reg);
    }
    return changed;
}

RegisterIdentificationList PendingWrites(ValueReference reference) {
    RegisterIdentificationList writable;
    for (const auto& reg : ShownRegisters())
        if (reg && IsWritable(reg->UniqueIdentifier))
            writable.append(reg);
    const RegisterIdentificationList changed = ChangedRegisters(writable, reference);
    // When either of these two registers is among the changes, one extra message is shown before
    // the list is returned.
    if (namesRegister(changed, QStringLiteral("HR_SPLL")) ||
        namesRegister(changed, QStringLiteral("HR_SPHL")))
        ShowMessage(GetText(1182));
    return changed;
}

bool ValidateValues(const RegisterIdentificationList& registers, const QList<qint64>& values) {
    const qsizetype count = std::min(registers.size(), values.size());
    QList<qint64> remembered;
    remembered.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        remembered.append(GetRegisterValue(registers[i]->UniqueIdentifier));
    const auto restore = [&] {
        // Backwards, so that a register listed twice gets its first value back.
        for (qsizetype i = count - 1; i >= 0; --i)
            SetRegisterValue(registers[i]->UniqueIdentifier, remembered[i]);
    };

    // Every candidate value is set before any is checked, so a range check that reads other
    // registers sees the whole new set. The previous values come back whether the check passes,
    // fails or throws. Lists of unequal length are checked over their common prefix only.
    for (qsizetype i = 0; i < count; ++i)
        SetRegisterValue(registers[i]->UniqueIdentifier, values[i]);
    qsizetype failed = -1;
    try {
        // The first register whose value is unknown or out of range is the one reported.
        for (qsizetype i = 0; i < count && failed < 0; ++i)
            if (values[i] == UnknownValue || !IsInRange(registers[i]->UniqueIdentifier, values[i]))
                failed = i;
    } catch (...) {
        restore();
        throw;
    }
    restore();
    if (failed < 0)
        return true;

    const QString parameter = parameterName(registers[failed]->UniqueIdentifier);
    QString message;
    // An unknown value gets the message naming only the parameter. An out-of-range one also names
    // the value: an edit of 1500 puts 1500 in place of [VALUE].
    if (values[failed] == UnknownValue) {
        message = GetText(71).replace(QStringLiteral("[PARAM]"), parameter);
    } else {
        message = GetText(70)
                      .replace(QStringLiteral("[PARAM]"), parameter)
                      .replace(QStringLiteral("[VALUE]"), QString::number(values[failed]));
    }
    ReportMessage(message);
    return false;
}

bool WriteScreen() {
    bool written = false;
    try {
        ScreenChanges changes;
        if (!collectChanges(ValueReference::ReadValues, changes))
            return false;
        // Every before-write rule must pass before anything is sent; one refusal ends the write
        // with nothing written.
        for (const auto& reg : changes.registers)
            if (!RunBeforeWriteRule(FindRegister(reg->UniqueIdentifier)->SpecialDependency.BeforeWriteRules))
                return false;
        // A reported error ends the write with false, and the after-write rules and the redraw are
        // skipped.
        if (ReportCommunicationResult(WriteRegisters(changes.registers, changes.values)))
            return false;
        written = true;
        // From here on, the result is true even when an after-write rule fails; that failure also
        // skips the redraw.
        if (!runAfterWriteRules(changes.registers))
            return written;
        ShowScreen(CurrentScreen());
    } catch (...) {
        // A failed step ends the write quietly; what was sent stays sent.
    }
    return written;
}

bool CheckPagePassword() {
    return CheckDevicePassword(PasswordReadAttempts, Hooks().AskPassword);
}

void WriteAll() {
    if (!CurrentScreen())
        return;
    try {
        if (!CheckPagePassword())
            return;
        bool rebuild = false;
        {
            PageOperation operation;
            // This is decided before WriteScreen, whose redraw refills the grid that
            // ChangedRegisters reads.
            const bool decimalPointChanged = namesRegister(
                ChangedRegisters(CurrentScreenRegisters(), ValueReference::ReadValues), DecimalPointRegister);
            // Every shown value may depend on the decimal point, but only a
            // decimal point that reached the instrument is worth a page
            // read afresh: after a failed write the grid keeps the edits.
            rebuild = WriteScreen() && decimalPointChanged;
        }
        // A copy: the page built anew plugs in hooks of its own meanwhile.
        const std::function<void()> refreshPage = Hooks().RefreshPage;
        // The operation's scope has already closed, so the rebuilt page does not find this
        // operation still running.
        if (rebuild && refreshPage)
            refreshPage();
    } catch (...) {
        // The Write button reports through the messages of its steps only.
    }
}

void ApplyScreen() {
    if (!CurrentScreen())
        return;
    ScreenChanges changes;
    // The values are compared with the current values. Apply never touches the device, but it
    // reports range failures the way a write does.
    if (!collectChanges(ValueReference::CurrentValues, changes))
        return;
    for (qsizetype i = 0; i < changes.registers.size(); ++i)
        SetRegisterValue(changes.registers[i]->UniqueIdentifier, changes.values[i]);
    // The result of the rules is ignored; the screen is redrawn from the new current values either
    // way.
    runAfterWriteRules(changes.registers);
    ShowScreen(CurrentScreen());
}

void LeaveScreen() {
    const int policy = GetAutoWrite();
    // AutoWrite 1 never writes on leaving. 0 writes after the password check without asking, 2
    // asks first, and any other value does nothing.
    if (CurrentScreenRegisters().isEmpty() || policy == 1)
        return;
    if (PendingWrites(ValueReference::ReadValues).isEmpty())
        return;
    if (policy == 0) {
        if (CheckPagePassword())
            WriteScreen();
    } else if (policy == 2) {
        if (ask(Hooks().AskWritePending) && CheckPagePassword())
            WriteScreen();
    }
}

void SaveOnLeave() {
    if (CurrentScreenRegisters().isEmpty())
        return;
    RegisterIdentificationList everyRegister;
    // The saved list names every register of the device, not only those of the screen; a null
    // register adds an empty identifier.
    for (const auto& reg : CurrentDeviceRef().Registers.Registers)
        everyRegister.append(std::make_shared<RegisterIdentification>(
            RegisterIdentification{reg ? uniqueIdentifierOf(*reg) : QString()}));
    const int policy = GetAutoSave();
    // AutoSave 0 saves without asking, 1 asks through AskSave, and any other value never saves.
    const bool save = policy == 0 || (policy == 1 && ask(Hooks().AskSave));
    if (save && Hooks().SaveConfiguration)
        Hooks().SaveConfiguration(everyRegister);
}

} // namespace ConfigurationPage
