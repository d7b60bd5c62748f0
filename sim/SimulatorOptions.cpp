/*
 * Turns the simulator's command-line arguments into SimulatorOptions, an error text and a help
 * flag. parseSimulatorOptions looks each argument up in two tables of handlers, one for options
 * that take a value and one for flags; each handler writes its fields of the shared options and
 * may set the shared error string, and the loop stops at the first error. Numbers go through
 * parseNumber and endpoints through parseEndpoint. After the loop, rules that relate options to
 * each other run in a fixed order, ending with busOptionsProblem, and only the first problem found
 * is reported.
 */
#include "SimulatorOptions.h"

#include "ModelTable.h"
#include "SimulatedBootloader.h"

#include <charconv>
#include <functional>
#include <map>

namespace {

// A decimal number, or hexadecimal after "0x", within [lowest, highest].
std::optional<long long> parseNumber(const std::string& text, long long lowest, long long highest) {
    std::string_view digits = text;
    int base = 10;
    bool negative = false;
    // The sign is taken before the "0x" prefix, so "-0x10" gives -16, while "0x-10" fails because
    // from_chars with an unsigned type accepts no minus sign.
    if (digits.starts_with('-')) {
        negative = true;
        digits.remove_prefix(1);
    }
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        base = 16;
        digits.remove_prefix(2);
    }
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    // Refuses an empty digit string (from "", "-" or "0x"), anything left after the digits, and a
    // leading "+" or space, which from_chars does not accept. The 2^40 cap keeps the negation
    // below within long long, and no caller's range comes near it.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        magnitude > (1ull << 40))
        return std::nullopt;
    const long long value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    // The range is checked after the sign is applied, so lowest may be negative, as it is for
    // --password.
    if (value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// "[HOST:]PORT", the host possibly an IPv6 address in brackets.
bool parseEndpoint(const std::string& text, std::string& host, std::uint16_t& port) {
    // rfind takes the last colon, so "[::1]:502" splits into host "[::1]", with the brackets then
    // removed, and port "502". Without a colon the whole text is the port and host keeps its
    // earlier value. An empty host, as in ":502" or "[]:502", fails.
    std::string hostPart;
    std::string portPart = text;
    if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
        hostPart = text.substr(0, colon);
        portPart = text.substr(colon + 1);
        if (hostPart.size() >= 2 && hostPart.front() == '[' && hostPart.back() == ']')
            hostPart = hostPart.substr(1, hostPart.size() - 2);
        if (hostPart.empty())
            return false;
    }
    // Port 0 is accepted. Host and port are written only once the whole text has parsed, so a
    // failure leaves both unchanged.
    const std::optional<long long> number = parseNumber(portPart, 0, 65535);
    if (!number)
        return false;
    if (!hostPart.empty())
        host = hostPart;
    port = static_cast<std::uint16_t>(*number);
    return true;
}

// What is wrong with the bus options, empty when nothing: two instruments
// at one address, a line without a pseudo-terminal, a gateway without
// Modbus TCP, or several Modbus TCP units without a gateway.
std::string busOptionsProblem(const SimulatorOptions& o) {
    // Without bus options there is nothing to check. After that the checks run in order
    // (bootloader, line, gateway, duplicate addresses, TCP units), and the first one that fails
    // returns.
    if (o.busInstruments.empty() && !o.line && !o.gateway)
        return {};
    if (o.bootloaderModel)
        return "--instrument, --line and --gateway do not go with --bootloader";
    if (o.line && o.transport != TransportKind::Pty)
        return "--line needs --pty: only a pseudo-terminal shows the client's line settings";
    if (o.gateway && o.transport != TransportKind::Tcp)
        return "--gateway needs --tcp";
    std::set<int> addresses;
    // The main instrument takes an address only when --description or --device-id gives it one,
    // and it uses o.address whether or not --address appeared.
    if (!o.descriptionFile.empty() || o.deviceId)
        addresses.insert(o.address);
    for (const BusInstrumentOption& instrument : o.busInstruments) {
        // insert reports a duplicate through second, for example --address 3 together with
        // --instrument 512@3.
        if (!addresses.insert(instrument.address).second)
            return "two instruments at address " + std::to_string(instrument.address);
    }
    // This refuses, for example, two --instrument options with --tcp and no --gateway; a single
    // unit on Modbus TCP needs no gateway.
    if (addresses.size() > 1 && o.transport == TransportKind::Tcp && !o.gateway)
        return "several instruments behind one Modbus TCP server need --gateway";
    return {};
}

} // namespace

ParsedSimulatorOptions parseSimulatorOptions(const std::vector<std::string>& arguments) {
    ParsedSimulatorOptions parsed;
    SimulatorOptions& o = parsed.options;
    std::string error;

    // On failure the lambda records the message and returns lowest, so the handler's cast and
    // assignment still get a value in range, and the loop then stops. A handler that calls it
    // several times, as --exception-at does, keeps the last message.
    const auto number = [&](const std::string& name, const std::string& text, long long lowest,
                            long long highest) -> long long {
        const std::optional<long long> value = parseNumber(text, lowest, highest);
        if (!value) {
            error = name + ": \"" + text + "\" is not a number from " + std::to_string(lowest) + " to " +
                    std::to_string(highest);
            return lowest;
        }
        return *value;
    };
    // The kind is recorded even when a conflict is reported. Repeating the same transport, such as
    // --tcp twice, is no conflict, and the later endpoint wins.
    const auto transport = [&](TransportKind kind, const std::string& name) {
        if (o.transport != TransportKind::None && o.transport != kind)
            error = name + ": only one transport at a time";
        o.transport = kind;
    };
    // transport runs first, so when the endpoint is also bad, the endpoint message replaces the
    // conflict message.
    const auto endpoint = [&](TransportKind kind, const std::string& name, const std::string& text) {
        transport(kind, name);
        if (!parseEndpoint(text, o.host, o.port))
            error = name + ": \"" + text + "\" is not HOST:PORT or PORT";
    };

    using Handler = std::function<void(const std::string& name, const std::string& value)>;
    // The keys are exact option names. Each handler receives the name for its messages and the
    // value text, which comes either after "=" or as the next argument.
    const std::map<std::string, Handler> withValue = {
        {"--description", [&](auto&, auto& v) { o.descriptionFile = v; }},
        {"--device-id",
         [&](auto& n, auto& v) { o.deviceId = static_cast<std::uint16_t>(number(n, v, 0, 65535)); }},
        {"--data-dir", [&](auto&, auto& v) { o.dataDir = v; }},
        {"--serial",
         [&](auto& n, auto& v) {
             transport(TransportKind::Serial, n);
             o.serialDevice = v;
         }},
        {"--baud",
         [&](auto& n, auto& v) { o.serial.baudRate = static_cast<int>(number(n, v, 50, 4000000)); }},
        {"--parity",
         [&](auto& n, auto& v) {
             // Only the lowercase words match, so "None" is refused.
             static const std::map<std::string, SerialParity> words = {
                 {"none", SerialParity::None}, {"even", SerialParity::Even}, {"odd", SerialParity::Odd}};
             const auto found = words.find(v);
             if (found == words.end())
                 error = n + ": \"" + v + "\" is not none, even or odd";
             else
                 o.serial.parity = found->second;
         }},
        {"--stop-bits",
         [&](auto& n, auto& v) {
             // Only 1 or 2 pass; after a failed number, the returned 1 selects one stop bit.
             o.serial.stopBits = number(n, v, 1, 2) == 2 ? SerialStopBits::Two : SerialStopBits::One;
         }},
        {"--data-bits", [&](auto& n, auto& v) { o.serial.dataBits = static_cast<int>(number(n, v, 7, 8)); }},
        {"--tcp", [&](auto& n, auto& v) { endpoint(TransportKind::Tcp, n, v); }},
        {"--rtu-over-tcp", [&](auto& n, auto& v) { endpoint(TransportKind::RtuOverTcp, n, v); }},
        {"--idle-timeout",
         [&](auto& n, auto& v) { o.idleTimeout = std::chrono::milliseconds(number(n, v, 0, 3600000)); }},
        {"--max-connections",
         [&](auto& n, auto& v) { o.connectionLimit = static_cast<std::size_t>(number(n, v, 1, 1000)); }},
        {"--address",
         [&](auto& n, auto& v) {
             // addressGiven records that the option appeared at all, which the value cannot show
             // when it equals a default.
             o.address = static_cast<std::uint8_t>(number(n, v, 1, 255));
             o.addressGiven = true;
         }},
        {"--values", [&](auto&, auto& v) { o.valuesFile = v; }},
        {"--password",
         [&](auto& n, auto& v) {
             // Accepts -32768 to 65535 and keeps the 16-bit pattern, so -1 and 65535 store the
             // same code; "none" stores an empty optional instead.
             if (v == "none")
                 o.password = std::optional<std::uint16_t>();
             else
                 o.password = static_cast<std::uint16_t>(number(n, v, -32768, 65535));
         }},
        {"--extension-address",
         [&](auto& n, auto& v) { o.extensionAddress = static_cast<std::uint16_t>(number(n, v, 0, 65535)); }},
        {"--product-code", [&](auto&, auto& v) { o.productCode = v; }},
        {"--revision", [&](auto&, auto& v) { o.revision = v; }},
        {"--noise",
         [&](auto& n, auto& v) { o.faults.noiseBytes = static_cast<std::size_t>(number(n, v, 0, 200)); }},
        {"--drop-every",
         [&](auto& n, auto& v) { o.faults.dropEvery = static_cast<unsigned>(number(n, v, 1, 1000000)); }},
        {"--corrupt-crc-every",
         [&](auto& n, auto& v) {
             o.faults.corruptCrcEvery = static_cast<unsigned>(number(n, v, 1, 1000000));
         }},
        {"--delay",
         [&](auto& n, auto& v) { o.faults.delay = std::chrono::milliseconds(number(n, v, 0, 600000)); }},
        {"--exception-at",
         [&](auto& n, auto& v) {
             // Splits on commas, and each piece must be a number, so "5,7" adds 5 and 7, while an
             // empty piece, as in "5," or an empty value, fails. Repeating the option adds to the
             // set.
             std::size_t from = 0;
             while (from <= v.size()) {
                 const std::size_t comma = std::min(v.find(',', from), v.size());
                 o.exceptionAddresses.insert(
                     static_cast<std::uint16_t>(number(n, v.substr(from, comma - from), 0, 65535)));
                 from = comma + 1;
             }
         }},
        {"--dump-on-exit", [&](auto&, auto& v) { o.dumpFile = v; }},
        {"--bootloader",
         [&](auto& n, auto& v) {
             // A number is tried first and a model name second. The model is stored even when it
             // is refused, because parsing stops on the error anyway.
             const std::optional<long long> numbered = parseNumber(v, 0, 65535);
             const std::uint16_t model =
                 numbered ? static_cast<std::uint16_t>(*numbered) : reflash::ModelFromName(v);
             if (!isSimulatedBootloaderModel(model))
                 error = n + ": \"" + v +
                         "\" is not a model with a serial bootloader (99, 100, 512, 544, 577, 768 or "
                         "its name)";
             o.bootloaderModel = model;
         }},
        {"--mode",
         [&](auto& n, auto& v) {
             if (v == "application")
                 o.startInBootloader = false;
             else if (v == "bootloader")
                 o.startInBootloader = true;
             else
                 error = n + ": \"" + v + "\" is not application or bootloader";
         }},
        {"--bootloader-revision", [&](auto&, auto& v) { o.bootloaderRevision = v; }},
        {"--image-dump", [&](auto&, auto& v) { o.imageDumpFile = v; }},
        {"--firmware-version-file", [&](auto&, auto& v) { o.firmwareVersionFile = v; }},
        {"--instrument",
         [&](auto& n, auto& v) {
             // The last "@" splits the text, so a file name that contains "@" still works; "@3"
             // and a text without "@" are refused. A part before the "@" that parses as a number,
             // such as "0x200" in "0x200@3", is a device identifier; otherwise it names a
             // description file. The address must be 1 to 255.
             const std::size_t at = v.rfind('@');
             if (at == std::string::npos || at == 0) {
                 error = n + ": \"" + v + "\" is not DEVICE-ID@ADDRESS or FILE.kdd@ADDRESS";
                 return;
             }
             BusInstrumentOption instrument;
             const std::string what = v.substr(0, at);
             if (const std::optional<long long> id = parseNumber(what, 0, 65535))
                 instrument.deviceId = static_cast<std::uint16_t>(*id);
             else
                 instrument.descriptionFile = what;
             instrument.address = static_cast<std::uint8_t>(number(n, v.substr(at + 1), 1, 255));
             o.busInstruments.push_back(instrument);
         }},
        {"--line",
         [&](auto& n, auto& v) {
             std::string reason;
             // A failed parse leaves o.line empty and puts parseLineSettings' reason into the
             // message.
             o.line = parseLineSettings(v, reason);
             if (!o.line)
                 error = n + ": " + reason;
         }},
    };
    // Flags take no value. --pty chooses a transport through the same lambda as the valued
    // transports, and --help and -h only set helpWanted.
    const std::map<std::string, std::function<void(const std::string&)>> flags = {
        {"--pty", [&](auto& n) { transport(TransportKind::Pty, n); }},
        {"--watch", [&](auto&) { o.watchDescription = true; }},
        {"--echo", [&](auto&) { o.faults.echo = true; }},
        {"--close-mid-answer", [&](auto&) { o.faults.closeMidAnswer = true; }},
        {"--exit-with-parent", [&](auto&) { o.exitWithParent = true; }},
        {"--gateway", [&](auto&) { o.gateway = true; }},
        {"--help", [&](auto&) { parsed.helpWanted = true; }},
        {"-h", [&](auto&) { parsed.helpWanted = true; }},
    };

    for (std::size_t i = 0; i < arguments.size() && error.empty(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        // "--name=value" splits at the first "=", so the value may itself contain "="; a
        // single-dash argument is never split, so "-h=1" is an unknown option.
        if (const std::size_t equals = name.find('=');
            name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        // Flags are looked up first; a flag written with "=" is an error rather than being
        // ignored.
        if (const auto flag = flags.find(name); flag != flags.end()) {
            if (value)
                error = name + " takes no value";
            else
                flag->second(name);
        } else if (const auto option = withValue.find(name); option != withValue.end()) {
            if (!value) {
                if (i + 1 >= arguments.size()) {
                    error = name + " needs a value";
                    break;
                }
                // The next argument is taken as the value even when it starts with "--", so
                // "--values --pty" reads "--pty" as a file name.
                value = arguments[++i];
            }
            option->second(name, *value);
        } else {
            // The message quotes the argument as given, including any "=value" part.
            error = "unknown option \"" + arguments[i] + "\"";
        }
    }

    // These checks run only after a clean parse and not when help was asked for, each only if the
    // ones before it passed.
    if (error.empty() && !parsed.helpWanted) {
        const bool described =
            !o.descriptionFile.empty() || o.deviceId.has_value() || !o.busInstruments.empty();
        const bool bootloaderOnly = o.startInBootloader || o.bootloaderRevision || !o.imageDumpFile.empty();
        // Bus instruments alone count as a description, and so does a bootloader model alone, so
        // neither needs --description or --device-id.
        if (!o.descriptionFile.empty() && o.deviceId)
            error = "give only one of --description FILE and --device-id N";
        else if (!described && !o.bootloaderModel)
            error = "give exactly one of --description FILE and --device-id N (or --bootloader MODEL, or "
                    "--instrument ID@ADDRESS)";
        else if (o.watchDescription && o.descriptionFile.empty())
            error = "--watch needs --description FILE";
        else if (bootloaderOnly && !o.bootloaderModel)
            error = "--mode, --bootloader-revision and --image-dump need --bootloader MODEL";
        else if (o.transport == TransportKind::None)
            error = "give a transport: --serial DEV, --pty, --tcp HOST:PORT or --rtu-over-tcp HOST:PORT";
        else
            error = busOptionsProblem(o);
    }
    // An empty error means the options are usable, unless helpWanted is set, in which case the
    // later checks were skipped.
    parsed.error = error;
    return parsed;
}

// The option names and defaults here are kept in step with the handler tables by hand; nothing in
// this code compares the two.
std::string simulatorUsage() {
    return R"(Usage: instrument-sim (--description FILE.kdd | --device-id N | --bootloader MODEL |
                       --instrument ID@ADDRESS...) TRANSPORT [options]

Behaves like a Kelda instrument described by a device description, for tests,
demonstrations and description authors.

Description:
  --description FILE      serve this device description (.kdd)
  --device-id N           serve the first description of the bundled catalogue
                          with this device identifier
  --data-dir DIR          folder holding descriptors/ and extensions.ini
                          (default: VANTREL_DATA_DIR, else the program's folder,
                          else ../share/vantrel from it)
  --watch                 with --description: serve the file anew whenever it
                          changes (looked at every 250 ms); registers that
                          remain keep their values, a file that cannot be
                          read is reported on stderr and the last good one
                          is kept

Transport (exactly one):
  --serial DEV            Modbus RTU on a serial port
    --baud N              bits per second (default 9600)
    --parity P            none, even or odd (default none)
    --stop-bits N         1 or 2 (default 1)
    --data-bits N         7 or 8 (default 8)
  --pty                   Modbus RTU on a new pseudo-terminal; clients open the
                          path printed on the first line
  --tcp [HOST:]PORT       Modbus TCP server
  --rtu-over-tcp [HOST:]PORT
                          Modbus RTU frames over a TCP server
                          HOST defaults to 127.0.0.1; PORT 0 picks a free port
    --idle-timeout MS     close a TCP connection that has sent nothing for MS
                          milliseconds (default 5000; 0: never)
    --max-connections N   TCP connections served at once (default 64); a new
                          client takes the place of the connection idle longest

Instrument:
  --address N             Modbus address, 1 to 255 (default 1)
  --values FILE.cfg       initial values: INI section [REGISTERS], keys are
                          UniqueIdentifiers, values decimal (a saved
                          configuration file or a dump of this program works)
  --password N|none       access password (default: the description's
                          DefaultPassword; none when that is empty or 530861742)
  --extension-address N   register address of the private function codes 70
                          and 71 (default: from extensions.ini)
  --product-code TEXT     product code of Read Device Identification
                          (default: the device identifier as four digits)
  --revision TEXT         revision of Read Device Identification
                          (default: V<firmware/100>.<firmware%100>, e.g. V1.01)

Several instruments on one port (a bus):
  --instrument ID@ADDR    one more instrument: a device identifier of the
  --instrument FILE@ADDR  catalogue or a description file, at its own Modbus
                          address (repeatable; --description / --device-id
                          become optional, and their instrument keeps
                          --address, --values and the other overrides)
  --line BAUD,PARITY,STOP with --pty: the instruments answer only while the
                          client uses these line settings (19200,none,1;
                          parity none, even, odd, mark or space); at another
                          baud rate the addressed instrument's answer arrives
                          as noise, at another parity or stop bits nothing
  --gateway               with --tcp: play a gateway in front of the
                          instruments: exception 0B for a unit 1 to 247 that
                          none of them has, 0A above 247

Bootloader of a serial model:
  --bootloader MODEL      play the bootloader of this model (99, 100, 512, 544,
                          577, 768, or a name from the model table); the
                          description becomes optional, the address defaults
                          to the model's frame address and the product code to
                          the one that names its bootloader ("0050" for 512)
  --mode MODE             application (default) or bootloader: where it starts
  --bootloader-revision TEXT
                          revision the bootloader reports (default V1.10); its
                          digits below 110 mean the legacy commands
  --image-dump FILE       write the image each time an update completes

Firmware updated elsewhere:
  --firmware-version-file FILE
                          while FILE holds a firmware version (a decimal
                          number), the application runs that version: its
                          firmware-version register and revision answer it

Faults:
  --echo                  RTU: send each request back before answering it
  --noise N               send N noise bytes (0x55) before each answer
  --drop-every N          leave every Nth answer unsent
  --corrupt-crc-every N   RTU: spoil the CRC of every Nth answer
  --delay MS              wait MS milliseconds before each answer
  --exception-at A[,A...] answer exception 04 to requests touching these
                          register addresses
  --close-mid-answer      TCP: send half of each answer, then close

Inspection:
  --dump-on-exit FILE     on exit write the register values as a configuration
                          file ([DEVICE], [REGISTERS]) plus [SIMULATOR] with
                          ADDRESS and ACCESSCODE
  --exit-with-parent      end when the process that started this one ends
  -h, --help              show this text

Standard output, one line each, sent as soon as the reader takes it (a reader
that falls 64 KiB behind loses lines, never the instrument's answers):
  line 1                  where to connect: the pseudo-terminal's path,
                          HOST:PORT of the server, or the serial device
  write ADDR=VALUE        a register was written (VALUE signed 16-bit)
  address N               the instrument answers at address N from now on
  access-code N           a password change set the access code to N
  mode bootloader|application
                          the instrument entered its bootloader or its
                          application
  image N                 an update completed with an image of N bytes
  firmware N              the application now runs firmware version N
  reloaded                --watch: the changed description is served
  dropped N lines         N lines were lost here: the reader did not keep up

Addressing: RTU requests for other addresses are ignored; on Modbus TCP a
request for another unit gets exception 0B. Address 0 is a broadcast: writes
are carried out, nothing is answered.

SIGINT or SIGTERM end the program cleanly (exit status 0).
)";
}
