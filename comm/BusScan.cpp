/*
 * Runs the instrument search and plans it. For each pass (each serial line setting, or a single
 * pass over TCP), RunBusScan opens the prober and walks the addresses in order. For each address
 * it asks AddressIdentification to probe the plan's groups and match candidates, and it reports
 * progress and findings to the observer. Found instruments, probe counts and scheduled time-outs
 * accumulate in one ScanOutcome that is shared by reference. OpenPass closes the prober on every
 * way out of a pass. The remaining functions derive the request from the stored settings and map a
 * found instrument back onto them.
 */
#include "BusScan.h"

#include "CModBusRTU.h"
#include "Recognition.h"
#include "SerialScanProber.h"
#include "TcpScanProber.h"

#include <algorithm>
#include <map>

namespace {

using std::chrono::microseconds;

bool isSerial(const ScanRequest& request) {
    return request.target.kind == ScanTarget::Kind::Serial;
}

// The settings of the passes: the line settings on a serial port, one pass
// (whose setting nobody looks at) over TCP.
QList<LineSetting> passesOf(const ScanRequest& request) {
    // Over TCP a single default-constructed setting stands in for the passes, so every loop over
    // passes runs exactly once.
    return isSerial(request) ? request.lineSettings : QList<LineSetting>{LineSetting{}};
}

// The serial time-out depends on the line setting (its baud rate), while the TCP time-out ignores
// it.
microseconds probeTimeout(const ScanRequest& request, const ProbeRead& read, const LineSetting& setting) {
    return isSerial(request) ? SerialProbeTimeout(read, setting, request.turnaroundAllowance)
                             : TcpProbeTimeout(read, request.turnaroundAllowance);
}

// What an empty address costs: the first probe's time-out.
microseconds stepTime(const ScanRequest& request, const IdentificationPlan& plan,
                      const LineSetting& setting) {
    // With no candidates nothing is ever probed, so an address costs nothing.
    if (plan.candidates.empty())
        return microseconds::zero();
    // The first candidate's group is the first probed at every address, and silence on its first
    // read ends the address, so that read's time-out is the cost of an empty address.
    const ProbeGroup& group = plan.groups[plan.candidates.front().group];
    return probeTimeout(request, group.reads.front(), setting);
}

// The identification of one address at one setting: each group is probed
// at most once, when the first candidate that needs it comes up.
class AddressIdentification {
public:
    // Holds references only, so the request, plan, prober, outcome and cancel flag must outlive
    // it. One instance serves every address and setting of a search.
    AddressIdentification(const ScanRequest& request, const IdentificationPlan& plan, ScanProber& prober,
                          ScanOutcome& outcome, const std::atomic<bool>& cancel)
        : request_(request), plan_(plan), prober_(prober), outcome_(outcome), cancel_(cancel) {}

    // The instrument at the address, if one answered; sets failed_ when the
    // port failed.
    std::optional<FoundInstrument> identify(int address, const LineSetting& setting) {
        // The per-address state is reset here because answers_ and values_ are keyed by group, not
        // by address, and would otherwise hand the previous address's answers to this one.
        address_ = address;
        setting_ = setting;
        answers_.clear();
        values_.clear();
        const Device* sameIdentifier = nullptr;
        std::optional<std::array<qint64, 3>> firstRead;
        std::optional<std::uint8_t> refusal;

        for (const IdentificationCandidate& candidate : plan_.candidates) {
            // A cancelled search sends no further probe; what one group
            // answered is no identification.
            if (cancel_ && !answers_.contains(candidate.group))
                return std::nullopt;
            // A group already probed for this address returns its cached outcome without sending
            // anything.
            const ProbeOutcome outcome = probeGroup(candidate.group);
            if (outcome == ProbeOutcome::PortFailed)
                return std::nullopt;
            // answers_ holding one entry means the group just probed was the first one tried. A
            // later group's silence only skips its candidates.
            if (outcome == ProbeOutcome::Absent) {
                // Nobody answered the first probe: nobody is there.
                if (answers_.size() == 1)
                    return std::nullopt;
                continue;
            }
            // Only the latest refusal's exception code is kept, and it is reported only when no
            // group answered with values.
            if (outcome == ProbeOutcome::Refused) {
                refusal = answers_[candidate.group].exceptionCode;
                continue;
            }
            // Registers that the group's reads did not cover read as 0 through valueAt.
            const std::array<qint64, 3> read{valueAt(candidate.group, candidate.registerAddresses[0]),
                                             valueAt(candidate.group, candidate.registerAddresses[1]),
                                             valueAt(candidate.group, candidate.registerAddresses[2])};
            if (!firstRead)
                firstRead = read;
            if (!IdentifierMatches(*candidate.device, read[0]))
                continue;
            // The first candidate in plan order whose identifier and versions both match wins at
            // once.
            if (VersionsMatch(*candidate.device, read[1], read[2]))
                return found(candidate.device, nullptr, read, 0);
            // The first identifier-only match replaces firstRead, so the reported values are the
            // ones that candidate was held against.
            if (!sameIdentifier) {
                sameIdentifier = candidate.device;
                firstRead = read;
            }
        }
        // A readable answer outranks a refusal. Example: group A refuses with code 2 and group B
        // answers with an unknown identifier; the result carries B's three values and exception
        // code 0.
        if (firstRead)
            return found(nullptr, sameIdentifier, *firstRead, 0);
        if (refusal)
            return found(nullptr, nullptr, std::nullopt, *refusal);
        return std::nullopt;
    }

    // failure_ is never cleared by identify; RunBusScan ends the search at the first failure.
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }

private:
    // Each group is probed at most once per address, because later candidates of the same group
    // reuse the stored answer, whatever its outcome.
    ProbeOutcome probeGroup(std::size_t group) {
        if (const auto known = answers_.find(group); known != answers_.end())
            return known->second.outcome;
        // The entry is created before probing, so the size test in identify already counts this
        // group.
        ProbeAnswer& answer = answers_[group];
        // A group's reads go out in order and stop at the first that is not answered; answer then
        // holds that read's result, while earlier reads' values stay in values_.
        for (const ProbeRead& read : plan_.groups[group].reads) {
            const microseconds timeout = probeTimeout(request_, read, setting_);
            // Every probe sent is counted, and its time-out is added to scheduled, whether or not
            // it is answered.
            ++outcome_.probes;
            outcome_.scheduled += timeout;
            answer = prober_.probe(static_cast<std::uint8_t>(address_), read, timeout);
            if (answer.outcome == ProbeOutcome::PortFailed)
                failure_ = answer.failure.empty() ? std::string("the port failed") : answer.failure;
            if (answer.outcome != ProbeOutcome::Answered)
                return answer.outcome;
            for (std::size_t i = 0; i < answer.values.size(); ++i)
                values_[{group, static_cast<quint16>(read.start + i)}] = answer.values[i];
        }
        return answer.outcome;
    }

    qint64 valueAt(std::size_t group, quint16 registerAddress) const {
        const auto found = values_.find({group, registerAddress});
        return found == values_.end() ? 0 : found->second;
    }

    // The line setting is recorded only on a serial port. With no read, the identification fields
    // stay empty.
    FoundInstrument found(const Device* model, const Device* sameIdentifier,
                          const std::optional<std::array<qint64, 3>>& read,
                          std::uint8_t exceptionCode) const {
        FoundInstrument instrument;
        instrument.address = address_;
        if (isSerial(request_))
            instrument.line = setting_;
        instrument.model = model;
        instrument.sameIdentifier = sameIdentifier;
        if (read) {
            instrument.identifier = (*read)[0];
            instrument.firmwareVersion = (*read)[1];
            instrument.hardwareVersion = (*read)[2];
        }
        instrument.exceptionCode = exceptionCode;
        return instrument;
    }

    const ScanRequest& request_;
    const IdentificationPlan& plan_;
    ScanProber& prober_;
    ScanOutcome& outcome_;
    const std::atomic<bool>& cancel_;
    int address_ = 0;
    LineSetting setting_;
    // The outcome and values of each group probed at the current address.
    std::map<std::size_t, ProbeAnswer> answers_;
    std::map<std::pair<std::size_t, quint16>, std::int16_t> values_;
    std::string failure_;
};

// Closes the prober however the pass ends.
class OpenPass {
public:
    // Closes the prober in its destructor.
    explicit OpenPass(ScanProber& prober) : prober_(prober) {}
    ~OpenPass() { prober_.close(); }
    OpenPass(const OpenPass&) = delete;
    OpenPass& operator=(const OpenPass&) = delete;

private:
    ScanProber& prober_;
};

} // namespace

// Progress reaches the observer before each step, and a found instrument reaches it immediately
// after identification. The outcome's end stays Finished unless cancellation or a port failure
// ends the search early.
ScanOutcome RunBusScan(const ScanRequest& request, const IdentificationPlan& plan, ScanProber& prober,
                       const ScanObserver& observer, const std::atomic<bool>& cancel) {
    ScanOutcome outcome;
    const QList<LineSetting> passes = passesOf(request);
    ScanProgress progress;
    // Example: 3 line settings and 247 addresses give 741 steps.
    progress.stepsPlanned = static_cast<std::size_t>(passes.size() * request.addresses.size());
    progress.timeLeft = ScheduledScanTime(request, plan);
    // Without candidates the search opens no port, calls no observer and ends as Finished with
    // nothing found.
    if (plan.candidates.empty())
        return outcome;

    AddressIdentification identification(request, plan, prober, outcome, cancel);
    for (const LineSetting& setting : passes) {
        // Cancellation is checked before each pass and before each address; identify checks it
        // again between groups.
        if (cancel) {
            outcome.end = ScanEnd::Cancelled;
            return outcome;
        }
        const std::string failure = prober.open(setting);
        // The guard is built before the open result is checked, so close runs even when the open
        // failed.
        OpenPass pass(prober);
        if (!failure.empty()) {
            outcome.end = ScanEnd::PortFailed;
            outcome.failure = failure;
            return outcome;
        }
        // Computed per pass because the serial time-out changes with the baud rate.
        const microseconds step = stepTime(request, plan, setting);
        for (const int address : request.addresses) {
            if (cancel) {
                outcome.end = ScanEnd::Cancelled;
                return outcome;
            }
            if (isSerial(request))
                progress.line = setting;
            progress.address = address;
            if (observer.progress)
                observer.progress(progress);

            const std::optional<FoundInstrument> instrument = identification.identify(address, setting);
            // A port failure ends the whole search; instruments found earlier stay in the outcome.
            if (identification.failed()) {
                outcome.end = ScanEnd::PortFailed;
                outcome.failure = identification.failure();
                return outcome;
            }
            ++progress.stepsDone;
            // The empty-address cost is subtracted whether or not the address answered, and the
            // result is clamped at zero.
            progress.timeLeft = std::max(progress.timeLeft - step, microseconds::zero());
            if (!instrument)
                continue;
            outcome.found.push_back(*instrument);
            if (observer.found)
                observer.found(*instrument);
            // A quick search returns with its first find, and its end stays Finished.
            if (!request.full)
                return outcome;
        }
    }
    return outcome;
}

std::unique_ptr<ScanProber> MakeScanProber(const ScanTarget& target) {
    switch (target.kind) {
    case ScanTarget::Kind::Serial:
        return std::make_unique<SerialScanProber>(target.serialPort);
    case ScanTarget::Kind::ModbusTcp:
        return std::make_unique<TcpScanProber>(target.host, target.tcpPort,
                                               TcpScanProber::Framing::ModbusTcp);
    case ScanTarget::Kind::RtuOverTcp:
        return std::make_unique<TcpScanProber>(target.host, target.tcpPort,
                                               TcpScanProber::Framing::RtuOverTcp);
    }
    // Reached only for a kind value outside the enumeration.
    return nullptr;
}

// Example: a first-probe time-out of 100 ms, 10 addresses and 2 line settings give 2 s.
std::chrono::microseconds ScheduledScanTime(const ScanRequest& request, const IdentificationPlan& plan) {
    microseconds total{0};
    for (const LineSetting& setting : passesOf(request))
        total += stepTime(request, plan, setting) * request.addresses.size();
    return total;
}

ScanRequest PlanScanRequest(const ScanScope& scope, const QList<Device*>& descriptions,
                            const ParametersCommunication& stored) {
    ScanRequest request;
    request.target = scope.target;
    request.full = scope.full;
    request.turnaroundAllowance = scope.turnaroundAllowance;
    // The stored Modbus address is passed on so that the search order can put it first.
    request.addresses = SearchAddresses(scope.addresses, stored.ModbusAddress);
    if (scope.target.kind == ScanTarget::Kind::Serial) {
        const std::map<LineSetting, int> support = CatalogueLineSupport(descriptions);
        const QList<LineSetting> settings =
            ScanLineScope(support, scope.baudRates, scope.parityCodes, scope.stopBits);
        std::optional<LineSetting> storedLine = StoredLineSetting(stored);
        // The stored setting survives unless the user gave at least one list and the resulting
        // settings leave it out. Without lists it is passed on as it stands.
        const bool narrowed = scope.baudRates || scope.parityCodes || scope.stopBits;
        if (narrowed && !settings.contains(*storedLine))
            storedLine.reset();
        request.lineSettings = SearchLineSettings(settings, support, storedLine);
    }
    return request;
}

LineSetting StoredLineSetting(const ParametersCommunication& settings) {
    // Stop-bits code 0 means one stop bit and any other code means two, as CModBusRTU::Open reads
    // it. The baud rate goes through RtuBaudRateFromIndex.
    return {RtuBaudRateFromIndex(settings.BaudRateIndex), settings.ParitySetting,
            settings.StopBitsCode == 0 ? 1 : 2};
}

// The settings arrive by value, so fields the search did not touch keep the caller's values.
ParametersCommunication SettingsForInstrument(ParametersCommunication settings, const ScanTarget& target,
                                              const FoundInstrument& instrument) {
    settings.ModbusAddress = instrument.address;
    if (target.kind == ScanTarget::Kind::Serial) {
        // ConnectionType 0 selects the serial link and 1 selects TCP.
        settings.ConnectionType = 0;
        // The array is zero-filled, and at most size minus one bytes are copied, so the name stays
        // NUL-terminated and longer names are cut short.
        settings.Port.fill('\0');
        std::copy_n(target.serialPort.begin(), std::min(target.serialPort.size(), settings.Port.size() - 1),
                    settings.Port.begin());
        if (instrument.line) {
            const auto rate =
                std::find(std::begin(BaudRates), std::end(BaudRates), instrument.line->baudRate);
            // The baud-rate index is the position of the found rate in BaudRates. Data-bits code 3
            // means 8 bits (code plus 5), and the stop-bits code inverts StoredLineSetting's
            // mapping.
            settings.BaudRateIndex = static_cast<int>(rate - std::begin(BaudRates));
            settings.DataBitsCode = 3;
            settings.ParitySetting = instrument.line->parityCode;
            settings.StopBitsCode = instrument.line->stopBits == 2 ? 1 : 0;
        }
        return settings;
    }
    settings.ConnectionType = 1;
    // TcpProtocol 0 means Modbus TCP framing and 1 means RTU over TCP.
    settings.TcpProtocol = target.kind == ScanTarget::Kind::ModbusTcp ? 0 : 1;
    settings.IpUrl = QByteArray::fromStdString(target.host);
    settings.TcpPort = target.tcpPort;
    return settings;
}
