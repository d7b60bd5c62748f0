// Batch configuration: one saved configuration written to a series of
// instruments, each connected in turn at the address of the communication
// settings and moved to a new Modbus address afterwards. The batch page
// shows the writable registers of the file for editing and runs the batch;
// vantrel-cli batch runs the same steps with answers from its command line.
//
// Per instrument: the access password is checked (one read attempt), a few
// registers are written in a fixed preparatory order with 50 ms pauses, the
// whole configuration is range-checked and written in one controller call,
// and the address register receives the new address.
#pragma once

#include "DevicePassword.h"
#include "RegisterIdentifications.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

// One row of a batch grid: the register's Mnemonic and shown text.
struct BatchGridRow {
    QString UniqueIdentifier;
    QString Name;
    QString Value;         // translated; "****" for the access-password register
    bool ReadOnly = false; // not writable, or chosen from a pick list
    QStringList PickList;  // translated representations of a writable enumeration; empty: typed
};

// What the batch works with: the writable registers of the file and the
// shown text of the access-password register's value from the file.
struct BatchState {
    RegisterIdentificationList ShownBatchRegisters;
    QString BatchAccessPassword;
};

// What loading a configuration gives the page.
struct BatchLoad {
    BatchState State;
    // The registers the file's registers depend on, without the listed ones.
    RegisterIdentificationList RelatedRegisters;
    QList<BatchGridRow> ScreenRows;  // one per register of ShownBatchRegisters
    QList<BatchGridRow> RelatedRows; // one per register of RelatedRegisters
};

// The registers written before the configuration, in this order, when they
// are among the shown registers.
inline const QStringList PreparatoryRegisters = {"HR_TYPE", "HR_UNIT",  "HR_OULL",
                                                 "HR_OUHL", "HR_OULL2", "HR_OUHL2"};
inline constexpr int PreparatoryPauseMs = 50;

// Takes the file's values as current values (also for identifiers that name
// no register), and picks the registers writable under those values, in
// file order. The access-password register's shown text becomes
// BatchAccessPassword and the device password. Nothing is read from the
// instrument. Expression failures of the description propagate.
BatchLoad LoadBatchConfiguration(const RegisterIdentificationList& registers, const QList<qint64>& values);

// The grid rows of a list of registers, as the batch page shows them.
QList<BatchGridRow> BatchGridRows(const RegisterIdentificationList& registers);

// The raw values of the shown registers from the texts of their value cells
// (cellTexts[p] for ShownBatchRegisters[p]): "****" stands for
// BatchAccessPassword, a translated text goes back to the description's
// text, and a text that does not convert (or a missing cell) is
// UnknownValue. Exactly one value per shown register, in order.
QList<qint64> BatchEditedValues(const BatchState& state, const QStringList& cellTexts);

struct BatchWriteResult {
    bool written = false;
    bool valueRejected = false; // a value was out of range or not convertible
    int registersWritten = 0;   // the physical registers sent in the successful write
};

// Sets the shown registers to the values, checks each against its range
// (the first failure is shown and logged as text 71 or 70 and fails), then
// writes the shown registers and the components of the virtual ones in one
// WriteRegisters call. The address register is neither checked nor written
// here: RunBatch gives it the new address last. No before-write or
// after-write rule runs. Communication errors are shown and logged.
// Expression failures propagate.
BatchWriteResult WriteBatchDevice(const BatchState& state, const QList<qint64>& values);

// How one instrument of a batch ended.
enum class BatchInstrumentResult {
    Configured,        // configuration and new address written
    AddressNotWritten, // configuration written, the address write failed
    PasswordFailed,    // the access password could not be read, or did not match
    ValueRejected,     // a value out of range or not convertible (texts 70, 71)
    WriteFailed,       // the configuration write failed
};

struct BatchInstrumentReport {
    int address = 0;          // the new address given for the instrument
    int registersWritten = 0; // register writes the instrument confirmed
    BatchInstrumentResult result = BatchInstrumentResult::Configured;
};

// A short English name of a result ("configured", "password-failed", ...).
QString BatchResultName(BatchInstrumentResult result);

struct BatchHooks {
    // The new-address prompt, its field preset with the suggestion (1, then
    // the address given last plus one). The typed text, or nothing when
    // cancelled. Required.
    std::function<std::optional<QString>(const QString& suggestion)> askAddress;
    // The password prompt after a mismatch; none: a mismatch fails.
    PasswordPrompt askPassword;
    // "Next instrument?" after one was configured; none or false ends the
    // batch.
    std::function<bool()> askNextInstrument;
    // The texts of the value cells of the shown registers, taken anew for
    // each instrument (see BatchEditedValues); none: the file's values as
    // shown when loaded are not known, so every value is unknown.
    std::function<QStringList()> cellTexts;
    // The busy cursor on and off; optional.
    std::function<void(bool busy)> setBusyCursor;
    // The pause after each preparatory write; none: the thread sleeps.
    std::function<void(int milliseconds)> pause;
};

// Runs the batch until the user stops it or an instrument fails. An address
// that is not a whole number from 1 to 255 ends the batch silently. Returns
// one report per instrument that was worked on, in order.
QList<BatchInstrumentReport> RunBatch(const BatchState& state, const BatchHooks& hooks);
