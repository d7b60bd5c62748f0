// save: reads every register of the instrument and writes a configuration
// file exactly as the configuration page saves one. The file is replaced in
// one step: when the instrument cannot be read or the file cannot be
// written, an existing file stays as it was and the exit code is 1.
#include "CliArguments.h"
#include "Commands.h"
#include "ConfigurationWorkflow.h"
#include "InstrumentSession.h"
#include "RegisterIdentifications.h"
#include "Settings.h"

#include <QTextStream>

#include <cstdio>

namespace {

void printUsage(FILE* stream = stderr) {
    QTextStream(stream) << "usage: vantrel-cli save --output FILE.cfg [OPTIONS]\n"
                        << instrumentOptionsUsage(false);
}

RegisterIdentificationList everyRegister() {
    QStringList identifiers;
    for (const Ptr<Register>& reg : CurrentDeviceRef().Registers.Registers)
        identifiers.append(uniqueIdentifierOf(*reg));
    return IdentificationsOf(identifiers);
}

} // namespace

int runSave(const QStringList& arguments) {
    QStringList rest = arguments;
    const std::optional<QString> output = takeOption(rest, QStringLiteral("--output"));
    InstrumentCommandLine commandLine;
    QString error;
    if (!parseInstrumentCommandLine(rest, false, commandLine, error)) {
        printError(error);
        printUsage();
        return ExitUsage;
    }
    if (!output || output->isEmpty() || !commandLine.operands.isEmpty()) {
        if (!commandLine.operands.isEmpty())
            printError(QStringLiteral("unexpected argument \"%1\"").arg(commandLine.operands.first()));
        else
            printError(QStringLiteral("--output FILE.cfg is required"));
        printUsage();
        return ExitUsage;
    }
    if (const int opened = openInstrumentSession(commandLine); opened != ExitSuccess)
        return opened;
    return SaveConfigurationTo(*output, everyRegister()) ? ExitSuccess : ExitFailure;
}

void printSaveUsage(FILE* stream) {
    printUsage(stream);
}
