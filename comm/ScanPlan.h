// The plan of an instrument search (a bus scan): which requests identify the
// catalogue's descriptions, which line settings are tried in which order, and
// how long one probe may wait for its answer. Pure functions over the
// descriptions; nothing here touches a port.
//
// Descriptions that keep their identification registers at the same
// addresses, read with the same function code, form one group: one probe
// (a read of those registers) serves every description of the group.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

struct Device;

// Parity codes of the settings store (ParametersCommunication::ParitySetting).
enum : int {
    ParityCodeEven = 0,
    ParityCodeOdd = 1,
    ParityCodeNone = 2,
    ParityCodeMark = 3,
    ParityCodeSpace = 4
};

// One serial line setting. Data bits are always 8: Modbus RTU needs them.
struct LineSetting {
    int baudRate = 9600;
    int parityCode = ParityCodeNone;
    int stopBits = 1; // 1 or 2

    friend bool operator==(const LineSetting&, const LineSetting&) = default;
    friend bool operator<(const LineSetting& a, const LineSetting& b) {
        return std::array{a.baudRate, a.parityCode, a.stopBits} <
               std::array{b.baudRate, b.parityCode, b.stopBits};
    }
};

// "19200 8N1", "38400 8O2".
QString LineSettingText(const LineSetting& setting);
// "none", "even", "odd", "mark", "space".
QString ParityName(int parityCode);
// The parity code of a name ("none", "even", ...); none for another text.
std::optional<int> ParityCodeOf(const QString& name);

// "All" of each dimension: every rate of the settings' baud-rate table, the
// parities Modbus RTU uses (none, even, odd), one and two stop bits.
QList<int> AllScanBaudRates();
QList<int> AllScanParityCodes();
QList<int> AllScanStopBits();

// Every setting of the lists, in list order (baud rates slowest).
QList<LineSetting> LineSettingsOf(const QList<int>& baudRates, const QList<int>& parityCodes,
                                  const QList<int>& stopBits);

// Each setting a description of the list supports (its baud rates × parities
// × stop bits, when it allows 8 data bits; rates outside the settings' table
// left out), with how many descriptions support it.
std::map<LineSetting, int> CatalogueLineSupport(const QList<Device*>& descriptions);

// The values of each dimension that some supported setting uses.
struct SupportedLineValues {
    std::set<int> baudRates;
    std::set<int> parityCodes;
    std::set<int> stopBits;
};
SupportedLineValues SupportedValuesOf(const std::map<LineSetting, int>& support);

// The settings a search covers. Without any list: every setting some
// description supports (every setting of the "all" lists when none states
// any). A list given replaces its dimension; a dimension not given takes
// every value that some description supports for it.
QList<LineSetting> ScanLineScope(const std::map<LineSetting, int>& support,
                                 const std::optional<QList<int>>& baudRates,
                                 const std::optional<QList<int>>& parityCodes,
                                 const std::optional<QList<int>>& stopBits);

// The settings of the scope in the order a search tries them: the stored
// setting first when it is given, then the most common first: supported by
// more descriptions, then the choices met most often in the field (9600,
// 19200, 38400, 115200, 57600, 4800, 2400, 1200 baud; one stop bit before
// two; no parity, even, odd). The stored setting is tried even when the scope
// lacks it; callers that narrow the scope leave it out.
QList<LineSetting> SearchLineSettings(const QList<LineSetting>& scope,
                                      const std::map<LineSetting, int>& support,
                                      const std::optional<LineSetting>& stored);

// The addresses in the order a sweep probes them: the stored address first
// when the list holds it, the others as listed.
QList<int> SearchAddresses(const QList<int>& addresses, std::optional<int> stored);

// ---- identification probes -------------------------------------------------------

// One request of a probe: count registers from start, read with the function code.
struct ProbeRead {
    int functionCode = 3;
    quint16 start = 0;
    quint16 count = 1;
};

struct ProbeGroup {
    int functionCode = 3;
    QList<quint16> addresses;     // ascending, each once
    std::vector<ProbeRead> reads; // one per run of consecutive addresses, in address order
};

struct IdentificationCandidate {
    const Device* device = nullptr;
    std::size_t group = 0;
    // Where the values lie: the registers the description names as
    // DeviceIdentifier, HardwareVersion and FirmwareVersion.
    std::array<quint16, 3> registerAddresses{};
};

struct IdentificationPlan {
    std::vector<ProbeGroup> groups;
    // Every description that can be probed, in the order recognition tries
    // them (CandidateOrder).
    std::vector<IdentificationCandidate> candidates;
    // Descriptions that cannot be probed: an identification register that is
    // not a physical register of the description, or a read function code
    // that no frame carries.
    QList<const Device*> unprobeable;
};

IdentificationPlan PlanIdentification(const QList<Device*>& descriptions);

// ---- time -----------------------------------------------------------------------

// The turnaround allowance a probe waits beyond the bytes' time on the wire.
inline constexpr std::chrono::milliseconds DefaultTurnaroundAllowance(50);

// Bits one character takes on the line: start bit, 8 data bits, the parity
// bit when there is one, the stop bits.
int BitsPerCharacter(const LineSetting& setting);
// Time the bytes take on the line, rounded up to a microsecond.
std::chrono::microseconds WireTime(std::size_t bytes, const LineSetting& setting);

// The longest a serial probe waits: its request and the longest answer on
// the wire at the setting, plus the allowance.
std::chrono::microseconds SerialProbeTimeout(const ProbeRead& read, const LineSetting& setting,
                                             std::chrono::milliseconds allowance);
// Over TCP the network adds next to nothing, but a gateway's serial line
// does: the request and answer on the wire at 9600 baud 8N1, plus the
// allowance.
std::chrono::microseconds TcpProbeTimeout(const ProbeRead& read, std::chrono::milliseconds allowance);
