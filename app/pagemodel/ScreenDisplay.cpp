/*
 * Turns a screen's register lists into grid rows and hands them to the page with a GridFilled
 * notification. It reads the values that are still unknown, composes the virtual values, and
 * converts and translates the values to text. ShowScreen is the main path: it reads what the
 * screen references and its visibility inputs, picks the displayable registers, records them as
 * ShownRegisters and fills the screen and related grids. Messages always go to the log, and to a
 * message box only while ShowMessages is set.
 */
#include "ScreenDisplay.h"

#include "CommunicationController.h"
#include "ConfigurationPage.h"
#include "Log.h"
#include "RegisterValues.h"
#include "Registers.h"
#include "Settings.h"
#include "Statements.h"
#include "Translation.h"
#include "UiHooks.h"
#include "ValueFormatting.h"
#include "VirtualRegisters.h"
#include "WriteRules.h"

namespace ConfigurationPage {

namespace {

QString mnemonicOf(const QString& uniqueIdentifier) {
    const Ptr<Register> reg = FindRegister(uniqueIdentifier);
    const RegisterInformation* information = reg->information();
    return information ? information->Mnemonic : QString();
}

QString expandedNameOf(const QString& uniqueIdentifier) {
    const Ptr<Register> reg = FindRegister(uniqueIdentifier);
    const RegisterInformation* information = reg->information();
    return information ? information->ExpandedName : QString();
}

// The access password is shown masked; the value behind the mask is the
// one the device reports for its password (function 70).
QString readDeviceAccessPassword() {
    qint16 accessCode = 0;
    ReadAccessCode(accessCode);
    return QString::number(accessCode);
}

} // namespace

bool ReportCommunicationResult(int kind) {
    const StringsList::String text = CommunicationResultText(kind);
    // NoText marks a result with nothing to report: nothing is logged or shown, and false is
    // returned.
    if (text == StringsList::NoText)
        return false;
    ReportMessage(GetText(text));
    return true;
}

void ReportMessage(const QString& text) {
    LogLine(text);
    if (GetShowMessages())
        ShowMessage(text);
}

void ReadUnknownValues(const RegisterIdentificationList& registers) {
    RegisterIdentificationList unknown;
    for (const auto& reg : registers)
        if (reg && GetRegisterValue(reg->UniqueIdentifier) == UnknownValue)
            unknown.append(reg);
    if (unknown.isEmpty())
        return;
    // Null entries are skipped, and all the unknown registers go to the device in one
    // ReadRegisters call.
    ReportCommunicationResult(ReadRegisters(unknown));
}

GridRows FillEditorRows(const RegisterIdentificationList& registers, RowNames names) {
    const QString accessPassword = AccessPasswordRegister();
    GridRows rows;
    rows.reserve(registers.size());
    for (const auto& reg : registers) {
        const QString id = reg ? reg->UniqueIdentifier : QString();
        // The value is composed before it is turned into text, so a virtual register shows the
        // value built from its current components.
        ComposeVirtualValue(id);
        GridRow row;
        row.UniqueIdentifier = id;
        row.Value = TranslateKnownText(RegisterValueToText(id));
        row.Name = mnemonicOf(id);
        if (names == RowNames::NameAndMnemonic)
            row.Name = TranslateKnownText(expandedNameOf(id)) + QStringLiteral(" (") + row.Name + u')';
        // The device password is read again each time this row is filled, and the grid shows only
        // the mask. An empty AccessPasswordRegister matches no row.
        if (!accessPassword.isEmpty() && id == accessPassword) {
            SetReadAccessPassword(readDeviceAccessPassword());
            row.Value = QStringLiteral("****");
        }
        rows.append(row);
    }
    // This second pass runs after every row's text is built. Marking the dynamic registers unknown
    // only here keeps a later row of the first pass from being composed from a value that was
    // already forgotten.
    for (GridRow& row : rows) {
        const QStringList representations = EnumerationRepresentations(row.UniqueIdentifier);
        const bool notWritable = !IsWritable(row.UniqueIdentifier);
        // A register that is not writable is read-only with no pick list. A writable one with
        // representations is read-only but chosen from the pick list. A writable one without
        // representations is typed freely.
        row.ReadOnly = notWritable || !representations.isEmpty();
        row.IsPickList = !notWritable && !representations.isEmpty();
        if (row.IsPickList)
            for (const QString& representation : representations)
                row.PickList.append(TranslateKnownText(representation));
        if (IsDynamic(row.UniqueIdentifier))
            SetRegisterValue(row.UniqueIdentifier, UnknownValue);
    }
    return rows;
}

void ForgetDynamicComponents(const RegisterIdentificationList& registers) {
    for (const auto& component : VirtualComponents(registers))
        if (component && IsDynamic(component->UniqueIdentifier))
            SetRegisterValue(component->UniqueIdentifier, UnknownValue);
}

void FillEditor(PageGrid grid, const RegisterIdentificationList& registers) {
    // The grid is cleared first, so a throw while building leaves it empty; GridFilled fires on
    // both outcomes.
    SetGridContent(grid, {});
    try {
        SetGridContent(grid,
                       FillEditorRows(registers, grid == PageGrid::Monitoring ? RowNames::NameAndMnemonic
                                                                              : RowNames::Mnemonic));
    } catch (...) {
        // The grid stays empty; the window must not keep showing old rows.
        if (Hooks().GridFilled)
            Hooks().GridFilled(grid);
        throw;
    }
    if (Hooks().GridFilled)
        Hooks().GridFilled(grid);
}

void ClearGrid(PageGrid grid) {
    SetGridContent(grid, {});
    if (Hooks().GridFilled)
        Hooks().GridFilled(grid);
}

RegisterIdentificationList RelatedRegisters(const InterfaceScreen& screen) {
    return ReferencedRegisters(screen.Registers, true);
}

RegisterIdentificationList DisplayableRegisters(const RegisterIdentificationList& registers) {
    RegisterIdentificationList displayable;
    for (const auto& reg : registers)
        if (reg && IsDisplayable(reg->UniqueIdentifier))
            displayable.append(reg);
    return displayable;
}

void ShowScreen(const Ptr<InterfaceScreen>& screen) {
    if (!screen)
        return;
    // A copy: a write started while this one lets messages run may change
    // what the screen object's list is compared with, never the list itself.
    const RegisterIdentificationList registers = screen->Registers;
    // The registers that the screen's registers reference are read first. The visibility inputs
    // are read before DisplayableRegisters picks the shown list, so that choice works from known
    // values.
    ReadUnknownValues(ReferencedRegisters(registers, false));
    const RegisterIdentificationList related = ReferencedRegisters(registers, true);
    ReadUnknownValues(VisibilityInputs(registers));
    const RegisterIdentificationList shown = DisplayableRegisters(registers);
    // The list is recorded before the grid is filled, so SelectedRegister and PendingWrites index
    // the same list that the grid rows follow.
    SetShownRegisters(shown);
    ReadUnknownValues(shown);
    FillEditor(PageGrid::Screen, shown);
    FillEditor(PageGrid::Related, related);
    // Components are forgotten only after both grids are filled, so the related rows and the shown
    // rows still use the values just read.
    ForgetDynamicComponents(shown);
    // The description box follows the first shown row; an empty screen leaves the box as it was.
    if (!shown.isEmpty() && Hooks().ShowRegisterDetails)
        Hooks().ShowRegisterDetails(shown.constFirst()->UniqueIdentifier);
}

QString SelectedRegister(PageGrid grid, int row) {
    if (row < 0)
        return {};
    switch (grid) {
    case PageGrid::Screen: {
        const RegisterIdentificationList& shown = ShownRegisters();
        return row < shown.size() && shown[row] ? shown[row]->UniqueIdentifier : QString();
    }
    case PageGrid::Related: {
        const Ptr<InterfaceScreen> screen = CurrentScreen();
        if (!screen)
            return {};
        // The list is recomputed from the current screen each time, in the same order that
        // FillEditor used for the related grid.
        const RegisterIdentificationList related = RelatedRegisters(*screen);
        return row < related.size() && related[row] ? related[row]->UniqueIdentifier : QString();
    }
    // Rows of the monitoring list never select a register, so selecting one shows no details.
    case PageGrid::Monitoring:
        break;
    }
    return {};
}

} // namespace ConfigurationPage
