/*
 * Implements batch configuration over the shared register values, the current device description
 * and the device password. LoadBatchConfiguration stores the file's values as current values,
 * keeps the writable registers and builds the grid rows. RunBatch then repeats one round per
 * instrument. Each round asks for an address and checks the password. It turns the cell texts into
 * raw values with BatchEditedValues, writes the preparatory registers, and calls WriteBatchDevice
 * for the rest. Finally it writes the new address. Load must come first, because the BatchState
 * and the current values it leaves are what every later step reads.
 */
#include "BatchConfiguration.h"

#include "CommunicationController.h"
#include "NumberText.h"
#include "RegisterValues.h"
#include "Registers.h"
#include "Settings.h"
#include "Statements.h"
#include "Translation.h"
#include "UiHooks.h"
#include "ValueFormatting.h"
#include "VirtualRegisters.h"
#include "WorkflowMessages.h"
#include "WriteRules.h"

#include <QThread>

#include <exception>

namespace {

enum : StringsList::String { TextOutOfRange = 70, TextInvalidValue = 71, TextBatchStopped = 1217 };

// The identifier comes from the current device and may be empty when the device has no access
// password.
const QString& accessPasswordRegister() {
    return CurrentDeviceRef().Registers.ProtectionRegisters.Autentication;
}

// The empty check keeps registers with an empty identifier from matching an empty password
// identifier.
bool isAccessPasswordRegister(const QString& uniqueIdentifier) {
    return !uniqueIdentifier.isEmpty() && uniqueIdentifier == accessPasswordRegister();
}

// Only physical registers count. A virtual register, or an identifier whose lookup yields a null
// pointer, fails the dynamic_cast.
bool isPhysical(const QString& uniqueIdentifier) {
    return dynamic_cast<const PhysicalRegister*>(FindRegister(uniqueIdentifier).get()) != nullptr;
}

// Null entries are skipped, so the count can be smaller than the list. RunBatch reports this count
// as registers written.
int physicalCount(const RegisterIdentificationList& registers) {
    int count = 0;
    for (const auto& reg : registers)
        count += reg && isPhysical(reg->UniqueIdentifier) ? 1 : 0;
    return count;
}

// Gives "Mnemonic (identifier)". A register without information gives " (HR_TYPE)", with nothing
// before the parenthesis.
QString parameterName(const QString& uniqueIdentifier) {
    const RegisterInformation* information = FindRegister(uniqueIdentifier)->information();
    return (information ? information->Mnemonic : QString()) + QStringLiteral(" (") + uniqueIdentifier +
           QLatin1Char(')');
}

// The shown text of the register's current value, translated.
QString shownText(const QString& uniqueIdentifier) {
    ComposeVirtualValue(uniqueIdentifier);
    return TranslateKnownText(RegisterValueToText(uniqueIdentifier));
}

// Without a pause hook the calling thread blocks for the whole time.
void pauseFor(const BatchHooks& hooks, int milliseconds) {
    if (hooks.pause)
        hooks.pause(milliseconds);
    else
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void setBusy(const BatchHooks& hooks, bool busy) {
    if (hooks.setBusyCursor)
        hooks.setBusyCursor(busy);
}

// One register written alone; true when the instrument confirmed it.
bool writeOne(const QString& uniqueIdentifier, qint64 value) {
    // ReportCommunicationKind is true for a failed result, which it also reports, so the negation
    // means the write was confirmed.
    const int result = WriteRegisters(IdentificationsOf({uniqueIdentifier}), {value});
    return !ReportCommunicationKind(result, true);
}

// The access-password check with one read attempt and the prompt after a
// mismatch; the typed text becomes the device password for the next round.
bool passwordAccepted(const BatchHooks& hooks) {
    // Every mismatch prompts, stores the typed text as the device password and compares again,
    // until there is a match or a cancel. A failed read ends at once without a prompt, and so does
    // a mismatch when no prompt hook is set.
    for (;;) {
        const PasswordCheckResult check = CompareDevicePassword(1);
        switch (check.comparison) {
        case PasswordComparison::NoPassword:
        case PasswordComparison::Matches:
            return true;
        case PasswordComparison::ReadFailed:
            LogAndShow(PasswordReadErrorMessage);
            return false;
        case PasswordComparison::Differs:
            break;
        }
        const std::optional<QString> typed = hooks.askPassword ? hooks.askPassword() : std::nullopt;
        if (!typed)
            return false;
        SetDevicePassword(*typed);
    }
}

// The values written for a preparatory register, given the file's value.
QList<qint64> preparatoryValues(const QString& uniqueIdentifier, qint64 fileValue) {
    // HR_TYPE gets two writes: first the other of 0 and 1, then the file value. A file value of 1
    // writes 0 then 1, and a value of 3 writes 1 then 3. HR_UNIT gets the file value. HR_OULL and
    // HR_OULL2 get 0, and every other register gets 1000.
    if (uniqueIdentifier == QLatin1String("HR_TYPE"))
        return {fileValue == 1 ? 0 : 1, fileValue};
    if (uniqueIdentifier == QLatin1String("HR_UNIT"))
        return {fileValue};
    if (uniqueIdentifier == QLatin1String("HR_OULL") || uniqueIdentifier == QLatin1String("HR_OULL2"))
        return {0};
    return {1000};
}

// The fixed-value registers are written even when their file value did not convert.
bool dependsOnFileValue(const QString& uniqueIdentifier) {
    return uniqueIdentifier == QLatin1String("HR_TYPE") || uniqueIdentifier == QLatin1String("HR_UNIT");
}

// The preparatory writes, one register per call, each followed by the
// pause. A failed write is reported and the batch goes on; a step that
// raises is skipped. Returns the writes the instrument confirmed.
int writePreparatoryRegisters(const BatchState& state, const QList<qint64>& values, const BatchHooks& hooks) {
    // values holds one entry per shown register, so a register's position among the shown
    // identifiers is also its index into values.
    const QStringList shown = IdentifiersOf(state.ShownBatchRegisters);
    int confirmed = 0;
    for (const QString& uniqueIdentifier : PreparatoryRegisters) {
        const qsizetype position = shown.indexOf(uniqueIdentifier);
        if (position < 0)
            continue;
        try {
            // A position past the end of values reads as UnknownValue.
            const qint64 fileValue = values.value(position, UnknownValue);
            // A value that did not convert has no raw value to send; the
            // range check of the whole configuration reports it next.
            if (dependsOnFileValue(uniqueIdentifier) && fileValue == UnknownValue)
                continue;
            // A pause follows every write, failed or not; HR_TYPE therefore costs two writes and
            // two pauses.
            for (const qint64 value : preparatoryValues(uniqueIdentifier, fileValue)) {
                if (writeOne(uniqueIdentifier, value))
                    ++confirmed;
                pauseFor(hooks, PreparatoryPauseMs);
            }
        } catch (const std::exception&) {
            // This step only is skipped.
        }
    }
    return confirmed;
}

} // namespace

// A null entry still gets a row, with an empty identifier.
QList<BatchGridRow> BatchGridRows(const RegisterIdentificationList& registers) {
    QList<BatchGridRow> rows;
    for (const auto& reg : registers) {
        const QString uniqueIdentifier = reg ? reg->UniqueIdentifier : QString();
        const RegisterInformation* information = FindRegister(uniqueIdentifier)->information();
        BatchGridRow row;
        row.UniqueIdentifier = uniqueIdentifier;
        row.Name = information ? information->Mnemonic : QString();
        row.Value =
            isAccessPasswordRegister(uniqueIdentifier) ? HiddenPasswordText : shownText(uniqueIdentifier);
        const QStringList representations = EnumerationRepresentations(uniqueIdentifier);
        const bool writable = IsWritable(uniqueIdentifier);
        // An enumeration is picked from its list, so its cell is read-only even when the register
        // is writable. A read-only enumeration also gets no pick list.
        row.ReadOnly = !writable || !representations.isEmpty();
        if (writable)
            for (const QString& representation : representations)
                row.PickList.append(TranslateKnownText(representation));
        rows.append(row);
    }
    return rows;
}

BatchLoad LoadBatchConfiguration(const RegisterIdentificationList& registers, const QList<qint64>& values) {
    // A register without a value at its index gets -1, not UnknownValue.
    for (qsizetype i = 0; i < registers.size(); ++i)
        if (registers[i])
            SetRegisterValue(registers[i]->UniqueIdentifier, values.value(i, -1));

    BatchLoad load;
    // Related registers are taken from every register of the file, before the writable ones are
    // picked.
    load.RelatedRegisters = ReferencedRegisters(registers, true);
    // Writability is judged after all the file's values are stored, because a register's
    // writability can depend on other values.
    for (const auto& reg : registers)
        if (reg && IsWritable(reg->UniqueIdentifier))
            load.State.ShownBatchRegisters.append(reg);

    for (const auto& reg : load.State.ShownBatchRegisters) {
        // Only a register equal to the device's password identifier matches; if it were listed
        // twice, the last one would win.
        if (isAccessPasswordRegister(reg->UniqueIdentifier)) {
            load.State.BatchAccessPassword = shownText(reg->UniqueIdentifier);
            SetDevicePassword(load.State.BatchAccessPassword);
        }
    }
    load.ScreenRows = BatchGridRows(load.State.ShownBatchRegisters);
    load.RelatedRows = BatchGridRows(load.RelatedRegisters);
    return load;
}

QList<qint64> BatchEditedValues(const BatchState& state, const QStringList& cellTexts) {
    QList<qint64> values;
    values.reserve(state.ShownBatchRegisters.size());
    for (qsizetype p = 0; p < state.ShownBatchRegisters.size(); ++p) {
        const QString uniqueIdentifier = state.ShownBatchRegisters[p]->UniqueIdentifier;
        // Missing cells still give an entry, so the result always has exactly one value per shown
        // register.
        if (p >= cellTexts.size()) {
            values.append(UnknownValue);
            continue;
        }
        QString text = cellTexts[p];
        // An untouched "****" cell stands for the password text read from the file, so the masked
        // text is never converted as a value.
        if (isAccessPasswordRegister(uniqueIdentifier) && text == HiddenPasswordText)
            text = state.BatchAccessPassword;
        try {
            values.append(TextToRegisterValue(uniqueIdentifier, TranslateKnownTextToBase(text)));
        } catch (const std::exception&) {
            values.append(UnknownValue);
        }
    }
    return values;
}

BatchWriteResult WriteBatchDevice(const BatchState& state, const QList<qint64>& values) {
    const RegisterIdentificationList& shown = state.ShownBatchRegisters;
    // The address register's value is stored too, even though it is left out of the write below.
    for (qsizetype i = 0; i < shown.size(); ++i)
        SetRegisterValue(shown[i]->UniqueIdentifier, values.value(i, UnknownValue));

    // The address register is left to the end of the instrument's turn: the
    // file's address written among the others would move the instrument
    // away before the rest of the configuration has reached it.
    const QString& addressRegister = CurrentDeviceRef().Registers.CommunicationRegisters.Address;
    RegisterIdentificationList configuration;
    QList<qint64> configurationValues;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // With an empty address identifier nothing is left out.
        if (!addressRegister.isEmpty() && shown[i]->UniqueIdentifier == addressRegister)
            continue;
        configuration.append(shown[i]);
        configurationValues.append(values.value(i, UnknownValue));
    }

    // The checks run in order, and the first failure returns a rejected result before anything is
    // written. An unconvertible value is reported as such rather than as out of range.
    for (qsizetype i = 0; i < configuration.size(); ++i) {
        const QString& uniqueIdentifier = configuration[i]->UniqueIdentifier;
        const qint64 value = configurationValues[i];
        if (value == UnknownValue) {
            LogAndShow(GetText(TextInvalidValue)
                           .replace(QStringLiteral("[PARAM]"), parameterName(uniqueIdentifier)));
            return {false, true, 0};
        }
        if (!IsInRange(uniqueIdentifier, value)) {
            LogAndShow(GetText(TextOutOfRange)
                           .replace(QStringLiteral("[PARAM]"), parameterName(uniqueIdentifier))
                           .replace(QStringLiteral("[VALUE]"), QString::number(value)));
            return {false, true, 0};
        }
    }

    // The components of the virtual registers, with the values split from theirs, go after the
    // configuration in the same single write.
    const RegisterIdentificationList components = VirtualComponents(configuration);
    const QList<qint64> componentValues = SplitVirtualValue(configuration, configurationValues);
    const RegisterIdentificationList writeList = configuration + components;
    const int result = WriteRegisters(writeList, configurationValues + componentValues);
    // A default result has both written and valueRejected false, which RunBatch reports as
    // WriteFailed.
    if (ReportCommunicationKind(result, true))
        return {};
    return {true, false, physicalCount(writeList)};
}

QString BatchResultName(BatchInstrumentResult result) {
    switch (result) {
    case BatchInstrumentResult::Configured:
        return QStringLiteral("configured");
    case BatchInstrumentResult::AddressNotWritten:
        return QStringLiteral("address-not-written");
    case BatchInstrumentResult::PasswordFailed:
        return QStringLiteral("password-failed");
    case BatchInstrumentResult::ValueRejected:
        return QStringLiteral("value-rejected");
    case BatchInstrumentResult::WriteFailed:
        return QStringLiteral("write-failed");
    }
    // Reached only for a value outside the enumerators; gives an empty name.
    return {};
}

QList<BatchInstrumentReport> RunBatch(const BatchState& state, const BatchHooks& hooks) {
    QList<BatchInstrumentReport> reports;
    // Starting at 0 makes the first suggestion "1"; after address 7 the next suggestion is "8".
    int lastAddress = 0;
    for (;;) {
        const std::optional<QString> typed =
            hooks.askAddress ? hooks.askAddress(QString::number(lastAddress + 1)) : std::nullopt;
        if (!typed)
            break;
        const std::optional<qint64> address = TryTextToInteger(typed->trimmed());
        // A cancel, text that is not a number, or an address outside 1 to 255 ends the loop
        // without a report for that round.
        if (!address || *address < 1 || *address > 255)
            break;
        lastAddress = static_cast<int>(*address);

        BatchInstrumentReport report;
        report.address = lastAddress;
        if (!passwordAccepted(hooks)) {
            report.result = BatchInstrumentResult::PasswordFailed;
            reports.append(report);
            break;
        }

        setBusy(hooks, true);
        // The cells are read and converted once for the preparatory writes and again for the main
        // write, so the main write converts against the values the preparatory writes left.
        const auto texts = [&] { return hooks.cellTexts ? hooks.cellTexts() : QStringList(); };
        report.registersWritten = writePreparatoryRegisters(state, BatchEditedValues(state, texts()), hooks);

        BatchWriteResult written;
        // An exception leaves written at its default, with both flags false, so it counts as
        // WriteFailed.
        try {
            written = WriteBatchDevice(state, BatchEditedValues(state, texts()));
        } catch (const std::exception& error) {
            // A range expression or a value split of the description failed.
            LogAndShow(QString::fromUtf8(error.what()));
        }
        if (!written.written) {
            LogAndShow(GetText(TextBatchStopped));
            setBusy(hooks, false);
            report.result = written.valueRejected ? BatchInstrumentResult::ValueRejected
                                                  : BatchInstrumentResult::WriteFailed;
            reports.append(report);
            break;
        }
        // The preparatory writes confirmed earlier are added to the physical registers of the main
        // write.
        report.registersWritten += written.registersWritten;

        const QString& addressRegister = CurrentDeviceRef().Registers.CommunicationRegisters.Address;
        bool moved = false;
        try {
            // The new address is written only when the address register is physical. Otherwise, or
            // when the write fails, the instrument ends as AddressNotWritten.
            moved = isPhysical(addressRegister) && writeOne(addressRegister, lastAddress);
        } catch (const std::exception& error) {
            LogAndShow(QString::fromUtf8(error.what()));
        }
        if (moved)
            ++report.registersWritten;
        report.result = moved ? BatchInstrumentResult::Configured : BatchInstrumentResult::AddressNotWritten;
        setBusy(hooks, false);
        reports.append(report);

        // An AddressNotWritten instrument still reaches this question. The batch goes on only when
        // the hook is set and answers true.
        if (!hooks.askNextInstrument || !hooks.askNextInstrument())
            break;
    }
    return reports;
}
