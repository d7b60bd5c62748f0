// monitor: the monitoring list of the instrument's interface description,
// read and shown again and again, like the monitoring list of the
// configuration page: the dynamic registers are read at every refresh, the
// others once. On a terminal the screen is redrawn in place; otherwise each
// refresh is a block of lines, the blocks separated by a blank line.
//
// A block: a header line with the device and the time, then one line per
// displayable register of the list, its name as the page shows it
// ("<expanded name> (<mnemonic>)") and its shown text. A refresh whose read
// fails says so in its block; monitoring goes on. Only an instrument that
// has never answered ends the command (exit 1).
#include "Catalogue.h"
#include "CliArguments.h"
#include "Commands.h"
#include "CommunicationController.h"
#include "DataPaths.h"
#include "InstrumentSession.h"
#include "InterfaceReader.h"
#include "PageTimers.h"
#include "RegisterIdentifications.h"
#include "RegisterValues.h"
#include "ScreenDisplay.h"
#include "Settings.h"
#include "Terminal.h"
#include "Translation.h"
#include "VirtualRegisters.h"
#include "WorkflowMessages.h"

#include <QDateTime>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <exception>

namespace {

constexpr qint64 LongestInterval = 24LL * 60 * 60 * 1000;

void printUsage(FILE* stream = stderr) {
    QTextStream(stream)
        << "usage: vantrel-cli monitor [--interval MS] [--count N] [--interface FILE.kid] [OPTIONS]\n"
           "  --interval MS            time from one refresh to the next (default "
        << ConfigurationPage::FirstMonitoringIntervalMs
        << ")\n"
           "  --count N                stop after N refreshes (default: until Ctrl+C)\n"
           "  --interface FILE.kid     take the monitoring list from this interface description\n"
           "                           (default: the catalogue's for the instrument)\n"
        << instrumentOptionsUsage(false);
}

// The monitoring list of the current device: from the interface
// description file, or from the catalogue (which recognition has loaded
// already). Empty, with the reason in `error`, when there is none.
RegisterIdentificationList monitoringList(const std::optional<QString>& interfaceFile,
                                          bool loadCatalogueFirst, QString& error) {
    const DeviceIdentification& device = CurrentDeviceRef().Identification;
    if (interfaceFile) {
        QString failure;
        const InterfaceStructure interface = readInterfaceDescription(*interfaceFile, &failure);
        if (!failure.isEmpty()) {
            error = QStringLiteral("%1 could not be read: %2").arg(*interfaceFile, failure);
            return {};
        }
        // The catalogue pairs the two descriptions by these numbers only.
        if (!interface.Identification.DeviceIdentification.sameNumbers(device)) {
            error = QStringLiteral("%1 does not belong to the description (other identifier, versions or "
                                   "firmware)")
                        .arg(*interfaceFile);
            return {};
        }
        if (interface.Monitoring.Registers.isEmpty())
            error = QStringLiteral("%1 has no monitoring list").arg(*interfaceFile);
        return interface.Monitoring.Registers;
    }
    if (loadCatalogueFirst)
        loadCatalogue();
    const InterfaceStructure interface = findInterfaceDescription(device);
    if (interface.Monitoring.Registers.isEmpty())
        error = QStringLiteral(
                    "no monitoring list for device identifier %1: the catalogue of %2 has no interface "
                    "description with a monitoring list for it (give one with --interface FILE.kid)")
                    .arg(device.DeviceIdentifier)
                    .arg(QString::fromStdString(DataPaths::dataDirectory().string()));
    return interface.Monitoring.Registers;
}

// Reads the registers of the list whose value is unknown; the result of
// ReadRegisters (ReadDone when nothing had to be read).
int readUnknownValues(const RegisterIdentificationList& registers) {
    RegisterIdentificationList unknown;
    for (const auto& reg : registers)
        if (reg && GetRegisterValue(reg->UniqueIdentifier) == UnknownValue)
            unknown.append(reg);
    return unknown.isEmpty() ? ReadDone : ReadRegisters(unknown);
}

struct Refresh {
    GridRows rows;
    int readResult = ReadDone;
    QString failure;          // an expression of the description failed
    QStringList unknownTexts; // rows shown as unknown, and why
};

// One refresh as the page's monitoring tick makes it, without messages:
// the result of the read is kept for the block instead. The page has read
// what the list's visibility and texts depend on (a channel's mode, the
// decimal point) for the screen it showed first; here they are read before
// the rows are chosen.
Refresh refreshMonitoring(const RegisterIdentificationList& monitoringList) {
    Refresh refresh;
    const auto keepFirstFailure = [&refresh](int result) {
        if (refresh.readResult == ReadDone)
            refresh.readResult = result;
    };
    try {
        keepFirstFailure(readDependencies(IdentifiersOf(monitoringList)));
        const RegisterIdentificationList monitored = ConfigurationPage::DisplayableRegisters(monitoringList);
        keepFirstFailure(readUnknownValues(monitored));
        keepFirstFailure(readUnknownValues(VirtualComponents(monitored)));
        // Before the rows are made: that forgets the dynamic values.
        QStringList unknown;
        for (const QString& uniqueIdentifier : IdentifiersOf(monitored)) {
            if (const QString note = unknownTextNote(uniqueIdentifier); !note.isEmpty()) {
                unknown.append(uniqueIdentifier);
                refresh.unknownTexts.append(note);
            }
        }
        refresh.rows =
            ConfigurationPage::FillEditorRows(monitored, ConfigurationPage::RowNames::NameAndMnemonic);
        for (GridRow& row : refresh.rows)
            if (unknown.contains(row.UniqueIdentifier))
                row.Value.clear();
        ConfigurationPage::ForgetDynamicComponents(monitored);
    } catch (const std::exception& error) {
        refresh.failure = QString::fromUtf8(error.what());
    }
    return refresh;
}

QString headerLine() {
    const Device& device = CurrentDeviceRef();
    const DeviceIdentification& id = device.Identification;
    return QStringLiteral("%1 (ID %2, firmware %3, hardware %4)  %5")
        .arg(TranslateKnownText(device.About.ComercialName))
        .arg(id.DeviceIdentifier)
        .arg(id.FirmwareVersion)
        .arg(id.HardwareVersion)
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString communicationText(int readResult) {
    const StringsList::String text = CommunicationResultText(readResult);
    return text == StringsList::NoText ? ReadResultMeaning(readResult) : GetText(text);
}

QString blockText(const Refresh& refresh) {
    QString block = headerLine() + QLatin1Char('\n');
    qsizetype width = 0;
    for (const GridRow& row : refresh.rows)
        width = std::max(width, row.Name.size());
    for (const GridRow& row : refresh.rows)
        block += row.Name.leftJustified(width) + QStringLiteral("  ") + row.Value + QLatin1Char('\n');
    if (refresh.readResult != ReadDone)
        block += QStringLiteral("! ") + communicationText(refresh.readResult) + QLatin1Char('\n');
    if (!refresh.failure.isEmpty())
        block += QStringLiteral("! ") + refresh.failure + QLatin1Char('\n');
    for (const QString& note : refresh.unknownTexts)
        block += QStringLiteral("! ") + note + QLatin1Char('\n');
    return block;
}

void printText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int runMonitor(const QStringList& arguments) {
    QStringList rest = arguments;
    const std::optional<QString> intervalText = takeOption(rest, QStringLiteral("--interval"));
    const std::optional<QString> countText = takeOption(rest, QStringLiteral("--count"));
    const std::optional<QString> interfaceFile = takeOption(rest, QStringLiteral("--interface"));
    InstrumentCommandLine commandLine;
    QString error;
    if (!parseInstrumentCommandLine(rest, false, commandLine, error) || !commandLine.operands.isEmpty()) {
        printError(error.isEmpty()
                       ? QStringLiteral("unexpected argument \"%1\"").arg(commandLine.operands.first())
                       : error);
        printUsage();
        return ExitUsage;
    }
    const qint64 interval = intervalText ? parseInteger(*intervalText, QStringLiteral("--interval"))
                                         : ConfigurationPage::FirstMonitoringIntervalMs;
    const qint64 count = countText ? parseInteger(*countText, QStringLiteral("--count")) : 0;
    if (interval < 0 || interval > LongestInterval)
        throw UsageError{QStringLiteral("--interval: give 0 to %1 milliseconds").arg(LongestInterval)};
    if (countText && count < 1)
        throw UsageError{QStringLiteral("--count: give 1 or more refreshes")};

    if (const int opened = openInstrumentSession(commandLine); opened != ExitSuccess)
        return opened;
    const RegisterIdentificationList monitored =
        monitoringList(interfaceFile, !commandLine.deviceFile.isEmpty(), error);
    if (!error.isEmpty()) {
        printError(error);
        return ExitUsage;
    }

    // Ctrl+C ends the wait between refreshes, and the command with exit 0.
    Terminal::catchStopRequests();
    // The results go into the blocks; the log stays on with --verbose.
    SetShowMessages(false);
    SetShowActivity(commandLine.verbose);
    const bool onTerminal = Terminal::enableEscapeSequences(Terminal::Stream::Output);
    // A recognised instrument has answered already.
    bool answered = commandLine.deviceFile.isEmpty();
    auto next = std::chrono::steady_clock::now();
    for (qint64 done = 0; !Terminal::stopRequested() && (count == 0 || done < count); ++done) {
        if (done > 0 && !Terminal::waitUntil(next))
            break;
        next = std::chrono::steady_clock::now() + std::chrono::milliseconds(interval);
        const Refresh refresh = refreshMonitoring(monitored);
        if (Terminal::stopRequested())
            break; // the signal may have cut the read short: no block from it
        if (refresh.readResult != ReadDone && !answered) {
            printError(QStringLiteral("the instrument does not answer: %1 (read result %2: %3)")
                           .arg(communicationText(refresh.readResult))
                           .arg(refresh.readResult)
                           .arg(ReadResultMeaning(refresh.readResult)));
            return ExitFailure;
        }
        answered = answered || refresh.readResult == ReadDone;
        // Home and erase on a terminal, so that the block stays in place.
        const QString separator = onTerminal ? QStringLiteral("\x1b[H\x1b[2J")
                                  : done > 0 ? QStringLiteral("\n")
                                             : QString();
        printText(separator + blockText(refresh));
    }
    return ExitSuccess;
}

void printMonitorUsage(FILE* stream) {
    printUsage(stream);
}
