/*
 * Builds the parts of a bus search from the catalogue's descriptions. CatalogueLineSupport counts
 * which serial settings the descriptions support, ScanLineScope picks the settings to cover, and
 * SearchLineSettings orders them with the stored setting first. PlanIdentification groups the
 * probeable descriptions by function code and identification addresses, and splits each group into
 * reads of consecutive registers. The timing functions turn one read and one line setting into the
 * longest wait for its answer.
 */
#include "ScanPlan.h"

#include "CommunicationController.h"
#include "DeviceModel.h"
#include "ModbusFrames.h"
#include "Recognition.h"
#include "Settings.h"

#include <algorithm>
#include <set>

namespace {

using std::chrono::microseconds;

// The field's usual choices, most common first; anything else comes after.
constexpr int CommonBaudRates[] = {9600, 19200, 38400, 115200, 57600, 4800, 2400, 1200, 256000};
constexpr int CommonParities[] = {ParityCodeNone, ParityCodeEven, ParityCodeOdd, ParityCodeMark,
                                  ParityCodeSpace};

// Returns the value's index in the table, or the table's size when the value is absent, so
// unlisted values sort after every listed one; for example, 57600 gives 4 and 14400 gives 9.
template <std::size_t N> int rankIn(const int (&common)[N], int value) {
    const auto found = std::find(std::begin(common), std::end(common), value);
    return found == std::end(common) ? static_cast<int>(N) : static_cast<int>(found - std::begin(common));
}

// Descriptions write parity as 1 odd, 2 even, 0 none.
int parityCodeOfDescription(qint32 descriptionParity) {
    // Every value other than 1 and 2, negatives included, becomes none.
    switch (descriptionParity) {
    case 1:
        return ParityCodeOdd;
    case 2:
        return ParityCodeEven;
    default:
        return ParityCodeNone;
    }
}

// Stops at the first register that carries the name; if that register is not physical the result
// is null, even when a later register has the same name.
const PhysicalInformation* physicalRegisterOf(const Device& device, const QString& uniqueIdentifier) {
    if (uniqueIdentifier.isEmpty())
        return nullptr;
    for (const Ptr<Register>& reg : device.Registers.Registers) {
        const RegisterInformation* information = reg ? reg->information() : nullptr;
        if (information && information->UniqueIdentifier == uniqueIdentifier)
            return dynamic_cast<const PhysicalInformation*>(information);
    }
    return nullptr;
}

// Expects ascending addresses and extends the last read while the next address follows on: 10, 11,
// 12, 20 give a read at 10 of count 3 and a read at 20 of count 1.
std::vector<ProbeRead> readsCovering(int functionCode, const QList<quint16>& addresses) {
    std::vector<ProbeRead> reads;
    for (const quint16 address : addresses) {
        if (!reads.empty() && reads.back().start + reads.back().count == address)
            ++reads.back().count;
        else
            reads.push_back({functionCode, address, 1});
    }
    return reads;
}

} // namespace

QString LineSettingText(const LineSetting& setting) {
    // The letters follow the parity codes from even at 0 to space at 4, and any other code shows
    // '?'; for example, 9600 baud with code 1 and two stop bits gives "9600 8O2".
    static const char letters[] = {'E', 'O', 'N', 'M', 'S'};
    const char parity =
        setting.parityCode >= 0 && setting.parityCode <= ParityCodeSpace ? letters[setting.parityCode] : '?';
    return QStringLiteral("%1 8%2%3").arg(setting.baudRate).arg(QLatin1Char(parity)).arg(setting.stopBits);
}

QString ParityName(int parityCode) {
    static const char* const names[] = {"even", "odd", "none", "mark", "space"};
    return parityCode >= 0 && parityCode <= ParityCodeSpace ? QString::fromLatin1(names[parityCode])
                                                            : QString();
}

std::optional<int> ParityCodeOf(const QString& name) {
    for (int code = ParityCodeEven; code <= ParityCodeSpace; ++code) {
        if (ParityName(code) == name)
            return code;
    }
    return std::nullopt;
}

QList<int> AllScanBaudRates() {
    return QList<int>(std::begin(BaudRates), std::end(BaudRates));
}

QList<int> AllScanParityCodes() {
    return {ParityCodeNone, ParityCodeEven, ParityCodeOdd};
}

QList<int> AllScanStopBits() {
    return {1, 2};
}

// Baud rate is the outer loop and stop bits the inner: rates 9600 and 19200 with no parity and
// stop bits 1 and 2 give 9600 N1, 9600 N2, 19200 N1, 19200 N2. Any empty list gives no settings.
QList<LineSetting> LineSettingsOf(const QList<int>& baudRates, const QList<int>& parityCodes,
                                  const QList<int>& stopBits) {
    QList<LineSetting> settings;
    for (const int baudRate : baudRates) {
        for (const int parity : parityCodes) {
            for (const int stop : stopBits)
                settings.append({baudRate, parity, stop});
        }
    }
    return settings;
}

std::map<LineSetting, int> CatalogueLineSupport(const QList<Device*>& descriptions) {
    std::map<LineSetting, int> support;
    std::set<const Device*> counted;
    for (const Device* device : descriptions) {
        // The catalogue lists a description once per interface description.
        if (!device || !counted.insert(device).second)
            continue;
        // Collecting each description's settings in a set first means a setting repeated across
        // its configurations adds only one to the count.
        std::set<LineSetting> supported;
        for (const Ptr<SerialParameters>& serial : device->Communication.SupportedConfiguration) {
            // An empty data-bits list is taken as allowing 8 data bits; a list without 8 drops the
            // configuration.
            if (!serial || (!serial->DataBits.isEmpty() && !serial->DataBits.contains(8)))
                continue;
            QList<int> parities;
            for (const qint32 parity : serial->Parity)
                parities.append(parityCodeOfDescription(parity));
            for (const LineSetting& setting : LineSettingsOf(serial->BaudRate, parities, serial->StopBits)) {
                // Only the rates of the settings' table can be stored and used.
                const bool usableRate = std::find(std::begin(BaudRates), std::end(BaudRates),
                                                  setting.baudRate) != std::end(BaudRates);
                if (usableRate && (setting.stopBits == 1 || setting.stopBits == 2))
                    supported.insert(setting);
            }
        }
        for (const LineSetting& setting : supported)
            ++support[setting];
    }
    return support;
}

QList<LineSetting> ScanLineScope(const std::map<LineSetting, int>& support,
                                 const std::optional<QList<int>>& baudRates,
                                 const std::optional<QList<int>>& parityCodes,
                                 const std::optional<QList<int>>& stopBits) {
    // When no setting is supported at all, each dimension falls back to its given list, or to the
    // full list when none is given.
    if (support.empty())
        return LineSettingsOf(baudRates.value_or(AllScanBaudRates()),
                              parityCodes.value_or(AllScanParityCodes()),
                              stopBits.value_or(AllScanStopBits()));
    // Without any lists the scope is exactly the supported combinations, in map order, not the
    // product of their values.
    if (!baudRates && !parityCodes && !stopBits) {
        QList<LineSetting> supported;
        for (const auto& [setting, supporters] : support)
            supported.append(setting);
        return supported;
    }
    // With any list given the scope is a full product, which can hold combinations no description
    // supports: support for 9600 N1 and 19200 E2 with the parity list none gives 9600 N1, 9600 N2,
    // 19200 N1, 19200 N2.
    const SupportedLineValues values = SupportedValuesOf(support);
    const auto listOf = [](const std::set<int>& set) { return QList<int>(set.begin(), set.end()); };
    return LineSettingsOf(baudRates.value_or(listOf(values.baudRates)),
                          parityCodes.value_or(listOf(values.parityCodes)),
                          stopBits.value_or(listOf(values.stopBits)));
}

SupportedLineValues SupportedValuesOf(const std::map<LineSetting, int>& support) {
    SupportedLineValues values;
    for (const auto& [setting, supporters] : support) {
        values.baudRates.insert(setting.baudRate);
        values.parityCodes.insert(setting.parityCode);
        values.stopBits.insert(setting.stopBits);
    }
    return values;
}

QList<LineSetting> SearchLineSettings(const QList<LineSetting>& scope,
                                      const std::map<LineSetting, int>& support,
                                      const std::optional<LineSetting>& stored) {
    QList<LineSetting> ordered;
    for (const LineSetting& setting : scope) {
        // Duplicates and the stored setting are dropped here, so the stored setting appears only
        // once, at the front.
        if (!ordered.contains(setting) && setting != stored)
            ordered.append(setting);
    }
    const auto supporters = [&support](const LineSetting& setting) {
        const auto found = support.find(setting);
        return found == support.end() ? 0 : found->second;
    };
    // Keys compare left to right: more supporters first, then rank in the common lists, then the
    // numeric rate so that unlisted rates go slowest first, then one stop bit before two. For
    // example, with 9600 E1 and 19200 N1 both at three supporters, 9600 ranks 0 against 1 and goes
    // first.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const LineSetting& a, const LineSetting& b) {
        const auto key = [&](const LineSetting& s) {
            return std::array{-supporters(s), rankIn(CommonBaudRates, s.baudRate), s.baudRate, s.stopBits,
                              rankIn(CommonParities, s.parityCode)};
        };
        return key(a) < key(b);
    });
    if (stored)
        ordered.prepend(*stored);
    return ordered;
}

QList<int> SearchAddresses(const QList<int>& addresses, std::optional<int> stored) {
    QList<int> ordered = addresses;
    // removeOne drops only the first copy, and a stored address missing from the list leaves the
    // order unchanged.
    if (stored && ordered.removeOne(*stored))
        ordered.prepend(*stored);
    return ordered;
}

IdentificationPlan PlanIdentification(const QList<Device*>& descriptions) {
    IdentificationPlan plan;
    std::set<const Device*> seen;
    for (const Device* device : CandidateOrder(descriptions)) {
        // A description listed twice (two interface descriptions) is one candidate.
        if (!seen.insert(device).second)
            continue;
        const IdentificationRegisters& names = device->Registers.IdentificationRegisters;
        const std::array registers{physicalRegisterOf(*device, names.DeviceIdentifier),
                                   physicalRegisterOf(*device, names.HardwareVersion),
                                   physicalRegisterOf(*device, names.FirmwareVersion)};
        const int functionCode = ReadFunctionCodeOf(*device);
        // A description is probeable only when its read function code has an RTU answer length and
        // is neither 1 nor 2, and all three identification registers resolve to physical
        // registers.
        const bool framed = RtuExpectedLength(static_cast<std::uint32_t>(functionCode), 1) > 0 &&
                            functionCode != 1 && functionCode != 2;
        if (!framed || std::find(registers.begin(), registers.end(), nullptr) != registers.end()) {
            plan.unprobeable.append(device);
            continue;
        }
        IdentificationCandidate candidate;
        candidate.device = device;
        for (std::size_t i = 0; i < registers.size(); ++i)
            candidate.registerAddresses[i] = registers[i]->Address;

        // Groups match on the function code and the sorted, deduplicated addresses, so
        // descriptions that name 100, 101 and 102 in any order share one group with a single read
        // of three registers from 100.
        QList<quint16> addresses(candidate.registerAddresses.begin(), candidate.registerAddresses.end());
        std::sort(addresses.begin(), addresses.end());
        addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
        const auto group = std::find_if(plan.groups.begin(), plan.groups.end(), [&](const ProbeGroup& g) {
            return g.functionCode == functionCode && g.addresses == addresses;
        });
        if (group == plan.groups.end()) {
            plan.groups.push_back({functionCode, addresses, readsCovering(functionCode, addresses)});
            candidate.group = plan.groups.size() - 1;
        } else {
            candidate.group = static_cast<std::size_t>(group - plan.groups.begin());
        }
        plan.candidates.push_back(candidate);
    }
    return plan;
}

int BitsPerCharacter(const LineSetting& setting) {
    return 1 + 8 + (setting.parityCode == ParityCodeNone ? 0 : 1) + (setting.stopBits == 2 ? 2 : 1);
}

microseconds WireTime(std::size_t bytes, const LineSetting& setting) {
    const long long bits = static_cast<long long>(bytes) * BitsPerCharacter(setting);
    // A rate of zero or below is raised to 1 so the division stays defined, and adding baud minus
    // one rounds up: 8 bytes at 9600 8N1 are 80 bits, or 8333.3 µs, giving 8334.
    const long long baud = std::max(setting.baudRate, 1);
    return microseconds((bits * 1000000 + baud - 1) / baud);
}

microseconds SerialProbeTimeout(const ProbeRead& read, const LineSetting& setting,
                                std::chrono::milliseconds allowance) {
    // Only the size of the built request is used, and the answer length is the one expected for
    // count registers.
    const std::size_t request =
        BuildRtuRequest(1, static_cast<std::uint32_t>(read.functionCode), read.start, read.count, 0).size();
    const std::size_t answer = RtuExpectedLength(static_cast<std::uint32_t>(read.functionCode), read.count);
    return WireTime(request, setting) + WireTime(answer, setting) + allowance;
}

microseconds TcpProbeTimeout(const ProbeRead& read, std::chrono::milliseconds allowance) {
    // Reuses the serial formula at 9600 baud, no parity and one stop bit, so a read's TCP timeout
    // equals its serial timeout at that setting.
    return SerialProbeTimeout(read, LineSetting{9600, ParityCodeNone, 1}, allowance);
}
