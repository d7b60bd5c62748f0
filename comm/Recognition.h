// Device recognition: finds which description of the catalogue matches the
// instrument at the end of the configured link by reading each candidate's
// identification registers, and keeps the recognition state that the main
// window enables its buttons from.
//
// The walk runs without a window: the recognition page plugs in its status
// line, its "still the current page" test, the serial port refresh of the
// communication dialog and its found-device panel; headless callers keep
// the defaults (no status, always on the page, no refresh, no panel).
#pragma once

#include "DeviceModel.h"
#include "StringsList.h"

#include <QList>
#include <QtGlobal>

#include <functional>

// Recognition state, all false/0 at program start.
// Set when a recognition starts; cleared when it finds a device.
extern bool RecognitionRunning;
// The current device description is the recognised instrument's.
extern bool DeviceRecognised;
// DeviceIdentifier of the recognised description.
extern quint16 RecognisedDeviceIdentifier;

// The status line's progress runs from 0 to this; "at maximum" is this.
inline constexpr int RecognitionProgressMaximum = 100;

// Status texts of the walk.
enum : StringsList::String {
    RecognitionTextLoading = 79,        // while the candidates are listed
    RecognitionTextSearching = 80,      // while a candidate is tried
    RecognitionTextRecognised = 81,     // a match was found
    RecognitionTextNoAnswer = 82,       // a read failed
    RecognitionTextVersionsDiffer = 83, // an identifier matched, no versions did
    RecognitionTextNotFound = 84,       // no identifier matched
};

struct RecognitionHooks {
    // Shows a status text (by identifier) and a progress position; positions
    // may pass the maximum and then show a full bar.
    std::function<void(StringsList::String text, int position)> status;
    // Whether the recognition page is still the current page; the walk stops
    // when it is not, and then leaves the page alone.
    std::function<bool()> stillOnPage;
    // Replaces a stored serial port that is no longer present by the first
    // present one, before each candidate's read.
    std::function<void()> refreshSerialPort;
    // Shows the found-device panel: at the start when a device is already
    // recognised, and when the match was found.
    std::function<void()> showFoundDevice;
};

enum class RecognitionOutcome {
    Recognised,     // text 81
    NoAnswer,       // text 82: a read failed, the walk stopped there
    VersionsDiffer, // text 83
    NotFound,       // text 84, also for an empty catalogue
    PageLeft,       // the page was left during the walk; no status
};

struct RecognitionResult {
    RecognitionOutcome outcome = RecognitionOutcome::NotFound;
    // The matching description (one of the candidates), when recognised.
    const Device* match = nullptr;
    // The status text shown at the end; 0 when the page was left.
    StringsList::String statusText = RecognitionTextNotFound;
    // The failing ReadRegisters result, for NoAnswer.
    int readResult = 0;
};

// Tries the candidates in the order of CandidateOrder: each becomes the
// current device, its three identification registers are read and compared
// (IdentificationMatches). The first match becomes the current device, the
// state says recognised and the value tables are emptied. A failed read ends
// the walk at once (the candidate stays current); no match leaves an empty
// current device. Exceptions of the settings store (a default password that
// is not a decimal integer) reach the caller.
RecognitionResult RecogniseDevice(const QList<Device*>& candidates, const RecognitionHooks& hooks = {});
// The same over the catalogue (listDevices).
RecognitionResult RecogniseDevice(const RecognitionHooks& hooks = {});

// The candidates ordered by the UniqueIdentifier of their DeviceIdentifier
// register (ordinal comparison of UTF-16 code units); equal names keep the
// order of the list.
QList<Device*> CandidateOrder(const QList<Device*>& candidates);

// v rounded down to a multiple of 10, the remainder taken with truncating
// division (so -5 gives 0).
qint64 RoundDownToTen(qint64 value);

// Whether the values read from a description's identification registers
// identify it: the identifier register equals DeviceIdentifier.
bool IdentifierMatches(const Device& device, qint64 identifierRead);
// The versions are paired crosswise: the hardware-version register is held
// against the description's FirmwareVersion and the firmware-version
// register against its HardwareVersion, both rounded down to tens.
bool VersionsMatch(const Device& device, qint64 hardwareVersionRead, qint64 firmwareVersionRead);
