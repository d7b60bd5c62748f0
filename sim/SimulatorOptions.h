// The simulator's command line: which description to serve, over which
// transport, at which address, with which values and faults.
#pragma once

#include "FaultInjection.h"
#include "LineSettingsGate.h"
#include "SerialSettings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

enum class TransportKind { None, Serial, Pty, Tcp, RtuOverTcp };

// A further instrument on the same port (--instrument): a description file
// or a device identifier of the catalogue, at its own Modbus address.
struct BusInstrumentOption {
    std::string descriptionFile;
    std::optional<std::uint16_t> deviceId;
    std::uint8_t address = 1;
};

struct SimulatorOptions {
    // The description: a file, or a device identifier looked up in the catalogue.
    std::string descriptionFile;
    std::optional<std::uint16_t> deviceId;
    std::string dataDir; // empty: the default data folder
    // --watch: serve the description file anew whenever it changes.
    bool watchDescription = false;

    TransportKind transport = TransportKind::None;
    std::string serialDevice;
    SerialSettings serial;
    std::string host = "127.0.0.1";
    std::uint16_t port = 0; // 0: a free port chosen by the system
    // A TCP connection that has sent nothing for this long is closed (0: never).
    std::chrono::milliseconds idleTimeout{5000};
    // TCP connections served at once; a new one takes the place of the one
    // idle longest.
    std::size_t connectionLimit = 64;

    std::uint8_t address = 1;
    bool addressGiven = false; // else a bootloader model answers at its frame address
    std::string valuesFile;
    // Overrides of the description: the access password (nullopt inside: none).
    std::optional<std::optional<std::uint16_t>> password;
    std::optional<std::uint16_t> extensionAddress;
    std::optional<std::string> productCode;
    std::optional<std::string> revision;

    // The bootloader of a serial model (--bootloader); the description is
    // then optional.
    std::optional<std::uint16_t> bootloaderModel;
    bool startInBootloader = false;                // --mode bootloader
    std::optional<std::string> bootloaderRevision; // default "V1.10"
    std::string imageDumpFile;                     // written whenever an update completes

    // --firmware-version-file: the firmware version the application runs,
    // taken from this file whenever it holds one (a re-flash done elsewhere).
    std::string firmwareVersionFile;

    FaultSettings faults;
    std::set<std::uint16_t> exceptionAddresses;

    // The bus: further instruments, the line settings the instruments use on
    // a pseudo-terminal, and a Modbus TCP gateway in front of them.
    std::vector<BusInstrumentOption> busInstruments;
    std::optional<LineSettings> line;
    bool gateway = false;

    std::string dumpFile;
    bool exitWithParent = false;
};

struct ParsedSimulatorOptions {
    SimulatorOptions options;
    bool helpWanted = false;
    std::string error; // empty when the command line is usable
};

// Parses the arguments after the program name. Options take their value as
// the next argument or after "=" ("--address 5", "--address=5").
ParsedSimulatorOptions parseSimulatorOptions(const std::vector<std::string>& arguments);

// The --help text.
std::string simulatorUsage();
