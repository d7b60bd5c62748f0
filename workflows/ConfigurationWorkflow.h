// Saving the connected instrument's configuration to a file, and reading a
// saved configuration for the current device description (the batch page
// opens with it). Both run without a window: the file dialog, the busy
// cursor and the version question come in as functions, messages go through
// ShowMessage (UiHooks.h) and log lines through the log (Log.h).
#pragma once

#include "RegisterIdentifications.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

struct SaveConfigurationHooks {
    // The save dialog (filter and default extension "cfg"); the empty text
    // when the user cancels.
    std::function<QString()> askFileName;
    // The busy cursor on (true) and off (false) around the work; optional.
    std::function<void(bool busy)> setBusyCursor;
};

// Asks for a file and saves the configuration there (SaveConfigurationTo).
// Nothing happens when the dialog is cancelled. True when the file was
// written.
bool SaveConfiguration(const RegisterIdentificationList& registers, const SaveConfigurationHooks& hooks);

// Reads every register of the list from the instrument and writes the file:
// section "DEVICE" from the current description, section "REGISTERS" with
// one key per register of the list, in list order (virtual registers
// composed from their components first); other sections of an existing file
// are kept. Every step is logged; the end, good or bad, is shown. The value
// tables are emptied afterwards, so what is shown next is read again.
//
// The file is replaced in one step: when the instrument cannot be read or
// the file cannot be written, an existing file stays byte for byte as it
// was. True when the file was written.
bool SaveConfigurationTo(const QString& fileName, const RegisterIdentificationList& registers);

// The message shown when a file could not be written; the cause names the
// file (ConfigurationFileError).
QString ConfigurationNotSavedMessage(const QString& cause);

// The registers and values of a configuration file that belongs to the
// current description.
struct ConfigurationValues {
    RegisterIdentificationList Registers;
    QList<qint64> Values;
};

// Answers the version question (text 118, OK and Cancel); true for OK.
using VersionConfirmation = std::function<bool(const QString& message)>;

// Reads a configuration file for the current device description. A file
// whose "ID", "FIRMWARE" or "HARDWARE" differs from the description's (a
// file that is no configuration file at all among them) is refused with
// text 117 (ShowMessage); a file whose "VERSION" alone differs is taken only
// when confirmVersion answers yes (no function: refused). The registers come
// in file order; keys that name no register of the description are kept.
std::optional<ConfigurationValues> ReadConfiguration(const QString& fileName,
                                                     const VersionConfirmation& confirmVersion);
