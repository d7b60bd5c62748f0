// scan: finds the instruments on a serial port or behind a TCP host and
// port, without knowing their addresses or line settings, and tells which
// model each is. It only reads. One line per instrument found, as soon as it
// is found (or a JSON array at the end); on a terminal a progress line on
// standard error. Ctrl+C ends the search within one probe.
//
// A quick search (the default) tries the stored line setting and address
// first, then the scope's settings most common first, and stops at the
// first instrument; --full searches the whole scope and lists everything.
#include "BusScan.h"
#include "Catalogue.h"
#include "CliArguments.h"
#include "Commands.h"
#include "InstrumentSession.h"
#include "Settings.h"
#include "Terminal.h"
#include "Translation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <atomic>
#include <cstdio>

namespace {

// Bounds that --addresses accepts; an address outside 1 to 255 is a usage error.
constexpr int LowestAddress = 1;
constexpr int HighestAddress = 255;
// Upper end of the default address list: without --addresses, 1 to 247 are probed, the highest
// Modbus address for a single device, so 248 to 255 are tried only when listed.
constexpr int HighestUsualAddress = 247;

// Printed for --help and when the command line does not give exactly one link option.
void printUsage() {
    QTextStream(stderr)
        << "usage: vantrel-cli scan (--serial DEV | --tcp HOST:PORT | --rtu-over-tcp HOST:PORT) [OPTIONS]\n"
           "  --addresses LIST         addresses (units over TCP) to probe: 1-247 (default), 5, 1-10,20\n"
           "  --bauds LIST|all         serial: baud rates to try, e.g. 9600,19200\n"
           "  --parities LIST|all      serial: none, even, odd (mark, space)\n"
           "  --stop-bits LIST|all     serial: 1, 2\n"
           "                           (default: what the catalogue's descriptions support;\n"
           "                           all: every rate of 1200 to 256000, none/even/odd, 1 and 2)\n"
           "  --full                   search the whole scope and list everything (default: stop at\n"
           "                           the first instrument, trying the stored settings first)\n"
           "  --timeout MS             turnaround allowance of each probe beyond the bytes' time on\n"
           "                           the wire (default 50)\n"
           "  --json                   print a JSON array at the end instead of lines\n"
           "Each line: ADDRESS BAUD PARITY STOP-BITS IDENTIFIER HARDWARE FIRMWARE MODEL, tab-separated\n"
           "('-' where there is nothing). Exit status: 0 an instrument was found, 1 none, 2 a wrong\n"
           "command line.\n";
}

// "1-247", "5", "1-10,20".
QList<int> parseAddresses(const QString& text) {
    // Addresses come out in the order they are first named, each once: "1-3,2,7" gives 1, 2, 3, 7.
    QList<int> addresses;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QStringList bounds = part.split(QLatin1Char('-'));
        bool firstOk = false;
        // A single number has no second bound to parse, so its bound counts as read; with two
        // bounds this becomes true only if the text after the dash converts.
        bool lastOk = bounds.size() == 1;
        // bounds.value(0) gives an empty string rather than failing, so an empty part, as in
        // "1,,2", does not convert and is refused.
        const int first = bounds.value(0).trimmed().toInt(&firstOk);
        const int last = bounds.size() == 2 ? bounds[1].trimmed().toInt(&lastOk) : first;
        // Three or more pieces ("1-2-3"), a non-number, a bound outside 1 to 255 or a reversed
        // range such as "10-1" rejects the whole option; checking first against the lowest and
        // last against the highest is enough because first may not exceed last.
        if (bounds.size() > 2 || !firstOk || !lastOk || first < LowestAddress || last > HighestAddress ||
            first > last)
            throw UsageError{QStringLiteral("--addresses: \"%1\" is not an address or a range from %2 to %3")
                                 .arg(part)
                                 .arg(LowestAddress)
                                 .arg(HighestAddress)};
        for (int address = first; address <= last; ++address) {
            // Overlapping parts such as "1-10,5-12" add only 11 and 12 for the second part.
            if (!addresses.contains(address))
                addresses.append(address);
        }
    }
    return addresses;
}

// A list of numbers, or "all".
std::optional<QList<int>> parseNumbers(const std::optional<QString>& text, const QString& option,
                                       const QList<int>& all, const QList<int>& allowed) {
    // An absent option stays empty, which leaves the choice to PlanScanRequest; the usage names
    // what the catalogue's descriptions support as that default.
    if (!text)
        return std::nullopt;
    // "all" must be the whole text; "all,9600" is parsed as numbers and refused.
    if (*text == QLatin1String("all"))
        return all;
    QList<int> values;
    for (const QString& part : text->split(QLatin1Char(','))) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        // Each number must be one of allowed; duplicates are dropped and the first order kept, so
        // "19200,9600,19200" gives 19200, 9600.
        if (!ok || !allowed.contains(value))
            throw UsageError{
                QStringLiteral("%1: \"%2\" is not one of the values allowed here").arg(option, part)};
        if (!values.contains(value))
            values.append(value);
    }
    return values;
}

// Works like parseNumbers, but the names go through ParityCodeOf and the list holds their codes;
// an absent option again leaves the choice to the planner.
std::optional<QList<int>> parseParities(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    if (*text == QLatin1String("all"))
        return AllScanParityCodes();
    QList<int> codes;
    for (const QString& part : text->split(QLatin1Char(','))) {
        const std::optional<int> code = ParityCodeOf(part.trimmed());
        if (!code)
            throw UsageError{
                QStringLiteral("--parities: \"%1\" is not none, even, odd, mark or space").arg(part)};
        if (!codes.contains(*code))
            codes.append(*code);
    }
    return codes;
}

// "HOST:PORT".
ScanTarget tcpTarget(const QString& text, ScanTarget::Kind kind, const QString& option) {
    // The last colon splits host from port, so a host that holds colons keeps everything before
    // the final one; "plc:502" gives host "plc" and port 502.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    // With no colon, or one at the very start (":502", no host), ok stays false and the text is
    // refused.
    const int port = colon > 0 ? text.mid(colon + 1).toInt(&ok) : 0;
    // The port must lie in 1 to 65535 before it is narrowed to 16 bits below.
    if (!ok || port < 1 || port > 65535)
        throw UsageError{QStringLiteral("%1: \"%2\" is not HOST:PORT").arg(option, text)};
    ScanTarget target;
    target.kind = kind;
    target.host = text.left(colon).toStdString();
    target.tcpPort = static_cast<std::uint16_t>(port);
    return target;
}

QString modelText(const FoundInstrument& instrument) {
    // The cases run from most to least known: a catalogue model that matches, then a description
    // with the same identifier whose versions are not supported, then an answer without any
    // identifier, whose exception code is printed as two hex digits (11 gives "0b"), and last an
    // identifier that no description has.
    if (instrument.model)
        return TranslateKnownText(instrument.model->About.ComercialName);
    if (instrument.sameIdentifier)
        return QStringLiteral("unsupported version of %1")
            .arg(TranslateKnownText(instrument.sameIdentifier->About.ComercialName));
    if (!instrument.identifier)
        return QStringLiteral("unknown (exception %1)")
            .arg(int(instrument.exceptionCode), 2, 16, QLatin1Char('0'));
    return QStringLiteral("unknown");
}

QString numberOrDash(const std::optional<qint64>& value) {
    return value ? QString::number(*value) : QStringLiteral("-");
}

// One tab-separated line in the column order that the usage gives; the three line-setting columns
// and any value that was not read become '-'.
QString resultLine(const FoundInstrument& instrument) {
    const std::optional<LineSetting>& line = instrument.line;
    return QStringList{QString::number(instrument.address),
                       line ? QString::number(line->baudRate) : QStringLiteral("-"),
                       line ? ParityName(line->parityCode) : QStringLiteral("-"),
                       line ? QString::number(line->stopBits) : QStringLiteral("-"),
                       numberOrDash(instrument.identifier),
                       numberOrDash(instrument.hardwareVersion),
                       numberOrDash(instrument.firmwareVersion),
                       modelText(instrument)}
        .join(QLatin1Char('\t'));
}

// A value that was not read becomes JSON null, so every object carries the same keys.
QJsonValue jsonNumber(const std::optional<qint64>& value) {
    return value ? QJsonValue(static_cast<double>(*value)) : QJsonValue();
}

QJsonObject resultObject(const FoundInstrument& instrument) {
    const std::optional<LineSetting>& line = instrument.line;
    QJsonObject object{
        {"address", instrument.address},
        {"baud", line ? QJsonValue(line->baudRate) : QJsonValue()},
        {"parity", line ? QJsonValue(ParityName(line->parityCode)) : QJsonValue()},
        {"stopBits", line ? QJsonValue(line->stopBits) : QJsonValue()},
        {"identifier", jsonNumber(instrument.identifier)},
        {"hardwareVersion", jsonNumber(instrument.hardwareVersion)},
        {"firmwareVersion", jsonNumber(instrument.firmwareVersion)},
        {"model", instrument.model ? QJsonValue(TranslateKnownText(instrument.model->About.ComercialName))
                                   : QJsonValue()},
        {"productName", instrument.model ? QJsonValue(instrument.model->About.ProductName) : QJsonValue()},
        {"description", modelText(instrument)},
    };
    // exceptionCode is added only when no identifier was read, the same case in which modelText
    // reports the exception.
    if (!instrument.identifier)
        object.insert("exceptionCode", instrument.exceptionCode);
    return object;
}

// Flushed at once so each found instrument and each progress update appears while the search still
// runs, even when the stream is a pipe or a file.
void printLine(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// "1:05"
QString minutesAndSeconds(std::chrono::microseconds time) {
    // Rounded up, so 0.2 s left shows 0:01 rather than 0:00; 65 s gives "1:05".
    const long long seconds = std::chrono::ceil<std::chrono::seconds>(time).count();
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

int runScan(const QStringList& arguments) {
    QStringList rest = arguments;
    // --help is looked for before anything else, so it succeeds even next to options that would be
    // refused.
    if (takeFlag(rest, QStringLiteral("--help"))) {
        printUsage();
        return ExitSuccess;
    }
    // Each takeOption and takeFlag removes what it finds from rest, so whatever remains afterwards
    // was not understood.
    const std::optional<QString> serial = takeOption(rest, QStringLiteral("--serial"));
    const std::optional<QString> tcp = takeOption(rest, QStringLiteral("--tcp"));
    const std::optional<QString> rtuOverTcp = takeOption(rest, QStringLiteral("--rtu-over-tcp"));
    const std::optional<QString> addressText = takeOption(rest, QStringLiteral("--addresses"));
    const std::optional<QString> baudText = takeOption(rest, QStringLiteral("--bauds"));
    const std::optional<QString> parityText = takeOption(rest, QStringLiteral("--parities"));
    const std::optional<QString> stopText = takeOption(rest, QStringLiteral("--stop-bits"));
    const std::optional<QString> timeoutText = takeOption(rest, QStringLiteral("--timeout"));
    const bool full = takeFlag(rest, QStringLiteral("--full"));
    const bool json = takeFlag(rest, QStringLiteral("--json"));
    // Leftover options are refused first; anything still left after that is a stray operand.
    rejectUnknownOptions(rest);
    if (!rest.isEmpty())
        throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(rest.first())};
    // Counts the link options given; none, two or three of them is a usage error.
    if (int(serial.has_value()) + int(tcp.has_value()) + int(rtuOverTcp.has_value()) != 1) {
        printUsage();
        throw UsageError{QStringLiteral("give exactly one of --serial, --tcp and --rtu-over-tcp")};
    }

    ScanScope scope;
    if (serial) {
        if (serial->isEmpty())
            throw UsageError{QStringLiteral("--serial needs a port")};
        // A serial scope sets only the port name here; the line settings to try come from --bauds,
        // --parities and --stop-bits below.
        scope.target.serialPort = serial->toStdString();
    } else {
        scope.target =
            tcp ? tcpTarget(*tcp, ScanTarget::Kind::ModbusTcp, QStringLiteral("--tcp"))
                : tcpTarget(*rtuOverTcp, ScanTarget::Kind::RtuOverTcp, QStringLiteral("--rtu-over-tcp"));
        // Over TCP there is no serial line to set, so the line options are refused rather than
        // ignored.
        if (baudText || parityText || stopText)
            throw UsageError{QStringLiteral("--bauds, --parities and --stop-bits are for --serial")};
    }
    if (addressText) {
        scope.addresses = parseAddresses(*addressText);
    } else {
        for (int address = LowestAddress; address <= HighestUsualAddress; ++address)
            scope.addresses.append(address);
    }
    // Any rate in AllScanBaudRates may be named, and "all" takes every one of them; the same holds
    // for the stop bits below.
    scope.baudRates =
        parseNumbers(baudText, QStringLiteral("--bauds"), AllScanBaudRates(), AllScanBaudRates());
    scope.parityCodes = parseParities(parityText);
    scope.stopBits =
        parseNumbers(stopText, QStringLiteral("--stop-bits"), AllScanStopBits(), AllScanStopBits());
    // The allowance is added to each probe's time on the wire, and 0 is accepted; without
    // --timeout the scope keeps its own default.
    if (timeoutText) {
        const qint64 allowance = parseInteger(*timeoutText, QStringLiteral("--timeout"));
        if (allowance < 0 || allowance > 60000)
            throw UsageError{QStringLiteral("--timeout: give 0 to 60000 milliseconds")};
        scope.turnaroundAllowance = std::chrono::milliseconds(allowance);
    }
    scope.full = full;

    // The stored communication settings are loaded because the quick search tries their line
    // setting and address first; the languages serve TranslateKnownText, and the catalogue
    // supplies the descriptions to identify against.
    LoadSettings();
    LoadLanguages();
    loadCatalogue();
    const QList<Device*> descriptions = listDevices();
    const IdentificationPlan plan = PlanIdentification(descriptions);
    // Without a description that says how to read its identification no instrument could be told
    // apart, so the scan does not start and the exit code is 1.
    if (plan.candidates.empty()) {
        printError(QStringLiteral("the catalogue holds no description whose identification can be read"));
        return ExitFailure;
    }
    const ScanRequest request = PlanScanRequest(scope, descriptions, GetCommunicationSettings());

    // Ctrl+C only asks the search to stop; the request is passed on before
    // each address, so the search ends within one probe with the port closed.
    Terminal::catchStopRequests();
    // Starts from the current stop state; the progress callback sets it once Ctrl+C has come, and
    // RunBusScan looks at it between probes.
    std::atomic<bool> cancelRequested = Terminal::stopRequested();
    // The progress line is drawn only when standard error takes escape sequences; otherwise
    // nothing is written over.
    const bool progressShown = Terminal::enableEscapeSequences(Terminal::Stream::Error);
    // Carriage return plus erase-line removes the progress line, so a result or message that
    // follows starts on a clean line.
    const auto clearProgress = [progressShown] {
        if (progressShown)
            printLine(stderr, QStringLiteral("\r\x1b[K"));
    };
    ScanObserver observer;
    observer.progress = [&](const ScanProgress& progress) {
        // The stop check comes before the test for shown progress, so Ctrl+C is passed on even
        // when no progress is drawn.
        if (Terminal::stopRequested())
            cancelRequested = true;
        if (!progressShown)
            return;
        // A plan of zero steps shows 0%; otherwise the integer share of steps done, for example 37
        // of 250 steps gives 14.
        const int percent =
            progress.stepsPlanned == 0 ? 0 : static_cast<int>(100 * progress.stepsDone / progress.stepsPlanned);
        // With a line setting the position reads like "<line setting>, address 17"; without one,
        // as for units over TCP, it reads "unit 17".
        const QString where = progress.line ? LineSettingText(*progress.line) + QStringLiteral(", address ")
                                            : QStringLiteral("unit ");
        printLine(stderr, QStringLiteral("\r\x1b[K%1%2  %3%  %4 left")
                              .arg(where)
                              .arg(progress.address)
                              .arg(percent)
                              .arg(minutesAndSeconds(progress.timeLeft)));
    };
    observer.found = [&](const FoundInstrument& instrument) {
        // In JSON mode nothing is printed per instrument; the array is built from outcome.found
        // once the search ends.
        if (json)
            return;
        clearProgress();
        printLine(stdout, resultLine(instrument) + QLatin1Char('\n'));
    };

    const std::unique_ptr<ScanProber> prober = MakeScanProber(request.target);
    // A std::atomic cannot be copied, so the search works on this very flag, and setting it in the
    // progress callback reaches the running search.
    const ScanOutcome outcome = RunBusScan(request, plan, *prober, observer, cancelRequested);
    // The last progress line is wiped before the results and messages that follow.
    clearProgress();

    if (json) {
        QJsonArray found;
        for (const FoundInstrument& instrument : outcome.found)
            found.append(resultObject(instrument));
        printLine(stdout, QString::fromUtf8(QJsonDocument(found).toJson(QJsonDocument::Indented)));
    }
    // A failed port and a cancellation are reported whether or not anything was found.
    if (outcome.end == ScanEnd::PortFailed)
        printError(QString::fromStdString(outcome.failure));
    else if (outcome.end == ScanEnd::Cancelled)
        printError(QStringLiteral("search cancelled"));
    // "no instrument found" only follows a search that ran to its end, so a cancelled or failed
    // search is not reported as an empty one.
    if (outcome.found.empty() && outcome.end == ScanEnd::Finished)
        printError(QStringLiteral("no instrument found"));
    // Any instrument found gives 0, even after Ctrl+C or a port failure; otherwise 1, as the exit
    // status in the usage says.
    return outcome.found.empty() ? ExitFailure : ExitSuccess;
}
