// diff: compares the connected instrument with a configuration file,
// parameter by parameter. The file is checked against the instrument's
// description as the batch page checks it (a file of another device is
// refused with the same message), every register is read, and each key of
// the file that names a register of the description is compared: the value
// the instrument holds, as a save would store it now, against the value of
// the file. One line per differing parameter:
//
//   IDENTIFIER<TAB>INSTRUMENT TEXT<TAB>FILE TEXT
//
// the texts shown as the configuration page shows them, each side in its
// own context (a file with another decimal point shows its values with its
// own). With --all every compared parameter is printed, behind a first
// column "=" (equal) or "!" (different). Exit status: 0 equal, 1 different,
// 2 a wrong command line or file, 3 the instrument could not be read.
#include "CliArguments.h"
#include "Commands.h"
#include "CommunicationController.h"
#include "ConfigurationFile.h"
#include "ConfigurationWorkflow.h"
#include "InstrumentSession.h"
#include "RegisterValues.h"
#include "Registers.h"
#include "Settings.h"
#include "Translation.h"
#include "ValueFormatting.h"
#include "VirtualRegisters.h"

#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

#include <exception>

namespace {

enum : int {
    ExitEqual = 0,
    ExitDifferent = 1,
    ExitInstrumentFailed = 3,
};

void printUsage(FILE* stream = stderr) {
    QTextStream(stream)
        << "usage: vantrel-cli diff FILE.cfg [--all] [--yes] [OPTIONS]\n"
           "  --all                    print equal parameters too (first column \"=\" or \"!\")\n"
           "  --yes                    accept a file saved with another description version\n"
        << instrumentOptionsUsage(false)
        << "Exit status: 0 equal, 1 different, 2 wrong command line or file, 3 the instrument\n"
           "could not be read.\n";
}

// Reads every register of the description and composes the virtual ones,
// as a save does; false (reported) when the instrument could not be read.
bool readInstrument() {
    QStringList everyRegister;
    for (const Ptr<Register>& reg : CurrentDeviceRef().Registers.Registers)
        everyRegister.append(uniqueIdentifierOf(*reg));
    try {
        if (const int result = ReadRegisters(IdentificationsOf(everyRegister)); result != ReadDone) {
            printError(
                QStringLiteral("read failed with result %1: %2").arg(result).arg(ReadResultMeaning(result)));
            return false;
        }
    } catch (const std::exception& failure) {
        // The device password is not a number.
        printError(QStringLiteral("read failed: %1").arg(QString::fromUtf8(failure.what())));
        return false;
    }
    for (const QString& uniqueIdentifier : everyRegister) {
        try {
            ComposeVirtualValue(uniqueIdentifier);
        } catch (const std::exception&) {
            SetRegisterValue(uniqueIdentifier, UnknownValue);
        }
    }
    return true;
}

// The shown text of the register's current value, translated; "****" for
// the password registers.
QString shownText(const QString& uniqueIdentifier) {
    if (isPasswordRegister(uniqueIdentifier))
        return HiddenPasswordText;
    try {
        return TranslateKnownText(RegisterValueToText(uniqueIdentifier));
    } catch (const std::exception& error) {
        printError(QStringLiteral("%1: the value %2 cannot be shown: %3")
                       .arg(uniqueIdentifier)
                       .arg(GetRegisterValue(uniqueIdentifier))
                       .arg(QString::fromUtf8(error.what())));
        return {};
    }
}

struct Comparison {
    QString uniqueIdentifier;
    QString instrumentText;
    QString fileText;
    bool different = false;
};

} // namespace

int runDiff(const QStringList& arguments) {
    QStringList rest = arguments;
    const bool all = takeFlag(rest, QStringLiteral("--all"));
    const bool versionAccepted = takeFlag(rest, QStringLiteral("--yes"));
    InstrumentCommandLine commandLine;
    QString error;
    if (!parseInstrumentCommandLine(rest, false, commandLine, error)) {
        printError(error);
        printUsage();
        return ExitUsage;
    }
    if (commandLine.operands.size() != 1) {
        printError(QStringLiteral("give exactly one configuration file"));
        printUsage();
        return ExitUsage;
    }
    const QString fileName = commandLine.operands.first();
    if (!QFileInfo(fileName).isFile()) {
        printError(QStringLiteral("%1 is not a file").arg(fileName));
        return ExitUsage;
    }

    if (const int opened = openInstrumentSession(commandLine); opened != ExitSuccess)
        return opened == ExitFailure ? ExitInstrumentFailed : opened;
    const std::optional<ConfigurationValues> configuration =
        ReadConfiguration(fileName, [&](const QString& message) {
            if (versionAccepted) {
                QTextStream(stderr) << "confirmed: " << message << '\n';
                return true;
            }
            printError(message + QStringLiteral(" (compare anyway with --yes)"));
            return false;
        });
    if (!configuration)
        return ExitUsage;
    if (!readInstrument())
        return ExitInstrumentFailed;

    // The file's registers that the description has, in file order.
    QList<Comparison> comparisons;
    QList<qint64> fileValues;
    for (qsizetype i = 0; i < configuration->Registers.size(); ++i) {
        const QString key =
            configuration->Registers[i] ? configuration->Registers[i]->UniqueIdentifier : QString();
        if (!FindRegister(key)->information()) {
            printError(QStringLiteral("%1: \"%2\" names no register of the description; not compared")
                           .arg(fileName, key));
            continue;
        }
        comparisons.append({key, shownText(key), {}, false});
        fileValues.append(configuration->Values.value(i, -1));
    }

    // The file's values as current values, so that each text is shown with
    // the file's own decimal point, units and formulas; registers the file
    // lacks keep the instrument's values.
    for (qsizetype i = 0; i < comparisons.size(); ++i) {
        Comparison& comparison = comparisons[i];
        comparison.different = StoredConfigurationValue(GetRegisterValue(comparison.uniqueIdentifier)) !=
                               StoredConfigurationValue(fileValues[i]);
    }
    for (qsizetype i = 0; i < comparisons.size(); ++i)
        SetRegisterValue(comparisons[i].uniqueIdentifier, fileValues[i]);
    for (Comparison& comparison : comparisons)
        comparison.fileText = shownText(comparison.uniqueIdentifier);

    QTextStream out(stdout);
    const QChar tab = QLatin1Char('\t');
    bool anyDifferent = false;
    for (const Comparison& comparison : comparisons) {
        anyDifferent = anyDifferent || comparison.different;
        if (!all && !comparison.different)
            continue;
        if (all)
            out << (comparison.different ? "!" : "=") << tab;
        out << comparison.uniqueIdentifier << tab << comparison.instrumentText << tab << comparison.fileText
            << '\n';
    }
    return anyDifferent ? ExitDifferent : ExitEqual;
}

void printDiffUsage(FILE* stream) {
    printUsage(stream);
}
