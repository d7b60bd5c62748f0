// Configuration files (*.cfg): the parameter values of one instrument with
// the identification of its device description, in INI syntax.
//
//   [DEVICE]     ID, FIRMWARE, HARDWARE, VERSION of the description
//   [REGISTERS]  UniqueIdentifier=value, the value's low 32 bits as a signed
//                decimal (-1 for an unknown value)
//
// Section and key names are compared without regard to case. This header is
// the file format alone; saving an instrument's values and checking a file
// against the current description are in ConfigurationWorkflow.h.
#pragma once

#include "DeviceModel.h"
#include "RegisterIdentifications.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

// The usual extension; the save and open dialogs use it.
inline const QString ConfigurationFileExtension = QStringLiteral("cfg");

// What a configuration file holds. Numbers the file lacks, or holds as
// something that is not a 32-bit decimal integer, are -1.
struct ConfigurationFileContent {
    qint64 DeviceIdentifier = -1;
    qint64 FirmwareVersion = -1;
    qint64 HardwareVersion = -1;
    qint64 Version = -1;
    // The keys of "REGISTERS" as written, in file order, and their values.
    RegisterIdentificationList Registers;
    QList<qint64> Values;
};

// Reads a configuration file. A file that cannot be opened reads as an empty
// one (every number -1, no registers), and `readable`, when given, is then
// false. Text that is no INI file at all holds no section and no key.
ConfigurationFileContent ReadConfigurationFile(const QString& fileName, bool* readable = nullptr);
// The same from the file's bytes.
ConfigurationFileContent ParseConfigurationText(const QByteArray& text);

// A value as the file reader takes it: a decimal integer with an optional
// sign, within the signed 32-bit range, blanks around it ignored.
std::optional<qint32> ConfigurationInteger(std::string_view text);

// The low 32 bits of a register value, read as a signed number: what the
// file stores for it.
qint32 StoredConfigurationValue(qint64 value);

// Raised when a configuration file cannot be read for an update or cannot be
// written. The file on disk is then exactly as it was.
class ConfigurationFileError : public std::runtime_error {
public:
    explicit ConfigurationFileError(const QString& message)
        : std::runtime_error(message.toStdString()), messageText(message) {}
    const QString& message() const { return messageText; }

private:
    QString messageText;
};

// Builds the new content of a configuration file in memory and puts it in
// place in one step: the text is written to a temporary file beside the
// target and renamed over it, so a failure at any point (no room, no
// permission, an instrument that stops answering before Commit) leaves an
// existing file byte for byte as it was.
class ConfigurationFileWriter {
public:
    // Takes the file's present content, when it exists, so that sections
    // other than "DEVICE" and "REGISTERS" are kept. Raises
    // ConfigurationFileError when an existing file cannot be read.
    explicit ConfigurationFileWriter(const QString& fileName);
    ~ConfigurationFileWriter();
    ConfigurationFileWriter(const ConfigurationFileWriter&) = delete;
    ConfigurationFileWriter& operator=(const ConfigurationFileWriter&) = delete;

    const QString& fileName() const { return fileName_; }

    // Replaces the section "DEVICE" with ID, FIRMWARE, HARDWARE and VERSION.
    void WriteDevice(const DeviceIdentification& identification);
    // Empties the section "REGISTERS"; registers written afterwards fill it.
    void BeginRegisters();
    // One key of "REGISTERS": the value's low 32 bits. A key that differs
    // from an earlier one only in letter case replaces its value; an empty
    // identifier writes nothing.
    void WriteRegister(const QString& uniqueIdentifier, qint64 value);

    // Puts the new content in place. Raises ConfigurationFileError naming
    // the file and the cause; the file is then unchanged.
    void Commit();

private:
    struct Content;
    QString fileName_;
    std::unique_ptr<Content> content_;
};
