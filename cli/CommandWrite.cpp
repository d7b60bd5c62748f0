// write: writes typed values to registers of the instrument the way the
// configuration page writes an edited screen: each text converted as the
// page converts it, the register checked for writability and its range,
// virtual registers split into their components, the device's access
// password checked, the description's confirmations honoured, and the whole
// list written in one controller call. Prints one line per register written,
// as read prints them.
#include "Commands.h"
#include "CommunicationController.h"
#include "ConfirmationHook.h"
#include "DevicePassword.h"
#include "InstrumentSession.h"
#include "RegisterIdentifications.h"
#include "RegisterValues.h"
#include "Registers.h"
#include "Statements.h"
#include "Translation.h"
#include "ValueFormatting.h"
#include "VirtualRegisters.h"
#include "WriteRules.h"

#include <QTextStream>

#include <cstdio>
#include <exception>

namespace {

enum : StringsList::String { TextOutOfRange = 70, TextInvalidValue = 71 };

void printUsage(FILE* stream = stderr) {
    QTextStream(stream) << "usage: vantrel-cli write [OPTIONS] ID=TEXT ...\n" << instrumentOptionsUsage(true);
}

// "ID=TEXT" split at its first "="; false when there is none or no ID.
bool splitWriteOperand(const QString& operand, QString& uniqueIdentifier, QString& text) {
    const qsizetype equals = operand.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return false;
    uniqueIdentifier = operand.left(equals);
    text = operand.mid(equals + 1);
    return true;
}

// The raw value of a typed text, as the page takes an edited cell: a
// translated representation goes back to the description's own text first,
// and a text that does not convert is an unknown value.
qint64 typedValue(const QString& uniqueIdentifier, const QString& text) {
    try {
        return TextToRegisterValue(uniqueIdentifier, TranslateKnownTextToBase(text));
    } catch (const std::exception&) {
        return UnknownValue;
    }
}

// The page's range check of candidate values: all candidates are set first,
// so that ranges depending on each other see the new values, and the current
// values are put back afterwards. The message for the first register that
// fails, or nothing.
std::optional<QString> validationFailure(const QStringList& registers, const QList<qint64>& values) {
    QList<qint64> remembered;
    for (const QString& uniqueIdentifier : registers)
        remembered.append(GetRegisterValue(uniqueIdentifier));
    for (qsizetype i = 0; i < registers.size(); ++i)
        SetRegisterValue(registers[i], values[i]);

    qsizetype failed = -1;
    try {
        for (qsizetype i = 0; i < registers.size() && failed < 0; ++i) {
            if (values[i] == UnknownValue || !IsInRange(registers[i], values[i]))
                failed = i;
        }
    } catch (...) {
        for (qsizetype i = 0; i < registers.size(); ++i)
            SetRegisterValue(registers[i], remembered[i]);
        throw;
    }
    for (qsizetype i = 0; i < registers.size(); ++i)
        SetRegisterValue(registers[i], remembered[i]);
    if (failed < 0)
        return std::nullopt;

    const QString& uniqueIdentifier = registers[failed];
    const RegisterInformation* information = FindRegister(uniqueIdentifier)->information();
    const QString parameter =
        (information ? information->Mnemonic : QString()) + QStringLiteral(" (") + uniqueIdentifier + ')';
    if (values[failed] == UnknownValue)
        return GetText(TextInvalidValue).replace(QStringLiteral("[PARAM]"), parameter);
    return GetText(TextOutOfRange)
        .replace(QStringLiteral("[PARAM]"), parameter)
        .replace(QStringLiteral("[VALUE]"), QString::number(values[failed]));
}

// Reads what the checks look at: the registers themselves and every register
// their expressions refer to.
int readCheckInputs(const QStringList& registers) {
    QStringList toRead = registers;
    for (const QString& referenced :
         IdentifiersOf(ReferencedRegisters(IdentificationsOf(registers), false))) {
        if (!toRead.contains(referenced))
            toRead.append(referenced);
    }
    const int result = ReadRegisters(IdentificationsOf(toRead));
    if (result == ReadDone) {
        for (const QString& uniqueIdentifier : toRead)
            ComposeVirtualValue(uniqueIdentifier);
    }
    return result;
}

bool passwordAccepted() {
    const PasswordCheckResult check = CompareDevicePassword(PasswordReadAttempts);
    switch (check.comparison) {
    case PasswordComparison::NoPassword:
    case PasswordComparison::Matches:
        return true;
    case PasswordComparison::ReadFailed:
        printError(PasswordReadErrorMessage);
        return false;
    case PasswordComparison::Differs:
        printError(QStringLiteral("the access password does not match the instrument's; nothing was written "
                                  "(give the password with --password N)"));
        return false;
    }
    return false;
}

// The before-write rules of the list; a confirmation is given only with
// --yes (printed on standard error), else the write is refused.
bool confirmationsGiven(const QStringList& registers, bool confirmed) {
    QString declined;
    SetConfirmationHook([&](const QString& message) {
        if (confirmed)
            QTextStream(stderr) << "confirmed: " << message << '\n';
        else
            declined = message;
        return confirmed;
    });
    bool given = true;
    for (const QString& uniqueIdentifier : registers) {
        if (!RunBeforeWriteRule(FindRegister(uniqueIdentifier)->SpecialDependency.BeforeWriteRules)) {
            printError(QStringLiteral("writing %1 needs a confirmation: \"%2\"; nothing was written "
                                      "(confirm with --yes)")
                           .arg(uniqueIdentifier, declined));
            given = false;
            break;
        }
    }
    SetConfirmationHook({});
    return given;
}

int writeAssignments(const QStringList& registers, const QStringList& texts, bool confirmed) {
    if (const int result = readCheckInputs(registers); result != ReadDone) {
        printError(QStringLiteral("reading the instrument failed with result %1: %2")
                       .arg(result)
                       .arg(ReadResultMeaning(result)));
        return ExitFailure;
    }
    for (const QString& uniqueIdentifier : registers) {
        if (!IsWritable(uniqueIdentifier)) {
            printError(QStringLiteral("%1 is not writable; nothing was written").arg(uniqueIdentifier));
            return ExitFailure;
        }
    }

    QList<qint64> values;
    for (qsizetype i = 0; i < registers.size(); ++i)
        values.append(typedValue(registers[i], texts[i]));
    if (const std::optional<QString> failure = validationFailure(registers, values)) {
        printError(*failure);
        return ExitFailure;
    }
    const QStringList components = IdentifiersOf(VirtualComponents(registers));
    const QList<qint64> componentValues = SplitVirtualValue(registers, values);
    if (const std::optional<QString> failure = validationFailure(components, componentValues)) {
        printError(*failure);
        return ExitFailure;
    }

    if (!passwordAccepted())
        return ExitFailure;
    const QStringList writeList = registers + components;
    if (!confirmationsGiven(writeList, confirmed))
        return ExitFailure;

    if (const int result = WriteRegisters(IdentificationsOf(writeList), values + componentValues);
        result != WriteDone) {
        printError(
            QStringLiteral("write failed with result %1: %2").arg(result).arg(WriteResultMeaning(result)));
        return ExitFailure;
    }
    QTextStream out(stdout);
    for (const QString& uniqueIdentifier : writeList)
        out << registerLine(uniqueIdentifier) << '\n';
    return ExitSuccess;
}

} // namespace

int runWrite(const QStringList& arguments) {
    InstrumentCommandLine commandLine;
    QString error;
    if (!parseInstrumentCommandLine(arguments, true, commandLine, error)) {
        printError(error);
        printUsage();
        return ExitUsage;
    }
    QStringList registers;
    QStringList texts;
    for (const QString& operand : commandLine.operands) {
        QString uniqueIdentifier;
        QString text;
        if (!splitWriteOperand(operand, uniqueIdentifier, text)) {
            printError(QStringLiteral("\"%1\" is not ID=TEXT").arg(operand));
            printUsage();
            return ExitUsage;
        }
        registers.append(uniqueIdentifier);
        texts.append(text);
    }
    if (registers.isEmpty()) {
        printUsage();
        return ExitUsage;
    }

    if (const int opened = openInstrumentSession(commandLine); opened != ExitSuccess)
        return opened;
    if (const QStringList unknown = unknownRegisters(registers); !unknown.isEmpty()) {
        printError(QStringLiteral("no register of that name in the description: %1").arg(unknown.join(' ')));
        return ExitUsage;
    }
    try {
        return writeAssignments(registers, texts, commandLine.confirmed);
    } catch (const std::exception& failure) {
        // An expression of the description failed, or the device password is
        // not a number.
        printError(QStringLiteral("write failed: %1").arg(QString::fromUtf8(failure.what())));
        return ExitFailure;
    }
}

void printWriteUsage(FILE* stream) {
    printUsage(stream);
}
