// batch: applies a configuration file to a series of instruments as the
// batch page does. Each instrument is reached at the connection's address
// and receives the next address of --addresses; between instruments the
// command waits for Enter (end of input ends the batch) unless --no-wait.
// The password check has no prompt, so a mismatch ends the batch. Prints
// one line per instrument: "NEW-ADDRESS<TAB>WRITES<TAB>RESULT", WRITES being
// the register writes the instrument confirmed.
#include "BatchConfiguration.h"
#include "CliArguments.h"
#include "Commands.h"
#include "ConfigurationWorkflow.h"
#include "InstrumentSession.h"
#include "Settings.h"

#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <exception>

namespace {

// Writes to stderr unless printBatchUsage passes another stream.
void printUsage(FILE* stream = stderr) {
    QTextStream(stream)
        << "usage: vantrel-cli batch FILE.cfg --addresses N[,N...] [--no-wait] [OPTIONS]\n"
           "  --addresses N[,N...]     the new Modbus address of each instrument, in turn (1 to 255)\n"
           "  --no-wait                go on to the next instrument without waiting for Enter\n"
        << instrumentOptionsUsage(true)
        << "The file's access password becomes the device password unless --password is given;\n"
           "--yes accepts a file saved with another description version.\n";
}

// Each comma-separated part is trimmed and must be 1 to 255; an empty part, as from a trailing
// comma, fails toInt. The UsageError is not caught in runBatch.
QList<int> parseAddresses(const QString& text) {
    QList<int> addresses;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool isNumber = false;
        const int address = part.trimmed().toInt(&isNumber);
        if (!isNumber || address < 1 || address > 255)
            throw UsageError{QStringLiteral("--addresses: \"%1\" is not a number from 1 to 255").arg(part)};
        addresses.append(address);
    }
    return addresses;
}

// Waits for Enter on standard input; false at the end of input.
bool waitForEnter(int nextAddress) {
    std::fprintf(
        stderr,
        "Connect the next instrument (new address %d) and press Enter; end of input ends the batch.\n",
        nextAddress);
    std::fflush(stderr);
    // Reads up to the newline; end of input before a newline returns false, even after some
    // characters were typed.
    for (int c = std::getchar(); c != '\n'; c = std::getchar())
        if (c == EOF)
            return false;
    return true;
}

} // namespace

int runBatch(const QStringList& arguments) {
    QStringList rest = arguments;
    // Taken out first, so the remaining list holds only what parseInstrumentCommandLine is given.
    const std::optional<QString> addressText = takeOption(rest, QStringLiteral("--addresses"));
    const bool noWait = takeFlag(rest, QStringLiteral("--no-wait"));
    InstrumentCommandLine commandLine;
    QString error;
    if (!parseInstrumentCommandLine(rest, true, commandLine, error)) {
        printError(error);
        printUsage();
        return ExitUsage;
    }
    if (commandLine.operands.size() != 1 || !addressText) {
        printError(commandLine.operands.size() != 1 ? QStringLiteral("give exactly one configuration file")
                                                    : QStringLiteral("--addresses is required"));
        printUsage();
        return ExitUsage;
    }
    const QList<int> addresses = parseAddresses(*addressText);
    const QString fileName = commandLine.operands.first();
    // Checked before the session opens, so a wrong path fails without contacting an instrument.
    if (!QFileInfo(fileName).isFile()) {
        printError(QStringLiteral("%1 is not a file").arg(fileName));
        return ExitUsage;
    }

    if (const int opened = openInstrumentSession(commandLine); opened != ExitSuccess)
        return opened;
    // The callback decides on each question ReadConfiguration raises: with --yes the message is
    // echoed and accepted; otherwise it is printed with the hint and refused.
    const std::optional<ConfigurationValues> configuration =
        ReadConfiguration(fileName, [&](const QString& message) {
            if (commandLine.confirmed) {
                QTextStream(stderr) << "confirmed: " << message << '\n';
                return true;
            }
            printError(message + QStringLiteral(" (continue with --yes)"));
            return false;
        });
    if (!configuration)
        return ExitFailure;

    QList<BatchInstrumentReport> reports;
    try {
        const BatchLoad load = LoadBatchConfiguration(configuration->Registers, configuration->Values);
        // Applied after LoadBatchConfiguration, since the usage says --password takes precedence
        // over the file's access password.
        if (commandLine.password)
            SetDevicePassword(*commandLine.password);
        QStringList cellTexts;
        for (const BatchGridRow& row : load.ScreenRows)
            cellTexts.append(row.Value);

        // Shared by both hooks. askAddress uses up an address; askNextInstrument only looks at
        // addresses[next], so the prompt names the address handed out next. For "5,6", instrument
        // one gets 5, the prompt names 6, and after 6 both hooks report nothing left.
        qsizetype next = 0;
        BatchHooks hooks;
        hooks.askAddress = [&](const QString&) -> std::optional<QString> {
            if (next >= addresses.size())
                return std::nullopt;
            return QString::number(addresses[next++]);
        };
        hooks.askNextInstrument = [&] {
            if (next >= addresses.size())
                return false;
            // With --no-wait the || short-circuits and standard input is never read.
            return noWait || waitForEnter(addresses[next]);
        };
        // Every instrument receives the same cell texts, taken once from the load's screen rows.
        hooks.cellTexts = [&] { return cellTexts; };
        reports = RunBatch(load.State, hooks);
    } catch (const std::exception& failure) {
        // An expression of the description failed while the file was taken.
        printError(QStringLiteral("batch failed: %1").arg(QString::fromUtf8(failure.what())));
        return ExitFailure;
    }

    QTextStream out(stdout);
    // Empty reports count as failure; success needs every instrument Configured.
    bool allConfigured = !reports.isEmpty();
    for (const BatchInstrumentReport& report : reports) {
        out << report.address << '\t' << report.registersWritten << '\t' << BatchResultName(report.result)
            << '\n';
        allConfigured = allConfigured && report.result == BatchInstrumentResult::Configured;
    }
    return allConfigured ? ExitSuccess : ExitFailure;
}

void printBatchUsage(FILE* stream) {
    printUsage(stream);
}
