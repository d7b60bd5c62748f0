// read: reads registers of the instrument and prints one line per register,
// "IDENTIFIER<TAB>RAW<TAB>TEXT", the text as the configuration page shows it:
// the registers the texts are computed from are read first, and only the
// asked registers are printed. Without identifiers every register of the
// description is read.
#include "Commands.h"
#include "CommunicationController.h"
#include "InstrumentSession.h"
#include "RegisterIdentifications.h"
#include "Settings.h"
#include "VirtualRegisters.h"

#include <QTextStream>

#include <cstdio>
#include <exception>

namespace {

void printUsage(FILE* stream = stderr) {
    QTextStream(stream) << "usage: vantrel-cli read [OPTIONS] [ID ...]\n" << instrumentOptionsUsage(false);
}

QStringList everyRegister() {
    QStringList identifiers;
    for (const Ptr<Register>& reg : CurrentDeviceRef().Registers.Registers)
        identifiers.append(uniqueIdentifierOf(*reg));
    return identifiers;
}

} // namespace

int runRead(const QStringList& arguments) {
    InstrumentCommandLine commandLine;
    QString error;
    if (!parseInstrumentCommandLine(arguments, false, commandLine, error)) {
        printError(error);
        printUsage();
        return ExitUsage;
    }
    if (const int opened = openInstrumentSession(commandLine); opened != ExitSuccess)
        return opened;

    const QStringList wanted = commandLine.operands.isEmpty() ? everyRegister() : commandLine.operands;
    if (const QStringList unknown = unknownRegisters(wanted); !unknown.isEmpty()) {
        printError(QStringLiteral("no register of that name in the description: %1").arg(unknown.join(' ')));
        return ExitUsage;
    }

    // A virtual register is shown from its components, read with it.
    QStringList toRead = wanted;
    for (const QString& component : IdentifiersOf(VirtualComponents(wanted))) {
        if (!toRead.contains(component))
            toRead.append(component);
    }
    try {
        // First what the texts are computed from (a decimal point, a formula's
        // inputs), as the page does; what fails there shows as unknown. What
        // that read already brought is not asked for twice.
        QStringList readNow;
        int result = readDependencies(wanted, &readNow);
        if (result != ReadPortNotOpened && result != ReadUnknownConnectionType) {
            QStringList unread;
            for (const QString& uniqueIdentifier : toRead)
                if (!readNow.contains(uniqueIdentifier))
                    unread.append(uniqueIdentifier);
            result = ReadRegisters(IdentificationsOf(unread));
        }
        if (result != ReadDone) {
            printError(
                QStringLiteral("read failed with result %1: %2").arg(result).arg(ReadResultMeaning(result)));
            return ExitFailure;
        }
        for (const QString& uniqueIdentifier : wanted)
            ComposeVirtualValue(uniqueIdentifier);
    } catch (const std::exception& failure) {
        // The device password is not a number, or a composition failed.
        printError(QStringLiteral("read failed: %1").arg(QString::fromUtf8(failure.what())));
        return ExitFailure;
    }

    QTextStream out(stdout);
    for (const QString& uniqueIdentifier : wanted)
        out << registerLine(uniqueIdentifier) << '\n';
    return ExitSuccess;
}

void printReadUsage(FILE* stream) {
    printUsage(stream);
}
