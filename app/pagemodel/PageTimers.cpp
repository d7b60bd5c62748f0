/*
 * Decides, for the page's monitoring, refresh and decimal-point timers, whether each may fire and
 * what it then does. Each Due check fails while a PageOperation is running, and the actions open
 * one themselves, so one timer never runs inside another operation of the page. The decimal-point
 * path disarms itself on the change event and rearms after its write, whether or not anything was
 * written.
 */
#include "PageTimers.h"

#include "Catalogue.h"
#include "ConfigurationPage.h"
#include "ScreenDisplay.h"
#include "ScreenWriting.h"
#include "Settings.h"
#include "VirtualRegisters.h"
#include "WriteRules.h"

namespace ConfigurationPage {

namespace {

// Switches messages, log lines and the busy cursor off for one monitoring
// cycle, and on again however the cycle ends.
class QuietCycle {
public:
    QuietCycle() {
        SetShowMessages(false);
        SetShowActivity(false);
    }
    ~QuietCycle() {
        SetShowMessages(true);
        SetShowActivity(true);
    }
    QuietCycle(const QuietCycle&) = delete;
    QuietCycle& operator=(const QuietCycle&) = delete;
};

bool screenHasRegisters() {
    return !CurrentScreenRegisters().isEmpty();
}

} // namespace

int MonitoringInterval(int connectionType, int currentIntervalMs) {
    switch (connectionType) {
    case 0:
        return SerialMonitoringIntervalMs;
    case 1:
        return TcpMonitoringIntervalMs;
    default:
        return currentIntervalMs;
    }
}

RegisterIdentificationList MonitoredRegisters() {
    const InterfaceStructure interface = findInterfaceDescription(CurrentDeviceRef().Identification);
    return DisplayableRegisters(interface.Monitoring.Registers);
}

bool MonitoringDue() {
    return CurrentScreen() && !PageOperationRunning();
}

void MonitoringTick() {
    // With false, this operation shows no busy cursor, yet it still counts as running for the
    // other timers' Due checks.
    PageOperation operation(false);
    QuietCycle quiet;
    const RegisterIdentificationList monitored = MonitoredRegisters();
    ReadUnknownValues(monitored);
    // Components of the monitored virtual registers are read too, so that FillEditor can compose
    // their values. The dynamic ones are marked unknown again afterwards, so the next tick reads
    // them afresh.
    ReadUnknownValues(VirtualComponents(monitored));
    FillEditor(PageGrid::Monitoring, monitored);
    ForgetDynamicComponents(monitored);
}

RefreshRequest ValidationEvent(int row) {
    if (!CurrentScreen() || !screenHasRegisters())
        return RefreshRequest::None;
    const GridRows& rows = GridContent(PageGrid::Screen);
    if (row < 0 || row >= rows.size())
        return RefreshRequest::Stop;
    const GridRow& current = rows[row];
    // Pick-list rows are tested before ReadOnly because FillEditorRows marks them read-only as
    // well. A choice from the list redraws at once, while a plain read-only row stops the timer.
    if (current.IsPickList)
        return RefreshRequest::RunNow;
    if (current.ReadOnly)
        return RefreshRequest::Stop;
    return RefreshRequest::Restart;
}

bool RefreshDue() {
    return CurrentScreen() && screenHasRegisters() && !PageOperationRunning();
}

void RefreshScreen() {
    PageOperation operation;
    const RegisterIdentificationList inputs = VisibilityInputs(ShownRegisters());
    // The edits are compared with the current values, not with the values read from the device, so
    // an edit that was already applied does not trigger another redraw.
    if (!ChangedRegisters(inputs, ValueReference::CurrentValues).isEmpty())
        ApplyScreen();
}

bool DecimalPointChanged(int row) {
    if (!CurrentScreen() || !screenHasRegisters() || !DecimalPointArmed())
        return false;
    const GridRows& rows = GridContent(PageGrid::Screen);
    if (row < 0 || row >= rows.size())
        return false;
    // The row is matched by its shown mnemonic, in any case. Disarming it here means that later
    // change events do nothing until DecimalPointWrite rearms it.
    if (rows[row].Name.toUpper() != QLatin1String("DPPO"))
        return false;
    SetDecimalPointArmed(false);
    return true;
}

bool DecimalPointWriteDue() {
    return !PageOperationRunning();
}

void DecimalPointWrite() {
    bool onScreen = false;
    for (const auto& reg : CurrentScreenRegisters())
        if (reg && reg->UniqueIdentifier == QLatin1String("HR_DPPO"))
            onScreen = true;
    if (onScreen) {
        try {
            PageOperation operation;
            if (CheckPagePassword())
                WriteScreen();
        } catch (...) {
            // The change stays in the grid; the write policies settle it.
        }
    }
    SetDecimalPointArmed(true);
}

} // namespace ConfigurationPage
