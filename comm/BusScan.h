// The instrument search (bus scan): finds the instruments on a serial port,
// or behind a Modbus TCP gateway, and tells which model each is, without
// knowing their addresses or line settings. It only reads: every probe is a
// read of identification registers.
//
// For each line setting of the search (serial) and each address, the search
// identifies what answers as recognition does: it walks the candidates in
// recognition's order, reading each candidate's identification registers
// (one probe serves every description of a group, and is sent at most once
// per address), and takes the first candidate whose identifier and versions
// match. Silence or noise on the first probe of an address means nobody is
// there. A quick search stops at the first instrument found; a full one
// goes through its whole scope.
//
// The search runs on the caller's thread; callers that keep a window alive
// run it on another thread and marshal the observer's calls. Cancelling
// ends it within one probe, and the port is closed whenever it returns.
#pragma once

#include "ScanPlan.h"
#include "ScanProber.h"
#include "Settings.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ScanTarget {
    enum class Kind { Serial, ModbusTcp, RtuOverTcp };
    Kind kind = Kind::Serial;
    std::string serialPort;      // Serial: a port name or device path
    std::string host;            // TCP
    std::uint16_t tcpPort = 502; // TCP
};

struct ScanRequest {
    ScanTarget target;
    QList<int> addresses;            // in the order probed (unit identifiers over TCP)
    QList<LineSetting> lineSettings; // Serial: in the order tried; ignored over TCP
    bool full = false;               // else stop at the first instrument found
    std::chrono::milliseconds turnaroundAllowance = DefaultTurnaroundAllowance;
};

struct FoundInstrument {
    int address = 0;
    std::optional<LineSetting> line; // Serial: the setting it answered at
    // The description recognition would pick; null when none matches.
    const Device* model = nullptr;
    // No model: a description with the instrument's identifier whose
    // versions differ from it, if any.
    const Device* sameIdentifier = nullptr;
    // What its identification registers hold: the identifier, the firmware
    // version (the register a description names as its HardwareVersion,
    // held against the description's FirmwareVersion) and the hardware
    // version. None when it refused to be read.
    std::optional<qint64> identifier;
    std::optional<qint64> firmwareVersion;
    std::optional<qint64> hardwareVersion;
    std::uint8_t exceptionCode = 0; // its exception when it refused
};

struct ScanProgress {
    std::size_t stepsDone = 0; // steps: one address at one setting
    std::size_t stepsPlanned = 0;
    // What the remaining steps take at most (their probes' time-outs).
    std::chrono::microseconds timeLeft{0};
    std::optional<LineSetting> line; // being tried (Serial)
    int address = 0;                 // being probed
};

struct ScanObserver {
    std::function<void(const ScanProgress&)> progress; // before each step
    std::function<void(const FoundInstrument&)> found; // as soon as one is found
};

enum class ScanEnd {
    Finished, // the scope was searched, or a quick search found an instrument
    Cancelled,
    PortFailed, // the port could not be opened or failed: failure tells why
};

struct ScanOutcome {
    ScanEnd end = ScanEnd::Finished;
    std::vector<FoundInstrument> found;
    std::string failure;
    std::size_t probes = 0;                 // requests sent
    std::chrono::microseconds scheduled{0}; // the sum of their time-outs
};

// What the user asks to search.
struct ScanScope {
    ScanTarget target;
    QList<int> addresses; // in order
    // Serial: a list replaces that dimension of the settings the catalogue
    // supports (ScanLineScope).
    std::optional<QList<int>> baudRates;
    std::optional<QList<int>> parityCodes;
    std::optional<QList<int>> stopBits;
    bool full = false;
    std::chrono::milliseconds turnaroundAllowance = DefaultTurnaroundAllowance;
};

// The search of a scope: its line settings in search order, the stored
// setting first unless a list of the scope leaves it out, and the stored
// address first.
ScanRequest PlanScanRequest(const ScanScope& scope, const QList<Device*>& descriptions,
                            const ParametersCommunication& stored);

// Searches with the prober, which the search opens and closes itself.
ScanOutcome RunBusScan(const ScanRequest& request, const IdentificationPlan& plan, ScanProber& prober,
                       const ScanObserver& observer, const std::atomic<bool>& cancel);

// The prober for a target: the serial port, or a Modbus TCP or RTU over TCP
// connection.
std::unique_ptr<ScanProber> MakeScanProber(const ScanTarget& target);

// The line setting of the stored communication settings (a baud-rate index
// outside the table gives 9600, as the link takes it).
LineSetting StoredLineSetting(const ParametersCommunication& settings);

// The communication settings that reach a found instrument: the search's
// port or host and port, the instrument's line setting (8 data bits) and
// address; the time-out and whatever the search did not touch stay.
ParametersCommunication SettingsForInstrument(ParametersCommunication settings, const ScanTarget& target,
                                              const FoundInstrument& instrument);

// What the search schedules for its whole scope, when nobody answers: the
// sum of the time-outs of the first probe at every address and setting.
std::chrono::microseconds ScheduledScanTime(const ScanRequest& request, const IdentificationPlan& plan);
