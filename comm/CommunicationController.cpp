/*
 * Carries out the register reads and writes of the current device description, each over its own
 * ControllerLink: the settings are taken, the link is opened, one request goes out per register,
 * the link is closed, and only then are the collected values handed to StoreReadValue. The
 * file-wide lastFailure holds the link's reason for the last failed exchange. Each public
 * operation clears it first, and LastExchangeFailure and the result-meaning functions read it
 * afterwards. The personalisation register is treated apart: its read takes the device password,
 * and its write first changes the password in two private steps.
 */
#include "CommunicationController.h"

#include "ControllerLink.h"
#include "Log.h"
#include "NumberText.h"
#include "RegisterValues.h"
#include "Registers.h"
#include "SerialPortRefusal.h"
#include "Settings.h"
#include "Translation.h"

#include <limits>
#include <utility>
#include <vector>

namespace {

// Texts of the log, by identifier of the language files.
enum : StringsList::String {
    // Identifiers in the language files; GetText turns each into the text of the current language.
    TextReadStarted = 92,
    TextNothingToRead = 93,
    TextReadFinished = 94,
    TextReadingSettings = 95,
    TextSettingsRead = 96,
    TextOpening = 97,
    TextOpened = 98,
    TextClosing = 99,
    TextClosed = 100,
    TextReadDone = 101,
    TextWriteStarted = 102,
    TextNothingToWrite = 103,
    TextWriteFinished = 104,
    TextWriteDone = 105,
    TextReadingRegister = 106,
    TextValueRead = 107,
    TextReadResult = 108,
    TextWritingRegister = 109,
    TextWithValue = 110,
    TextValueSent = 111,
    TextWriteResult = 112,
    TextSuccess = 1215,
    TextFailure = 1216,
};

// Why the last operation failed, as its link reported it.
QString lastFailure;

void logText(StringsList::String text) {
    LogLine(GetText(text));
}

// The result text of an exchange; a failure says what was wrong when the
// link knows it, and is kept for the operation's caller.
QString resultText(bool succeeded, const ControllerLink& link) {
    // A success leaves lastFailure as it is; a failure stores the link's reason first, so the
    // result-meaning functions can repeat it later, e.g. the reason "CRC wrong" shows as the
    // failure text followed by " (CRC wrong)".
    if (succeeded)
        return GetText(TextSuccess);
    lastFailure = link.failure();
    if (lastFailure.isEmpty())
        return GetText(TextFailure);
    return GetText(TextFailure) + QStringLiteral(" (") + lastFailure + QLatin1Char(')');
}

// The meaning of a failed result with the reason behind it.
QString withReason(const QString& meaning) {
    // With lastFailure "no connection to host:502", "the serial port could not be closed" becomes
    // "the serial port could not be closed (no connection to host:502)".
    return lastFailure.isEmpty() ? meaning : meaning + QStringLiteral(" (") + lastFailure + QLatin1Char(')');
}

// The physical information of a register, or null for any other register.
const PhysicalInformation* physicalInformationOf(const Ptr<Register>& reg) {
    // dynamic_cast yields null when the register's information is of another kind, and callers
    // then skip the register without an exchange.
    return reg ? dynamic_cast<const PhysicalInformation*>(reg->information()) : nullptr;
}

const ModbusRTUParameters* firstModbusParameters(const Device& device) {
    // Only the first ModbusRTU entry counts; null when the list has none, so callers fall back to
    // the default codes.
    for (const Ptr<ProtocolParameters>& protocol : device.Communication.SupportedProtocols) {
        if (const auto* modbus = dynamic_cast<const ModbusRTUParameters*>(protocol.get()))
            return modbus;
    }
    return nullptr;
}

bool isPersonalization(const QString& uniqueIdentifier) {
    const QString& personalization = CurrentDeviceRef().Registers.ProtectionRegisters.Personalization;
    // An empty identifier never matches, even when the protection register's identifier is empty
    // too.
    return !uniqueIdentifier.isEmpty() && uniqueIdentifier == personalization;
}

bool isAuthentication(const QString& uniqueIdentifier) {
    const QString& authentication = CurrentDeviceRef().Registers.ProtectionRegisters.Autentication;
    return !uniqueIdentifier.isEmpty() && uniqueIdentifier == authentication;
}

// The device password as a number; raises ConversionError when it is not a
// decimal integer (an empty password included).
qint64 devicePasswordValue() {
    return TextToInteger(GetDevicePassword());
}

QString identifierOf(const Ptr<RegisterIdentification>& reference) {
    return reference ? reference->UniqueIdentifier : QString();
}

bool fitsInInt32(qint64 value) {
    return value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max();
}

// Stores in the order collected, once per entry, so a register listed twice is stored twice, the
// later value last.
void storeAll(const std::vector<std::pair<QString, qint64>>& values) {
    for (const auto& [uniqueIdentifier, value] : values)
        StoreReadValue(uniqueIdentifier, value);
}

// Texts 95, 96 and 97 around taking the settings, then the link opened with
// them.
ParametersCommunication takeSettings() {
    // Logs 95 and 96 around reading the settings, and 97 before the caller opens; "opened" is left
    // to the caller because opening may fail.
    logText(TextReadingSettings);
    const ParametersCommunication settings = GetCommunicationSettings();
    logText(TextSettingsRead);
    logText(TextOpening);
    return settings;
}

// A serial port the user may not open is the usual first-day failure on
// Linux: the log says so, with the group to join.
void logPortRefusal(const ControllerLink& link) {
    // TCP links log nothing here, and a serial link logs nothing when no refusal text was
    // recorded.
    if (!link.isSerial())
        return;
    const QString refusal = StoredSerialPortRefusalText();
    if (!refusal.isEmpty())
        LogLine(refusal);
}

// Ends an operation after a failed exchange: the serial port is closed
// whatever the closing gives; the socket's closing is logged when it worked.
void closeAfterFailure(ControllerLink& link) {
    // Serial logs "closing" before the attempt and ignores its result; TCP logs only a successful
    // close, as "closed". Either way the caller then returns its exchange-failed code.
    if (link.isSerial()) {
        logText(TextClosing);
        link.close();
    } else if (link.close()) {
        logText(TextClosed);
    }
}

// The password change of the personalisation register, on the open link:
// the current password at the access-password register, then the new one at
// the private address. The device password follows the new value.
bool writePersonalization(ControllerLink& link, qint64 newValue) {
    const Device& device = CurrentDeviceRef();
    // May raise ConversionError before anything is sent; the caller's link is then closed by its
    // destructor.
    const qint64 password = devicePasswordValue();
    const PhysicalInformation* authentication =
        physicalInformationOf(FindRegister(device.Registers.ProtectionRegisters.Autentication));
    // With no physical authentication register, the current password goes to address 0.
    const quint16 authenticationAddress = authentication ? authentication->Address : 0;
    // Both steps use function 71 and send only the low 16 bits. The second step is not tried when
    // the first fails.
    if (!link.write(WritePrivateFunctionCode, authenticationAddress, static_cast<qint16>(password)) ||
        !link.write(WritePrivateFunctionCode, static_cast<quint16>(device.ExtensionAddress),
                    static_cast<qint16>(newValue))) {
        lastFailure = link.failure();
        return false;
    }
    // The full 64-bit value is kept as decimal text, which devicePasswordValue reads back on later
    // reads and writes.
    SetDevicePassword(QString::number(newValue));
    return true;
}

} // namespace

int CurrentReadFunctionCode() {
    return ReadFunctionCodeOf(CurrentDeviceRef());
}

int ReadFunctionCodeOf(const Device& device) {
    const ModbusRTUParameters* modbus = firstModbusParameters(device);
    // DefaultReadCommand is returned as stored, with no check that it is a read code.
    return modbus ? modbus->DefaultReadCommand : DefaultReadFunctionCode;
}

int CurrentWriteFunctionCode() {
    const ModbusRTUParameters* modbus = firstModbusParameters(CurrentDeviceRef());
    return modbus ? modbus->DefaultWriteCommand : DefaultWriteFunctionCode;
}

int ReadRegisters(const RegisterIdentificationList& registers) {
    // Cleared first, so a reason left by an earlier operation is never reported for this one.
    lastFailure.clear();
    LogSeparator();
    logText(TextReadStarted);
    // An empty list takes no settings and opens no link, yet reports done.
    if (registers.isEmpty()) {
        logText(TextNothingToRead);
        logText(TextReadFinished);
        return ReadDone;
    }

    ControllerLink link(takeSettings());
    if (link.kind() == ControllerLink::Kind::Unknown)
        return ReadUnknownConnectionType;
    if (!link.open()) {
        lastFailure = link.failure();
        logPortRefusal(link);
        // A TCP connection that fails gets the exchange-failed code, because the results have no
        // open failure of their own for TCP.
        return link.isSerial() ? ReadPortNotOpened : ReadExchangeFailed;
    }
    logText(TextOpened);

    const int functionCode = CurrentReadFunctionCode();
    // Values are collected rather than stored, so a failure partway through stores nothing from
    // this call.
    std::vector<std::pair<QString, qint64>> values;
    for (const Ptr<RegisterIdentification>& reference : registers) {
        const QString uniqueIdentifier = identifierOf(reference);
        if (isPersonalization(uniqueIdentifier)) {
            // No exchange here; a ConversionError leaves this function with the link still open,
            // and the link's destructor closes it.
            values.emplace_back(uniqueIdentifier, devicePasswordValue());
            continue;
        }
        const PhysicalInformation* information = physicalInformationOf(FindRegister(uniqueIdentifier));
        // Registers unknown to the description, or without physical information, are skipped and
        // nothing is stored for them.
        if (!information)
            continue;

        LogLine(GetText(TextReadingRegister) + information->Mnemonic);
        qint16 value = 0;
        const bool succeeded = link.read(functionCode, information->Address, value);
        const QString shown =
            isAuthentication(uniqueIdentifier) ? HiddenPasswordText : QString::number(value);
        LogLine(GetText(TextValueRead) + shown + QStringLiteral(". ") + GetText(TextReadResult) +
                resultText(succeeded, link));
        if (!succeeded) {
            // The first failed exchange ends the read, and later registers are not asked.
            closeAfterFailure(link);
            return ReadExchangeFailed;
        }
        values.emplace_back(uniqueIdentifier, value);
    }

    // Serial stores before closing, so the values are kept even when ReadPortNotClosed is
    // returned. TCP closes first and stores nothing when closing fails.
    if (link.isSerial()) {
        storeAll(values);
        logText(TextClosing);
        if (!link.close())
            return ReadPortNotClosed;
        logText(TextClosed);
        logText(TextReadDone);
        return ReadDone;
    }
    if (!link.close())
        return ReadExchangeFailed;
    logText(TextClosed);
    storeAll(values);
    logText(TextClosing);
    logText(TextReadDone);
    return ReadDone;
}

int WriteRegisters(const RegisterIdentificationList& registers, const QList<qint64>& values) {
    lastFailure.clear();
    LogSeparator();
    logText(TextWriteStarted);
    if (registers.isEmpty()) {
        logText(TextNothingToWrite);
        logText(TextWriteFinished);
        return WriteDone;
    }

    ControllerLink link(takeSettings());
    if (link.kind() == ControllerLink::Kind::Unknown)
        return WriteUnknownConnectionType;
    if (!link.open()) {
        lastFailure = link.failure();
        logPortRefusal(link);
        return link.isSerial() ? WritePortNotOpened : WriteExchangeFailed;
    }
    logText(TextOpened);

    const auto fail = [&link] {
        closeAfterFailure(link);
        return WriteExchangeFailed;
    };

    const int functionCode = CurrentWriteFunctionCode();
    // Surplus registers or values are ignored; three registers with two values write only the
    // first two.
    const qsizetype count = std::min(registers.size(), values.size());
    std::vector<std::pair<QString, qint64>> written;
    for (qsizetype i = 0; i < count; ++i) {
        const QString uniqueIdentifier = identifierOf(registers[i]);
        const qint64 value = values[i];
        const bool personalization = isPersonalization(uniqueIdentifier);
        // When the password change fails, the register's own write is not tried.
        if (personalization && !writePersonalization(link, value))
            return fail();

        // A personalisation register with physical information is also written with the usual
        // write function code after the password change.
        if (const PhysicalInformation* information = physicalInformationOf(FindRegister(uniqueIdentifier))) {
            const bool hidden = personalization || isAuthentication(uniqueIdentifier);
            // Only the low 16 bits go out: 70000 is sent as 4464.
            const auto sent = static_cast<qint16>(value);
            LogLine(GetText(TextWritingRegister) + information->Mnemonic + GetText(TextWithValue) +
                    (hidden ? HiddenPasswordText : QString::number(value)));
            const bool succeeded = link.write(functionCode, information->Address, sent);
            // The log shows the value as cut, that is, what reached the instrument.
            LogLine(GetText(TextValueSent) + (hidden ? HiddenPasswordText : QString::number(sent)) +
                    QStringLiteral(". ") + GetText(TextWriteResult) + resultText(succeeded, link));
            // The 32-bit check comes after the send: 5000000000 is sent cut, then fails with its
            // own reason. That reason is set only when the send succeeded, so it never replaces a
            // reason from the link.
            if (succeeded && !fitsInInt32(value))
                lastFailure = QStringLiteral("the value %1 does not fit in 32 bits").arg(value);
            if (!succeeded || !fitsInInt32(value))
                return fail();
        }
        // Registers that are not sent keep their whole value: there is no
        // wire width for them to be cut to.
        if (!uniqueIdentifier.isEmpty())
            written.emplace_back(uniqueIdentifier, value);
    }

    // The same order as in ReadRegisters: serial stores before it tries to close, TCP only after a
    // successful close.
    if (link.isSerial()) {
        storeAll(written);
        logText(TextClosing);
        if (!link.close())
            return WritePortNotClosed;
        logText(TextClosed);
        logText(TextWriteDone);
        return WriteDone;
    }
    if (!link.close())
        return WriteExchangeFailed;
    logText(TextClosed);
    storeAll(written);
    logText(TextClosing);
    logText(TextWriteDone);
    return WriteDone;
}

int ReadAccessCode(qint16& accessCode) {
    lastFailure.clear();
    // Takes the settings without takeSettings, so this function logs no line at all.
    ControllerLink link(GetCommunicationSettings());
    // With no link to ask, nothing was read: that is a failure, not a value.
    if (link.kind() == ControllerLink::Kind::Unknown || !link.open()) {
        // For an unknown type the link has not run, so its failure is empty and no reason is kept.
        lastFailure = link.failure();
        return 0;
    }
    qint16 value = 0;
    const bool succeeded = link.read(ReadAccessCodeFunctionCode,
                                     static_cast<quint16>(CurrentDeviceRef().ExtensionAddress), value);
    if (!succeeded)
        lastFailure = link.failure();
    const bool closed = link.close();
    // accessCode is set whenever the read succeeded, even if closing then fails and 0 is returned.
    if (succeeded)
        accessCode = value;
    return succeeded && closed ? 1 : 0;
}

QString LastExchangeFailure() {
    return lastFailure;
}

namespace {

QString portNotOpenedMeaning() {
    const QString refusal = StoredSerialPortRefusalText();
    // A recorded refusal text, which names the group to join, replaces both the English meaning
    // and its reason.
    return refusal.isEmpty() ? withReason(QStringLiteral("the serial port could not be opened")) : refusal;
}

} // namespace

// Only port-not-opened and exchange-failed carry a reason. Codes not listed give "unknown result".
QString ReadResultMeaning(int result) {
    switch (result) {
    case ReadDone:
        return QStringLiteral("done");
    case ReadUnknownConnectionType:
        return QStringLiteral("unknown connection type");
    case ReadPortNotOpened:
        return portNotOpenedMeaning();
    case ReadPortNotClosed:
        return QStringLiteral("the serial port could not be closed");
    case ReadExchangeFailed:
        return withReason(
            QStringLiteral("an exchange with the instrument failed, or the TCP connection failed"));
    default:
        return QStringLiteral("unknown result");
    }
}

// The write codes differ from the read codes (unknown type is 4 here but 1 for reads), so each
// result must go to its own function.
QString WriteResultMeaning(int result) {
    switch (result) {
    case WriteDone:
        return QStringLiteral("done");
    case WritePortNotOpened:
        return portNotOpenedMeaning();
    case WritePortNotClosed:
        return QStringLiteral("the serial port could not be closed");
    case WriteUnknownConnectionType:
        return QStringLiteral("unknown connection type");
    case WriteExchangeFailed:
        return withReason(QStringLiteral(
            "an exchange with the instrument failed or a value did not fit, or the TCP connection failed"));
    default:
        return QStringLiteral("unknown result");
    }
}
