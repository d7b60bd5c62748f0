// The communication controller: moves register values between the
// instrument and the register value tables. Callers name registers of the
// current device description by UniqueIdentifier; the controller finds their
// Modbus addresses, opens the link the communication settings choose (serial
// Modbus RTU, Modbus TCP or RTU over TCP), exchanges one request per
// register, closes the link and records what it read or wrote with
// StoreReadValue. Every step is written to the log.
//
// Each operation opens and closes its own link; nothing stays open between
// operations. The TCP link lets window messages run while it waits, so
// callers guard against re-entry. Window thread only.
#pragma once

#include "DeviceModel.h"
#include "RegisterIdentifications.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// Results of ReadRegisters.
enum : int {
    ReadDone = 0, // also for an empty list
    ReadUnknownConnectionType = 1,
    ReadPortNotOpened = 2,
    ReadPortNotClosed = 3,
    ReadExchangeFailed = 4, // an exchange on the serial link, or anything on a TCP link
};

// Results of WriteRegisters.
enum : int {
    WriteDone = 0, // also for an empty list
    WritePortNotOpened = 2,
    WritePortNotClosed = 3,
    WriteUnknownConnectionType = 4,
    WriteExchangeFailed = 5, // an exchange or a value too large (serial), or anything on a TCP link
};

// Function codes used when the description names no ModbusRTU protocol, and
// the instruments' private codes for the access code and password changes.
inline constexpr int DefaultReadFunctionCode = 3;
inline constexpr int DefaultWriteFunctionCode = 6;
inline constexpr int ReadAccessCodeFunctionCode = 70;
inline constexpr int WritePrivateFunctionCode = 71;

// How the access-password and personalisation registers appear in the log.
inline const QString HiddenPasswordText = QStringLiteral("****");

// Reads the registers of the list, in order, and stores every value read
// (the personalisation register takes the device password's value without an
// exchange; registers that are not physical are not read and nothing is
// stored for them). Values are stored only when every exchange succeeded.
// A device password that is not a decimal integer raises ConversionError
// when the personalisation register is in the list.
int ReadRegisters(const RegisterIdentificationList& registers);

// Writes values[i] to registers[i], in order, each as its low 16 bits; the
// personalisation register first changes the device's password (function
// 71). When every write succeeded, every entry's value is stored. A value
// outside the signed 32-bit range fails the write after it was sent. Entries
// without a value (values shorter than the list) are left out. Raises
// ConversionError as ReadRegisters does.
int WriteRegisters(const RegisterIdentificationList& registers, const QList<qint64>& values);

// Reads the device's access code (function 70 at the description's
// ExtensionAddress). 1 when it was read into accessCode; 0 when the link
// could not be opened or closed, the exchange failed, or the connection type
// is unknown (then nothing is sent and accessCode is left as it was). No log
// lines.
int ReadAccessCode(qint16& accessCode);

// The read and write function codes of the current description: those of its
// first ModbusRTU protocol, else 3 and 6.
int CurrentReadFunctionCode();
int CurrentWriteFunctionCode();
// The read function code of any description, as for the current one.
int ReadFunctionCodeOf(const Device& device);

// Why the last ReadRegisters, WriteRegisters or ReadAccessCode failed, as
// the link saw it ("answer from address 99, expected 1", "CRC wrong");
// empty when it succeeded or no reason is known.
QString LastExchangeFailure();

// What a result of ReadRegisters or WriteRegisters means, in English, for
// headless callers; a failure carries the reason of LastExchangeFailure when
// there is one, and a serial port that the user may not open is told with
// the group to join, in the current language.
QString ReadResultMeaning(int result);
QString WriteResultMeaning(int result);
