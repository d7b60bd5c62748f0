// The plan of an instrument search: probe groups shared by descriptions that
// read the same identification addresses, the order of the line settings,
// each probe's time-out from the line, and how the received bytes of a probe
// are judged.
#include "ScanPlan.h"
#include "ScanProber.h"
#include "TcpScanProber.h"
#include "ModbusTestFrames.h"

#include "DeviceModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using ModbusTestFrames::withCrc;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// A description of the model with its identification registers at the
// three addresses (HR_ID, HR_SW, HR_HW), read with the function code.
std::unique_ptr<Device> description(quint16 model, std::array<quint16, 3> addresses, int readFunction = 3) {
    auto device = std::make_unique<Device>();
    device->Identification.DeviceIdentifier = model;
    const QStringList names{"HR_ID", "HR_SW", "HR_HW"};
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        auto reg = std::make_shared<PhysicalRegister>();
        // Each register gets its name and its address; the plan finds the identification registers
        // by these names.
        reg->Information = std::make_shared<PhysicalInformation>(names[int(i)], "", "", "", addresses[i]);
        device->Registers.Registers.append(reg);
    }
    device->Registers.IdentificationRegisters = {"HR_ID", "HR_SW", "HR_HW"};
    // The read function given here becomes the probe group's function code, as otherFunction's
    // group shows with 4.
    device->Communication.SupportedProtocols.append(
        std::make_shared<ModbusRTUParameters>(readFunction, 6, false, false));
    return device;
}

// Data bits are fixed at 8. Parities are in the descriptions' own codes; the expected orders below
// show 0 as none, 1 as odd and 2 as even.
void supports(Device& device, QList<qint32> bauds, QList<qint32> descriptionParities, QList<qint32> stops) {
    device.Communication.SupportedConfiguration.append(
        std::make_shared<SerialParameters>(bauds, QList<qint32>{8}, descriptionParities, stops));
}

// Like concat, but for any number of parts.
Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(ScanPlan, DescriptionsReadingTheSameAddressesShareOneProbe) {
    auto first = description(800, {0, 1, 2});
    auto swapped = description(220, {1, 0, 2}); // same addresses, other meaning
    auto apart = description(60, {10, 11, 40});
    auto otherFunction = description(20, {0, 1, 2}, 4);
    auto virtualIdentifier = description(99, {0, 1, 2});
    // Its identifier register names nothing in Registers, so it cannot be probed and is listed
    // apart.
    virtualIdentifier->Registers.IdentificationRegisters.DeviceIdentifier = "NOT_THERE";

    const IdentificationPlan plan = PlanIdentification(
        {first.get(), swapped.get(), apart.get(), otherFunction.get(), virtualIdentifier.get(), first.get()});

    // Three groups: addresses 0 to 2 read with function 3 (first and swapped); 10, 11 and 40; and
    // 0 to 2 read with function 4. There are four candidates because virtualIdentifier is
    // unprobeable and first counts once.
    ASSERT_EQ(plan.groups.size(), 3u);
    ASSERT_EQ(plan.candidates.size(), 4u) << "the description listed twice is one candidate";
    EXPECT_EQ(plan.unprobeable, QList<const Device*>{virtualIdentifier.get()});
    // Candidates keep recognition's order; equal register names keep the list's.
    EXPECT_EQ(plan.candidates[0].device, first.get());
    EXPECT_EQ(plan.candidates[1].device, swapped.get());
    EXPECT_EQ(plan.candidates[0].group, plan.candidates[1].group);
    // The shared read covers each address once, while every candidate keeps its own order, so
    // swapped finds its identifier at 1 and first at 0.
    EXPECT_EQ(plan.candidates[1].registerAddresses, (std::array<quint16, 3>{1, 0, 2}));

    const ProbeGroup& shared = plan.groups[plan.candidates[0].group];
    ASSERT_EQ(shared.reads.size(), 1u);
    EXPECT_EQ(shared.reads[0].start, 0);
    // One read of 3 registers from 0 serves all three identification addresses.
    EXPECT_EQ(shared.reads[0].count, 3);

    const ProbeGroup& split = plan.groups[plan.candidates[2].group];
    ASSERT_EQ(split.reads.size(), 2u) << "a register apart from the others is read on its own";
    EXPECT_EQ(split.reads[0].start, 10);
    EXPECT_EQ(split.reads[0].count, 2);
    EXPECT_EQ(split.reads[1].start, 40);
    EXPECT_EQ(split.reads[1].count, 1);

    EXPECT_EQ(plan.groups[plan.candidates[3].group].functionCode, 4);
}

TEST(ScanPlan, StoredSettingFirstThenTheMostCommonOnes) {
    auto a = description(1, {0, 1, 2});
    auto b = description(2, {0, 1, 2});
    auto c = description(3, {0, 1, 2});
    supports(*a, {9600, 19200, 38400}, {0, 2}, {1});
    supports(*b, {19200, 38400}, {0, 1}, {1, 2});
    supports(*c, {38400, 14400}, {0}, {1});
    // Counts how many descriptions support each line setting. 14400 is not among the searched
    // rates, so c adds only 38400 with no parity and one stop bit.
    const std::map<LineSetting, int> support = CatalogueLineSupport({a.get(), b.get(), c.get()});
    EXPECT_FALSE(support.contains(LineSetting{14400, ParityCodeNone, 1})) << "a rate outside the table";
    // a, b and c all support 38400 with no parity and one stop bit.
    EXPECT_EQ(support.at(LineSetting{38400, ParityCodeNone, 1}), 3);

    // With no list given, the scope is the settings the catalogue supports.
    const QList<LineSetting> scope = ScanLineScope(support, std::nullopt, std::nullopt, std::nullopt);
    const LineSetting stored{19200, ParityCodeOdd, 1};
    // The stored setting leads, though only b supports it. The rest go by support count; ties go
    // by rate, then one stop bit before two, then none, even, odd.
    const QList<LineSetting> order = SearchLineSettings(scope, support, stored);

    const QList<LineSetting> expected = {
        stored,                     // stored first, and only once
        {38400, ParityCodeNone, 1}, // three descriptions support it
        {19200, ParityCodeNone, 1}, // two
        {9600, ParityCodeNone, 1},  // one each: 9600 first in the field,
        {9600, ParityCodeEven, 1},  // then 19200, 38400;
        {19200, ParityCodeEven, 1}, // one stop bit before two,
        {19200, ParityCodeNone, 2}, // no parity before even before odd
        {19200, ParityCodeOdd, 2},  //
        {38400, ParityCodeEven, 1}, //
        {38400, ParityCodeOdd, 1},  //
        {38400, ParityCodeNone, 2}, //
        {38400, ParityCodeOdd, 2},  //
    };
    EXPECT_EQ(order, expected);
}

TEST(ScanPlan, AGivenListReplacesItsDimensionOnly) {
    auto a = description(1, {0, 1, 2});
    supports(*a, {9600, 19200}, {0, 2}, {1});
    const std::map<LineSetting, int> support = CatalogueLineSupport({a.get()});

    // 38400 replaces a's rates and 2 its stop bits, while the parities still come from a: even and
    // none.
    const QList<LineSetting> scope = ScanLineScope(support, QList<int>{38400}, std::nullopt, QList<int>{2});
    EXPECT_EQ(scope, (QList<LineSetting>{{38400, ParityCodeEven, 2}, {38400, ParityCodeNone, 2}}));
    // 9 rates, 3 parities and 2 stop-bit counts.
    EXPECT_EQ(ScanLineScope({}, std::nullopt, std::nullopt, std::nullopt).size(), 9 * 3 * 2)
        << "a catalogue that states nothing: every setting";
}

TEST(ScanPlan, TheStoredAddressIsProbedFirst) {
    // The stored address moves to the front; an address not in the list changes nothing.
    EXPECT_EQ(SearchAddresses({1, 2, 3, 4}, 3), (QList<int>{3, 1, 2, 4}));
    EXPECT_EQ(SearchAddresses({1, 2}, 9), (QList<int>{1, 2}));
}

TEST(ScanPlan, AProbeWaitsForItsBytesOnTheWirePlusTheAllowance) {
    // Function 3 from 0, 3 registers: the request is 8 bytes and the answer 3 + 6 + 2 = 11.
    const ProbeRead identification{3, 0, 3}; // 8-byte request, 11-byte answer
    struct Case {
        LineSetting line;
        std::chrono::microseconds expected;
    };
    // Each part is bytes × bits per character / baud, rounded up to whole microseconds. At 9600
    // with no parity and one stop bit, 80 bits take 8333.3 µs (8334) and 110 bits 11458.3 µs
    // (11459). At 38400 with odd parity and two stop bits, 96 bits take 2500 µs and 132 bits
    // 3437.5 µs (3438).
    const Case cases[] = {
        {{9600, ParityCodeNone, 1}, 8334us + 11459us + 50ms}, // 10 bits per character
        {{9600, ParityCodeEven, 1}, 9167us + 12605us + 50ms}, // 11
        {{38400, ParityCodeOdd, 2}, 2500us + 3438us + 50ms},  // 12
        {{115200, ParityCodeNone, 1}, 695us + 955us + 50ms},  //
    };
    for (const Case& c : cases)
        EXPECT_EQ(SerialProbeTimeout(identification, c.line, 50ms), c.expected)
            << LineSettingText(c.line).toStdString();
    // The allowance is added as given, 200 ms here.
    EXPECT_EQ(SerialProbeTimeout(identification, {9600, ParityCodeNone, 1}, 200ms), 8334us + 11459us + 200ms);
    // A TCP probe gets the same time-out as a serial probe at 9600 with no parity and one stop
    // bit.
    EXPECT_EQ(TcpProbeTimeout(identification, 50ms),
              SerialProbeTimeout(identification, {9600, ParityCodeNone, 1}, 50ms));
    // Rate, then data bits, parity letter and stop bits.
    EXPECT_EQ(LineSettingText({38400, ParityCodeOdd, 2}), "38400 8O2");
}

TEST(ScanProbeAnswers, RtuBytesAreJudgedFromTheirEnd) {
    const ProbeRead read{3, 0, 3};
    // Address 7, function 3, byte count 6, then the registers 0x0320 = 800, 0x0065 = 101 and
    // 0x000A = 10, then the CRC.
    const Bytes answer = withCrc({0x07, 0x03, 0x06, 0x03, 0x20, 0x00, 0x65, 0x00, 0x0A});
    const Bytes request = withCrc({0x07, 0x03, 0x00, 0x00, 0x00, 0x03});
    struct Case {
        const char* what;
        Bytes received;
        ProbeVerdict verdict;
    };
    // Bytes that are not this probe's answer do not end it; they leave it Pending. Only a whole
    // answer or an exception from address 7 ends it, and an exception passes its code back.
    const Case cases[] = {
        {"the answer", answer, ProbeVerdict::Answer},
        {"after the request's echo", joined({request, answer}), ProbeVerdict::Answer},
        {"after noise", joined({{0x55, 0xFF, 0x13}, answer}), ProbeVerdict::Answer},
        {"a late answer to the probe of address 6, then ours",
         joined({withCrc({0x06, 0x03, 0x06, 1, 2, 3, 4, 5, 6}), answer}), ProbeVerdict::Answer},
        {"not whole yet", Bytes(answer.begin(), answer.end() - 1), ProbeVerdict::Pending},
        {"from another address", withCrc({0x08, 0x03, 0x06, 0x03, 0x20, 0x00, 0x65, 0x00, 0x0A}),
         ProbeVerdict::Pending},
        {"another function code", withCrc({0x07, 0x04, 0x06, 0x03, 0x20, 0x00, 0x65, 0x00, 0x0A}),
         ProbeVerdict::Pending},
        {"a byte count that does not fit", withCrc({0x07, 0x03, 0x04, 0x03, 0x20, 0x00, 0x65, 0x00, 0x0A}),
         ProbeVerdict::Pending},
        {"a wrong CRC", joined({Bytes(answer.begin(), answer.end() - 1), {0x00}}), ProbeVerdict::Pending},
        {"an exception", withCrc({0x07, 0x83, 0x02}), ProbeVerdict::Exception},
        {"an exception from another address", withCrc({0x09, 0x83, 0x02}), ProbeVerdict::Pending},
        {"noise alone", Bytes(40, 0x55), ProbeVerdict::Pending},
    };
    for (const Case& c : cases) {
        std::vector<std::int16_t> values;
        std::uint8_t exceptionCode = 0;
        EXPECT_EQ(JudgeRtuProbeAnswer(c.received, 7, read, values, exceptionCode), c.verdict) << c.what;
        // values and exceptionCode are checked only for the verdicts that carry them.
        if (c.verdict == ProbeVerdict::Answer) {
            EXPECT_EQ(values, (std::vector<std::int16_t>{800, 101, 10})) << c.what;
        }
        if (c.verdict == ProbeVerdict::Exception) {
            EXPECT_EQ(exceptionCode, 2) << c.what;
        }
    }
}

TEST(ScanProbeAnswers, ModbusTcpFramesOfOtherTransactionsArePassedOver) {
    const ProbeRead read{3, 0, 3};
    // Transaction 9, protocol 0, length 9 (unit, function, byte count 6 and six data bytes), unit
    // 5; the values are 0x6E = 110, 0x71 = 113 and 10.
    const Bytes answer{0x00, 0x09, 0x00, 0x00, 0x00, 0x09, 0x05, 0x03,
                       0x06, 0x00, 0x6E, 0x00, 0x71, 0x00, 0x0A};
    // An exception answer of transaction 8 and unit 4, which this probe did not ask for.
    const Bytes stale{0x00, 0x08, 0x00, 0x00, 0x00, 0x03, 0x04, 0x83, 0x0B};
    struct Case {
        const char* what;
        Bytes received;
        ProbeVerdict verdict;
        std::uint8_t exceptionCode = 0;
    };
    // Length 8 cannot hold unit, function, byte count 6 and six data bytes, which take 9, so that
    // frame leaves the probe Pending.
    const Case cases[] = {
        {"the answer", answer, ProbeVerdict::Answer},
        {"after a stale answer", joined({stale, answer}), ProbeVerdict::Answer},
        {"a stale answer alone", stale, ProbeVerdict::Pending},
        {"not whole yet", Bytes(answer.begin(), answer.end() - 2), ProbeVerdict::Pending},
        {"another unit", {0x00, 0x09, 0x00, 0x00, 0x00, 0x03, 0x06, 0x83, 0x0B}, ProbeVerdict::Pending},
        {"a gateway's exception",
         {0x00, 0x09, 0x00, 0x00, 0x00, 0x03, 0x05, 0x83, 0x0B},
         ProbeVerdict::Exception,
         0x0B},
        {"a length that does not fit the byte count",
         {0x00, 0x09, 0x00, 0x00, 0x00, 0x08, 0x05, 0x03, 0x06, 0x00, 0x6E, 0x00, 0x71, 0x00},
         ProbeVerdict::Pending},
    };
    for (const Case& c : cases) {
        std::vector<std::int16_t> values;
        std::uint8_t exceptionCode = 0;
        // 9 and 5 are the transaction and unit asked for. Frames of another transaction or unit
        // are passed over, so only an exception of this probe's own transaction and unit ends it.
        EXPECT_EQ(JudgeModbusTcpProbeAnswer(c.received, 9, 5, read, values, exceptionCode), c.verdict)
            << c.what;
        if (c.verdict == ProbeVerdict::Answer) {
            EXPECT_EQ(values, (std::vector<std::int16_t>{110, 113, 10})) << c.what;
        }
        // Checked for every case: it must stay 0 unless the verdict is Exception.
        EXPECT_EQ(exceptionCode, c.exceptionCode) << c.what;
    }
}

} // namespace
