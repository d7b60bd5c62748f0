/*
 * Carries out saving and opening of configuration files for the connected instrument and the
 * current device description. Saving first takes any existing file into a ConfigurationFileWriter.
 * It then reads the registers from the instrument and composes the virtual values. Last, it writes
 * DEVICE and REGISTERS and commits, logging each step and emptying the value tables after the
 * write is attempted. Reading compares the file's identification numbers with the description and
 * asks about a differing VERSION through the given function. Outcomes go to the log, and to
 * message boxes through the WorkflowMessages helpers.
 */
#include "ConfigurationWorkflow.h"

#include "CommunicationController.h"
#include "ConfigurationFile.h"
#include "Log.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "Translation.h"
#include "UiHooks.h"
#include "VirtualRegisters.h"
#include "WorkflowMessages.h"

#include <exception>

namespace {

// Identifiers of texts in the language files; GetText turns each one into the message shown or
// logged.
enum : StringsList::String {
    TextSaving = 86,
    TextWritingIdentification = 87,
    TextWritingParameters = 88,
    TextSavedToFile = 89,
    TextReadingParameters = 113,
    TextNotRead = 114,
    TextOtherDevice = 117,
    TextOtherVersion = 118,
};

void reportNotRead() {
    LogLine(GetText(TextNotRead));
    ShowMessage(GetText(TextNotRead));
}

void reportNotWritten(const ConfigurationFileError& error) {
    LogAndShow(ConfigurationNotSavedMessage(error.message()));
}

// Reads the list; false (reported) when the instrument could not be read.
bool readInstrument(const RegisterIdentificationList& registers) {
    int result = ReadDone;
    try {
        // ReadRegisters returns a result kind. ReportCommunicationKind reports any error kind,
        // showing it only while ShowMessages is set, but the "not read" text after it is always
        // shown.
        result = ReadRegisters(registers);
    } catch (const std::exception& error) {
        // The device password is not a number and the personalisation
        // register is in the list.
        LogAndShow(QString::fromUtf8(error.what()));
        reportNotRead();
        return false;
    }
    if (ReportCommunicationKind(result, false)) {
        reportNotRead();
        return false;
    }
    return true;
}

// A virtual register is saved with the value its components make; one whose
// components are unknown stays unknown.
void composeVirtualValues(const RegisterIdentificationList& registers) {
    // Null entries are skipped. A failure while composing a value stores UnknownValue, so that
    // register is written as unknown instead of the save being stopped.
    for (const auto& reg : registers) {
        if (!reg)
            continue;
        try {
            ComposeVirtualValue(reg->UniqueIdentifier);
        } catch (const std::exception&) {
            SetRegisterValue(reg->UniqueIdentifier, UnknownValue);
        }
    }
}

} // namespace

QString ConfigurationNotSavedMessage(const QString& cause) {
    return QStringLiteral("The configuration was not saved: %1. An existing file was left as it was.")
        .arg(cause);
}

bool SaveConfiguration(const RegisterIdentificationList& registers, const SaveConfigurationHooks& hooks) {
    // When there is no dialog function or the dialog is cancelled, nothing happens and the cursor
    // is not touched.
    const QString fileName = hooks.askFileName ? hooks.askFileName() : QString();
    if (fileName.isEmpty())
        return false;
    if (hooks.setBusyCursor)
        hooks.setBusyCursor(true);
    bool saved = false;
    try {
        saved = SaveConfigurationTo(fileName, registers);
    } catch (...) {
        if (hooks.setBusyCursor)
            hooks.setBusyCursor(false);
        throw;
    }
    if (hooks.setBusyCursor)
        hooks.setBusyCursor(false);
    return saved;
}

bool SaveConfigurationTo(const QString& fileName, const RegisterIdentificationList& registers) {
    // The file's present content is taken now and the new content put in
    // place only at the end, so nothing before that can spoil the file.
    std::optional<ConfigurationFileWriter> writer;
    // The writer is built before the instrument is read, so an unreadable existing file is
    // reported before any communication. The optional lets the throwing constructor sit inside
    // this try while the writer stays usable below.
    try {
        writer.emplace(fileName);
    } catch (const ConfigurationFileError& error) {
        reportNotWritten(error);
        return false;
    }
    LogSeparator();
    LogLine(GetText(TextSaving));
    LogLine(GetText(TextReadingParameters));
    // A read failure has already been reported; the file is not touched.
    if (!readInstrument(registers))
        return false;
    composeVirtualValues(registers);

    const Device& device = CurrentDeviceRef();
    // The name of the password register. Its value is masked in the log, but the real value is
    // still written to the file.
    const QString& accessPassword = device.Registers.ProtectionRegisters.Autentication;
    try {
        LogLine(GetText(TextWritingIdentification));
        writer->WriteDevice(device.Identification);
        LogLine(GetText(TextWritingParameters));
        writer->BeginRegisters();
        for (const auto& reg : registers) {
            // A null entry gives an empty identifier: it is logged, and WriteRegister writes
            // nothing for it.
            const QString uniqueIdentifier = reg ? reg->UniqueIdentifier : QString();
            const qint64 value = GetRegisterValue(uniqueIdentifier);
            const bool hidden = !accessPassword.isEmpty() && uniqueIdentifier == accessPassword;
            LogLine(uniqueIdentifier + QStringLiteral(" = ") +
                    (hidden ? HiddenPasswordText : QString::number(value)));
            writer->WriteRegister(uniqueIdentifier, value);
        }
        writer->Commit();
    } catch (const ConfigurationFileError& error) {
        reportNotWritten(error);
        // The value tables are emptied on a write failure as well, so the next display reads the
        // instrument again.
        ResetRegisterValues();
        return false;
    }
    LogAndShow(GetText(TextSavedToFile) + fileName);
    ResetRegisterValues();
    return true;
}

std::optional<ConfigurationValues> ReadConfiguration(const QString& fileName,
                                                     const VersionConfirmation& confirmVersion) {
    // An unreadable file reads with every number -1 and is compared like any other.
    const ConfigurationFileContent content = ReadConfigurationFile(fileName);
    const DeviceIdentification& device = CurrentDeviceRef().Identification;
    if (content.DeviceIdentifier != device.DeviceIdentifier ||
        content.FirmwareVersion != device.FirmwareVersion ||
        content.HardwareVersion != device.HardwareVersion) {
        ShowMessage(GetText(TextOtherDevice));
        return std::nullopt;
    }
    // A differing version is refused unless a confirmation function is given and it returns true.
    if (content.Version != device.Version && !(confirmVersion && confirmVersion(GetText(TextOtherVersion))))
        return std::nullopt;
    return ConfigurationValues{content.Registers, content.Values};
}
