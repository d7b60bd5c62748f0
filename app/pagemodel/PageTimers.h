// What the three timers of the configuration page do, and when: the
// monitoring list read and shown periodically, the screen redrawn shortly
// after an edit of a parameter that others depend on, and the screen
// written at once when the decimal point was changed. The page owns the
// timers and asks these functions what to do; a timer never acts while an
// operation of the page is under way.
#pragma once

#include "RegisterIdentifications.h"

namespace ConfigurationPage {

// Interval of the first monitoring tick after the page was loaded.
inline constexpr int FirstMonitoringIntervalMs = 1000;
inline constexpr int SerialMonitoringIntervalMs = 5000;
inline constexpr int TcpMonitoringIntervalMs = 10000;
// The delay of the redraw after a typed edit, and of the decimal-point
// write after a change of its row.
inline constexpr int RefreshDelayMs = 500;
inline constexpr int DecimalPointDelayMs = 50;

// The monitoring interval after a tick: 5 s on a serial connection, 10 s
// on TCP; other connection types keep the interval they have.
int MonitoringInterval(int connectionType, int currentIntervalMs);

// The displayable registers of the current device's monitoring list.
RegisterIdentificationList MonitoredRegisters();

// Whether a monitoring tick may run now: a screen has been shown and no
// operation of the page is under way.
bool MonitoringDue();
// One monitoring cycle without messages, log lines or cursor: reads what
// is unknown among the monitored registers and their components and fills
// the monitoring list. The flags are set again even when it fails.
void MonitoringTick();

// What the validation event of the screen grid (an edited cell was left)
// asks of the refresh timer.
enum class RefreshRequest {
    None,    // no screen, or a screen without registers
    Stop,    // no row, or a read-only row with a simple editor
    RunNow,  // a pick list: redraw at once
    Restart, // free text: redraw 500 ms after the last edit
};
RefreshRequest ValidationEvent(int row);

// Whether the refresh may run now: a screen with registers and no
// operation under way (otherwise it is tried again later).
bool RefreshDue();
// Takes edits of the screen's visibility inputs as current values and
// redraws the screen; nothing when none of them changed.
void RefreshScreen();

// The change event of the screen grid on row k: true (and disarmed) when
// the decimal-point row changed while the immediate write was armed.
bool DecimalPointChanged(int row);
// Whether the decimal-point write may run now (no operation under way).
bool DecimalPointWriteDue();
// The immediate write: when the decimal-point register is on the current
// screen, the password check and the write of the whole screen. Arms the
// next immediate write in every case.
void DecimalPointWrite();

} // namespace ConfigurationPage
