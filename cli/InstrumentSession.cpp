/*
 * Shared steps of the commands that talk to an instrument. parseInstrumentCommandLine checks the
 * link, device, password and confirmation options, tries each link flag on a scratch copy of the
 * communication settings, and keeps every other argument as an operand. openInstrumentSession then
 * loads the stored settings, lays the recorded link flags over them, and makes a description
 * current, either from --device or by recognising the instrument through the catalogue, before it
 * sets any password given. After that, readDependencies fetches the registers that expressions and
 * virtual components need, and registerLine formats one register as identifier, raw value and
 * text, tab-separated, with password registers hidden.
 */
#include "InstrumentSession.h"

#include "Catalogue.h"
#include "CommunicationController.h"
#include "DeviceReader.h"
#include "Log.h"
#include "Recognition.h"
#include "RegisterIdentifications.h"
#include "RegisterValues.h"
#include "Registers.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "TextInputs.h"
#include "Translation.h"
#include "ValueFormatting.h"
#include "VirtualRegisters.h"
#include "WriteRules.h"

#include <cstdio>
#include <exception>
#include <iterator>

namespace {

// The options that shape the link; they are checked while parsing and replayed over the stored
// settings in openInstrumentSession.
const QStringList LinkOptions = {"--serial", "--baud",         "--parity",  "--stop-bits",
                                 "--tcp",    "--rtu-over-tcp", "--address", "--timeout"};

// Written as UTF-8 bytes and flushed at once, so messages and the communication log appear as they
// happen.
void printText(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Any text that is not a whole number, or that lies outside lowest to highest inclusive, gives
// nothing.
std::optional<int> integerIn(const QString& text, int lowest, int highest) {
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    if (!isNumber || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// "HOST:PORT" into the TCP fields.
bool applyEndpoint(ParametersCommunication& settings, const QString& text) {
    // The last colon separates the port, so "host:502" gives host "host" and port 502; a colon at
    // the start means there is no host and is refused.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const std::optional<int> port = integerIn(text.mid(colon + 1), 1, 65535);
    if (!port)
        return false;
    // The TCP fields change only after both host and port have passed.
    settings.IpUrl = text.left(colon).toUtf8();
    settings.TcpPort = *port;
    return true;
}

// Puts one link flag over the settings; the reason when its value is wrong.
QString applyLinkFlag(ParametersCommunication& settings, const QString& name, const QString& value) {
    if (name == QLatin1String("--serial")) {
        const QByteArray port = value.toLocal8Bit();
        // The name goes into the fixed array Port, which must keep at least one byte for the
        // terminating zero, so an array of N bytes takes 1 to N-1 characters.
        if (port.isEmpty() || port.size() >= static_cast<qsizetype>(settings.Port.size()))
            return QStringLiteral("--serial: the port name must have 1 to %1 characters")
                .arg(settings.Port.size() - 1);
        // Choosing --serial also switches the link to serial, code 0; --tcp and --rtu-over-tcp set
        // code 1.
        settings.ConnectionType = 0;
        // Cleared first so that no bytes of a longer earlier name stay behind the new one.
        settings.Port.fill('\0');
        std::copy(port.begin(), port.end(), settings.Port.begin());
        return {};
    }
    if (name == QLatin1String("--baud")) {
        const std::optional<int> rate = integerIn(value, 1, 10000000);
        // The rate must be one of BaudRates; the settings keep its position in that table, not the
        // rate itself.
        const auto* found =
            rate ? std::find(std::begin(BaudRates), std::end(BaudRates), *rate) : std::end(BaudRates);
        if (found == std::end(BaudRates))
            return QStringLiteral("--baud: \"%1\" is not one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, "
                                  "115200, 256000")
                .arg(value);
        settings.BaudRateIndex = static_cast<int>(found - std::begin(BaudRates));
        return {};
    }
    if (name == QLatin1String("--parity")) {
        const QStringList parities = {"even", "odd", "none", "mark", "space"};
        // The code kept is the position in this list: even 0, odd 1, none 2, mark 3, space 4.
        const qsizetype code = parities.indexOf(value);
        if (code < 0)
            return QStringLiteral("--parity: \"%1\" is not even, odd, none, mark or space").arg(value);
        settings.ParitySetting = static_cast<int>(code);
        return {};
    }
    if (name == QLatin1String("--stop-bits")) {
        const std::optional<int> bits = integerIn(value, 1, 2);
        if (!bits)
            return QStringLiteral("--stop-bits: \"%1\" is not 1 or 2").arg(value);
        // Stop bits are kept as a code: 1 stop bit is 0, 2 stop bits are 1.
        settings.StopBitsCode = *bits == 1 ? 0 : 1;
        return {};
    }
    if (name == QLatin1String("--tcp") || name == QLatin1String("--rtu-over-tcp")) {
        if (!applyEndpoint(settings, value))
            return QStringLiteral("%1: \"%2\" is not HOST:PORT").arg(name, value);
        settings.ConnectionType = 1;
        // Both TCP options fill the same endpoint fields and differ only in TcpProtocol: 0 for
        // --tcp, 1 for --rtu-over-tcp.
        settings.TcpProtocol = name == QLatin1String("--tcp") ? 0 : 1;
        return {};
    }
    if (name == QLatin1String("--address")) {
        const std::optional<int> address = integerIn(value, 1, 255);
        if (!address)
            return QStringLiteral("--address: \"%1\" is not a number from 1 to 255").arg(value);
        settings.ModbusAddress = *address;
        return {};
    }
    if (name == QLatin1String("--timeout")) {
        const std::optional<int> timeout = integerIn(value, 0, 600000);
        if (!timeout)
            return QStringLiteral("--timeout: \"%1\" is not a number of milliseconds from 0 to 600000")
                .arg(value);
        settings.TimeoutMs = *timeout;
        return {};
    }
    return QStringLiteral("unknown option \"%1\"").arg(name);
}

// The description named on the command line, made current.
int makeDescriptionCurrent(const QString& fileName) {
    // A non-empty failure refuses the file outright, even though the reader still returns a
    // description, so no command talks to the instrument through a description that did not load.
    QString failure;
    const Device device = readDeviceDescription(fileName, &failure);
    if (!failure.isEmpty()) {
        printError(QStringLiteral("%1 could not be read: %2").arg(fileName, failure));
        return ExitUsage;
    }
    SetCurrentDevice(device);
    return ExitSuccess;
}

int recogniseThroughCatalogue(bool verbose) {
    loadCatalogue();
    RecognitionHooks hooks;
    if (verbose) {
        // A status text is printed only when it differs from the previous one, so a status
        // reported again and again during recognition shows once; last starts at NoText.
        hooks.status = [last = StringsList::NoText](StringsList::String text, int) mutable {
            if (text != last)
                printText(stderr, GetText(text) + QLatin1Char('\n'));
            last = text;
        };
    }
    const RecognitionResult result = RecogniseDevice(hooks);
    if (result.outcome == RecognitionOutcome::Recognised) {
        // In verbose mode the recognised name and identifier go to standard error, which leaves
        // standard output to the command's own result.
        if (verbose) {
            const Device& device = CurrentDeviceRef();
            printText(stderr, QStringLiteral("recognised: %1 (device identifier %2)\n")
                                  .arg(TranslateKnownText(device.About.ComercialName))
                                  .arg(device.Identification.DeviceIdentifier));
        }
        return ExitSuccess;
    }
    QString message = QStringLiteral("the instrument was not recognised: %1").arg(GetText(result.statusText));
    // The read result is added only when the instrument gave no answer, where it tells why the
    // link failed.
    if (result.outcome == RecognitionOutcome::NoAnswer)
        message += QStringLiteral(" (read result %1: %2)")
                       .arg(result.readResult)
                       .arg(ReadResultMeaning(result.readResult));
    printError(message);
    return ExitFailure;
}

} // namespace

// Every message carries the program's name as a prefix and ends with a newline.
void printError(const QString& message) {
    printText(stderr, QStringLiteral("vantrel-cli: ") + message + '\n');
}

bool parseInstrumentCommandLine(const QStringList& arguments, bool withWriteOptions,
                                InstrumentCommandLine& commandLine, QString& error) {
    // Link flags are applied to a scratch copy only to check their values; they are applied for
    // real in openInstrumentSession, over the stored settings.
    ParametersCommunication scratch;
    bool linkChosen = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Takes the next argument as this option's value and moves i past it; at the end of the
        // list it sets the error instead.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size()) {
                error = argument + QStringLiteral(" needs a value");
                return std::nullopt;
            }
            return arguments[++i];
        };
        if (argument == QLatin1String("--verbose")) {
            commandLine.verbose = true;
        } else if (withWriteOptions && argument == QLatin1String("--yes")) {
            commandLine.confirmed = true;
        } else if (argument == QLatin1String("--device")) {
            const std::optional<QString> file = value();
            if (!file)
                return false;
            commandLine.deviceFile = *file;
        } else if (withWriteOptions && argument == QLatin1String("--password")) {
            const std::optional<QString> password = value();
            if (!password)
                return false;
            commandLine.password = *password;
        } else if (LinkOptions.contains(argument)) {
            const std::optional<QString> flagValue = value();
            if (!flagValue)
                return false;
            // Only the options that choose the kind of link are limited to one; --baud, --address
            // and the like may repeat, and the last one given wins because the flags are replayed
            // in order.
            const bool choosesLink = argument == QLatin1String("--serial") ||
                                     argument == QLatin1String("--tcp") ||
                                     argument == QLatin1String("--rtu-over-tcp");
            if (choosesLink && linkChosen) {
                error = QStringLiteral("give only one of --serial, --tcp and --rtu-over-tcp");
                return false;
            }
            linkChosen = linkChosen || choosesLink;
            error = applyLinkFlag(scratch, argument, *flagValue);
            if (!error.isEmpty())
                return false;
            // Kept as given so that openInstrumentSession replays them in the same order.
            commandLine.linkFlags.append({argument, *flagValue});
        } else if (argument.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option \"%1\"").arg(argument);
            return false;
        } else {
            commandLine.operands.append(argument);
        }
    }
    return true;
}

QString instrumentOptionsUsage(bool withWriteOptions) {
    QString usage = QStringLiteral(
        "  --device FILE.kdd        use this description instead of recognising the instrument\n"
        "  --serial DEV             Modbus RTU on this serial port\n"
        "    --baud N               1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 or 256000\n"
        "    --parity P             even, odd, none, mark or space\n"
        "    --stop-bits N          1 or 2\n"
        "  --tcp HOST:PORT          Modbus TCP\n"
        "  --rtu-over-tcp HOST:PORT Modbus RTU frames over TCP\n"
        "  --address N              Modbus address of the instrument, 1 to 255\n"
        "  --timeout MS             response time-out in milliseconds\n");
    if (withWriteOptions)
        usage += QStringLiteral(
            "  --password N             the instrument's access password (default: the description's)\n"
            "  --yes                    confirm the writes that the description asks to confirm\n");
    usage +=
        QStringLiteral("  --verbose                the communication log on standard error\n"
                       "Settings not given come from the stored communication settings (default.ini).\n");
    return usage;
}

int openInstrumentSession(const InstrumentCommandLine& commandLine) {
    // The stored settings come first so that the command-line flags override them, not the other
    // way round.
    LoadSettings();
    // What the window shows at its start, the command line says as well.
    for (const QString& warning : SettingsWarnings())
        printError(QStringLiteral("warning: ") + warning);
    ParametersCommunication settings = GetCommunicationSettings();
    // The flags recorded by parseInstrumentCommandLine already passed applyLinkFlag on its scratch
    // copy, so the reasons returned here are not looked at.
    for (const auto& [name, value] : commandLine.linkFlags)
        applyLinkFlag(settings, name, value);
    SetCommunicationSettings(settings);
    LoadLanguages();
    // With --verbose the communication log goes to standard error as it is written.
    if (commandLine.verbose)
        SetLogSink([](const QString& text) { printText(stderr, text); });

    try {
        // --device skips recognition and uses the named file; otherwise the catalogue is loaded
        // and the instrument recognised over the link just set up.
        const int result = commandLine.deviceFile.isEmpty() ? recogniseThroughCatalogue(commandLine.verbose)
                                                            : makeDescriptionCurrent(commandLine.deviceFile);
        if (result != ExitSuccess)
            return result;
    } catch (const std::exception& error) {
        // A default password that is not a number.
        printError(QStringLiteral("the description cannot be used: %1").arg(QString::fromUtf8(error.what())));
        return ExitUsage;
    }
    // Set after the description is current, so a password given on the command line overrides the
    // description's default.
    if (commandLine.password)
        SetDevicePassword(*commandLine.password);
    return ExitSuccess;
}

QStringList unknownRegisters(const QStringList& uniqueIdentifiers) {
    QStringList unknown;
    for (const QString& uniqueIdentifier : uniqueIdentifiers) {
        // A register counts as unknown when FindRegister yields no information for it; the whole
        // list is checked, so one message can name every unknown identifier.
        if (!FindRegister(uniqueIdentifier)->information())
            unknown.append(uniqueIdentifier);
    }
    return unknown;
}

bool isPasswordRegister(const QString& uniqueIdentifier) {
    const ProtectionRegisters& protection = CurrentDeviceRef().Registers.ProtectionRegisters;
    // An empty identifier never counts, so an empty protection field marks no register as a
    // password.
    return !uniqueIdentifier.isEmpty() &&
           (uniqueIdentifier == protection.Autentication || uniqueIdentifier == protection.Personalization);
}

int readDependencies(const QStringList& uniqueIdentifiers, QStringList* readNow) {
    const RegisterIdentificationList registers = IdentificationsOf(uniqueIdentifiers);
    // What the registers' expressions refer to, plus the components of virtual registers, each
    // once.
    QStringList needed = IdentifiersOf(ReferencedRegisters(registers, false));
    for (const QString& component : IdentifiersOf(VirtualComponents(registers)))
        if (!needed.contains(component))
            needed.append(component);
    QStringList unknown;
    // Only registers whose value is still unknown are read, so values read earlier in the same
    // command are not fetched again.
    for (const QString& uniqueIdentifier : needed)
        if (GetRegisterValue(uniqueIdentifier) == UnknownValue && !unknown.contains(uniqueIdentifier))
            unknown.append(uniqueIdentifier);
    if (unknown.isEmpty())
        return ReadDone;
    // All the unknown inputs are read in one request first.
    const int result = ReadRegisters(IdentificationsOf(unknown));
    if (result == ReadDone) {
        if (readNow)
            *readNow += unknown;
        return result;
    }
    // A link that does not open fails every read alike.
    if (unknown.size() == 1 || result == ReadPortNotOpened || result == ReadUnknownConnectionType)
        return result;
    // An instrument that answers nothing fails the first one already: it is
    // not asked again for each of the others.
    bool anyAnswered = false;
    // After a failed batch each register is tried alone, so the ones that answer still get their
    // values; if the first single read fails before any has answered the loop stops. With A, B and
    // C unknown, A failing ends it; A answering and B failing still tries C, and A and C go to
    // readNow.
    for (const QString& uniqueIdentifier : unknown) {
        const bool answered = ReadRegisters(IdentificationsOf({uniqueIdentifier})) == ReadDone;
        if (!answered && !anyAnswered)
            break;
        if (answered && readNow)
            readNow->append(uniqueIdentifier);
        anyAnswered = anyAnswered || answered;
    }
    // The batch's failure is returned even when some single reads succeeded, so the caller learns
    // that not every input is known.
    return result;
}

QString unknownTextNote(const QString& uniqueIdentifier) {
    // The inputs of this register's text that are still unknown; an empty list means the text can
    // be formed.
    const QStringList missing = UnknownTextInputs(uniqueIdentifier);
    if (missing.isEmpty())
        return {};
    return QStringLiteral("%1: shown as unknown: %2 could not be read")
        .arg(uniqueIdentifier, missing.join(QStringLiteral(", ")));
}

QString registerLine(const QString& uniqueIdentifier) {
    const QChar tab = QLatin1Char('\t');
    // A password register never shows its value: both the raw and the text column hold
    // HiddenPasswordText.
    if (isPasswordRegister(uniqueIdentifier))
        return uniqueIdentifier + tab + HiddenPasswordText + tab + HiddenPasswordText;
    const qint64 value = GetRegisterValue(uniqueIdentifier);
    // An unknown value leaves the raw column empty.
    const QString raw = value == UnknownValue ? QString() : QString::number(value);
    // When text inputs are missing the note goes to standard error and the text column stays
    // empty, while the line keeps its three tab-separated columns.
    if (const QString note = unknownTextNote(uniqueIdentifier); !note.isEmpty()) {
        printError(note);
        return uniqueIdentifier + tab + raw + tab;
    }
    QString text;
    // A value the description cannot turn into text is reported on standard error and leaves the
    // text column empty instead of ending the command.
    try {
        text = TranslateKnownText(RegisterValueToText(uniqueIdentifier));
    } catch (const std::exception& error) {
        printError(QStringLiteral("%1: the value %2 cannot be shown: %3")
                       .arg(uniqueIdentifier)
                       .arg(value)
                       .arg(QString::fromUtf8(error.what())));
    }
    return uniqueIdentifier + tab + raw + tab + text;
}
