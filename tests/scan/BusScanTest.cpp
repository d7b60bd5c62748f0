// The instrument search against instrument-sim: a bus of three bundled
// models at 19200 8N1 on a pseudo-terminal, an instrument alone at 38400
// 8O2, a Modbus TCP gateway and RTU over TCP, and cancelling. The bundled
// catalogue of the build supplies the descriptions, as in the program.
#include "BusScan.h"
#include "Catalogue.h"
#include "DataPaths.h"
#include "SerialPort.h"
#include "SimulatorProcess.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>

namespace {

using namespace std::chrono_literals;

// Three simulated instruments on one pseudo-terminal at 19200 baud, no parity and one stop bit,
// given as model@address: 800 at 7, 220 at 31 and 110 at 200.
const QStringList BusOf19200 = {"--pty",        "--line", "19200,none,1", "--instrument", "800@7",
                                "--instrument", "220@31", "--instrument", "110@200"};

// Passes every call on and keeps what each probe met.
class RecordingProber : public ScanProber {
public:
    // One probe as it happened: the line setting last opened, the address asked and the answer the
    // wrapped prober gave.
    struct Probe {
        LineSetting line;
        int address = 0;
        ProbeAnswer answer;
    };

    // Owns the wrapped prober.
    explicit RecordingProber(std::unique_ptr<ScanProber> inner) : inner_(std::move(inner)) {}

    // The setting is kept before opening, so every later probe is tagged with it. An open is
    // counted even when the wrapped open fails.
    std::string open(const LineSetting& setting) override {
        line_ = setting;
        ++opens;
        return inner_->open(setting);
    }
    ProbeAnswer probe(std::uint8_t address, const ProbeRead& read,
                      std::chrono::microseconds timeout) override {
        // Called before the probe is passed on, so a test can act while this probe is under way,
        // for example by setting the cancel flag.
        if (duringProbe)
            duringProbe(probes.size());
        // The answer is stored first and then returned from the stored copy, so the record and the
        // caller see the same value.
        probes.push_back({line_, address, inner_->probe(address, read, timeout)});
        return probes.back().answer;
    }
    void close() override {
        ++closes;
        inner_->close();
    }

    std::vector<Probe> probes;
    std::function<void(std::size_t)> duringProbe; // with the number of probes before this one
    int opens = 0;
    int closes = 0;

private:
    std::unique_ptr<ScanProber> inner_;
    LineSetting line_;
};

// Inclusive on both ends; gives an empty list when first is greater than last.
QList<int> range(int first, int last) {
    QList<int> addresses;
    for (int address = first; address <= last; ++address)
        addresses.append(address);
    return addresses;
}

class BusScan : public ::testing::Test {
protected:
    // Runs once per suite: the catalogue is read from the build's output folder, as the program
    // reads its bundled one. TearDownTestSuite clears the folder again.
    static void SetUpTestSuite() {
        DataPaths::setDataDirectory(VANTREL_OUTPUT_DIR);
        loadCatalogue();
    }
    static void TearDownTestSuite() { DataPaths::setDataDirectory({}); }

    void SetUp() override {
        // The descriptions feed both the per-setting support map, used to build line scopes, and
        // the identification plan that RunBusScan uses to tell models apart.
        descriptions_ = listDevices();
        support_ = CatalogueLineSupport(descriptions_);
        plan_ = PlanIdentification(descriptions_);
        ASSERT_FALSE(plan_.candidates.empty()) << "the bundled catalogue is missing";
    }

    void startSimulator(const QStringList& arguments) {
        sim_ = std::make_unique<SimulatorProcess>(arguments);
        // An empty endpoint means the simulator did not start; its error output goes into the
        // failure message.
        ASSERT_FALSE(sim_->endpoint().isEmpty()) << sim_->errors().toStdString();
    }

    ScanRequest serialRequest() const {
        ScanRequest request;
        request.target.serialPort = sim_->endpoint().toStdString();
        return request;
    }

    ScanRequest tcpRequest(ScanTarget::Kind kind) const {
        ScanRequest request;
        // Kind, an empty serial port, then the simulator's host and port.
        request.target = {kind, {}, sim_->host().toStdString(), static_cast<std::uint16_t>(sim_->port())};
        return request;
    }

    ScanOutcome scan(const ScanRequest& request, RecordingProber& prober) {
        ScanObserver observer;
        observer.progress = [this](const ScanProgress& progress) { progress_.push_back(progress); };
        observer.found = [this](const FoundInstrument& instrument) { reported_.push_back(instrument); };
        // The observer appends to progress_ and reported_. cancel_ goes in by reference, so
        // setting it from duringProbe is seen by the running scan.
        return RunBusScan(request, plan_, prober, observer, cancel_);
    }

    static QString productOf(const FoundInstrument& instrument) {
        // An instrument without a model shows as "(none)", so a missing model fails the comparison
        // instead of dereferencing null.
        return instrument.model ? instrument.model->About.ProductName : QStringLiteral("(none)");
    }

    QList<Device*> descriptions_;
    std::map<LineSetting, int> support_;
    IdentificationPlan plan_;
    std::unique_ptr<SimulatorProcess> sim_;
    std::vector<ScanProgress> progress_;
    std::vector<FoundInstrument> reported_;
    std::atomic<bool> cancel_ = false;
};

// A quick search with the stored 9600-baud, even-parity setting tried first: that setting finds
// nothing, the search goes on to 19200, and it stops at the instrument at address 7.
TEST_F(BusScan, QuickSearchTriesTheStoredSettingsFirstAndStopsAtTheFirstInstrument) {
    startSimulator(BusOf19200);
    const LineSetting stored{9600, ParityCodeEven, 1};
    ScanRequest request = serialRequest();
    request.addresses = SearchAddresses(range(1, 40), 1);
    // No bauds, parities or stop bits are given, so the scope covers what the catalogue supports;
    // the stored setting is passed to lead the list.
    request.lineSettings = SearchLineSettings(
        ScanLineScope(support_, std::nullopt, std::nullopt, std::nullopt), support_, stored);
    RecordingProber prober(MakeScanProber(request.target));

    const ScanOutcome outcome = scan(request, prober);

    ASSERT_EQ(outcome.end, ScanEnd::Finished) << outcome.failure;
    ASSERT_EQ(outcome.found.size(), 1u);
    const FoundInstrument& found = outcome.found.front();
    EXPECT_EQ(found.address, 7);
    EXPECT_EQ(found.line, (LineSetting{19200, ParityCodeNone, 1}));
    EXPECT_EQ(productOf(found), "KM-800");
    EXPECT_EQ(found.identifier, 800);
    EXPECT_EQ(found.firmwareVersion, 101) << "the register the description names HardwareVersion";
    EXPECT_EQ(reported_.size(), 1u);

    ASSERT_FALSE(progress_.empty());
    // The first progress report is at the stored setting and address 1.
    EXPECT_EQ(progress_.front().line, stored);
    EXPECT_EQ(progress_.front().address, 1);
    EXPECT_EQ(prober.probes.back().address, 7) << "nothing is probed after the first find";
    EXPECT_EQ(prober.opens, prober.closes) << "the port is closed after every setting";
    // At 9600 baud the instrument at 7 answered in noise, which is no instrument.
    const auto noiseAt7 = std::find_if(prober.probes.begin(), prober.probes.end(), [](const auto& probe) {
        return probe.address == 7 && probe.line.baudRate == 9600;
    });
    ASSERT_NE(noiseAt7, prober.probes.end());
    EXPECT_EQ(noiseAt7->answer.outcome, ProbeOutcome::Absent);
    EXPECT_TRUE(noiseAt7->answer.noise);
}

// A full search does not stop at a find: all six settings at 38400 are probed at all nine
// addresses from 95 to 103, 54 probes in all, although only 38400, odd parity and two stop bits
// answers, at 99.
TEST_F(BusScan, FullSearchFindsAnInstrumentAloneAtItsSettingsOnly) {
    startSimulator({"--pty", "--line", "38400,odd,2", "--device-id", "340", "--address", "99"});
    ScanRequest request = serialRequest();
    request.full = true;
    request.addresses = range(95, 103);
    request.lineSettings = SearchLineSettings(
        ScanLineScope(support_, QList<int>{38400}, AllScanParityCodes(), AllScanStopBits()), support_,
        std::nullopt);
    ASSERT_EQ(request.lineSettings.size(), 6);
    RecordingProber prober(MakeScanProber(request.target));

    const ScanOutcome outcome = scan(request, prober);

    ASSERT_EQ(outcome.end, ScanEnd::Finished) << outcome.failure;
    ASSERT_EQ(outcome.found.size(), 1u);
    EXPECT_EQ(outcome.found[0].address, 99);
    EXPECT_EQ(outcome.found[0].line, (LineSetting{38400, ParityCodeOdd, 2}));
    EXPECT_EQ(productOf(outcome.found[0]), "KC-340");
    EXPECT_EQ(progress_.size(), 6u * 9u) << "every address at every setting";
    EXPECT_EQ(outcome.probes, 6u * 9u);
}

TEST_F(BusScan, AGatewaysAbsentUnitsCostNoTimeOut) {
    // A Modbus TCP gateway with units at 1 and 5 in front of it; it answers for the units it does
    // not have.
    startSimulator({"--tcp", "127.0.0.1:0", "--gateway", "--instrument", "800@1", "--instrument", "110@5"});
    ScanRequest request = tcpRequest(ScanTarget::Kind::ModbusTcp);
    request.full = true;
    request.addresses = range(1, 247);
    RecordingProber prober(MakeScanProber(request.target));

    QElapsedTimer elapsed;
    elapsed.start();
    const ScanOutcome outcome = scan(request, prober);
    const auto took = std::chrono::milliseconds(elapsed.elapsed());

    ASSERT_EQ(outcome.end, ScanEnd::Finished) << outcome.failure;
    ASSERT_EQ(outcome.found.size(), 2u);
    EXPECT_EQ(outcome.found[0].address, 1);
    EXPECT_EQ(productOf(outcome.found[0]), "KM-800");
    EXPECT_EQ(outcome.found[1].address, 5);
    EXPECT_EQ(productOf(outcome.found[1]), "KX-110");
    // Over TCP no serial line setting applies, so none is recorded.
    EXPECT_FALSE(outcome.found[0].line.has_value());
    for (const RecordingProber::Probe& probe : prober.probes) {
        if (probe.address == 1 || probe.address == 5)
            continue;
        ASSERT_EQ(probe.answer.outcome, ProbeOutcome::Absent) << "unit " << probe.address;
        // 0x0B is the Modbus exception a gateway returns when its target does not respond; getting
        // it shows the gateway answered for the absent unit.
        ASSERT_EQ(probe.answer.exceptionCode, 0x0B) << "unit " << probe.address << " waited for its time-out";
    }
    EXPECT_EQ(prober.opens, 1) << "one connection for the whole search";
    // Writes the scan's duration into the test report.
    RecordProperty("gateway_scan_ms", static_cast<int>(took.count()));
    // The measured time must stay below a quarter of outcome.scheduled, which only holds if absent
    // units are answered at once rather than waited out.
    EXPECT_LT(took, std::chrono::duration_cast<std::chrono::milliseconds>(outcome.scheduled) / 4)
        << "the absent units were not answered at once";
}

TEST_F(BusScan, RtuOverTcpFindsTheInstrumentBehindTheStream) {
    startSimulator({"--rtu-over-tcp", "127.0.0.1:0", "--instrument", "20@4", "--instrument", "220@3"});
    ScanRequest request = tcpRequest(ScanTarget::Kind::RtuOverTcp);
    // A quick search over addresses 1 to 5 stops at the first find, and 3 is probed before 4, so
    // the instrument at 4 is never reached.
    request.addresses = range(1, 5);
    RecordingProber prober(MakeScanProber(request.target));

    const ScanOutcome outcome = scan(request, prober);

    ASSERT_EQ(outcome.found.size(), 1u) << outcome.failure;
    EXPECT_EQ(outcome.found[0].address, 3);
    EXPECT_EQ(productOf(outcome.found[0]), "KT-220");
}

// Over all 247 addresses at one setting, the cancel flag is set while the tenth probe is under
// way.
TEST_F(BusScan, CancellingEndsWithinOneProbeAndLeavesThePortClosed) {
    startSimulator(BusOf19200);
    ScanRequest request = serialRequest();
    request.full = true;
    request.addresses = range(1, 247);
    request.lineSettings = {{19200, ParityCodeNone, 1}};
    RecordingProber prober(MakeScanProber(request.target));
    // The stop arrives while the tenth probe waits.
    prober.duringProbe = [this](std::size_t before) {
        // Nine probes came before this one, so this is the tenth.
        if (before == 9)
            cancel_ = true;
    };

    const ScanOutcome outcome = scan(request, prober);

    EXPECT_EQ(outcome.end, ScanEnd::Cancelled);
    EXPECT_EQ(prober.probes.size(), 10u) << "no probe after the one under way";
    EXPECT_EQ(prober.opens, prober.closes);
    // The port can be opened again, so the scan released it.
    EXPECT_TRUE(SerialPort::canOpen(sim_->endpoint().toStdString())) << "the port was left open";
    // Addresses 1 to 10 were probed, which includes the instrument at 7.
    EXPECT_EQ(outcome.found.size(), 1u) << "the instrument at 7 came before the stop";
}

// When the port cannot be opened, the search ends with a failure naming the port, before any
// probe.
TEST_F(BusScan, APortThatCannotBeOpenedEndsTheSearch) {
    ScanRequest request;
    request.target.serialPort = "/dev/no-such-port";
    request.addresses = range(1, 3);
    request.lineSettings = {{9600, ParityCodeNone, 1}};
    RecordingProber prober(MakeScanProber(request.target));

    const ScanOutcome outcome = scan(request, prober);

    EXPECT_EQ(outcome.end, ScanEnd::PortFailed);
    EXPECT_NE(outcome.failure.find("/dev/no-such-port"), std::string::npos) << outcome.failure;
    EXPECT_TRUE(prober.probes.empty());
}

// SettingsForInstrument starts from the stored settings and writes the target and the instrument's
// line and address over them. Fields it does not set, such as TimeoutMs, carry over.
TEST(FoundInstrumentSettings, UseStoresThePortLineAndAddress) {
    ParametersCommunication stored;
    stored.TimeoutMs = 777;
    stored.IpUrl = "10.0.0.9";
    FoundInstrument serial;
    serial.address = 99;
    serial.line = LineSetting{38400, ParityCodeOdd, 2};
    // For 38400, odd parity and two stop bits, the stored codes expected are baud index 5,
    // stop-bits code 1 and data-bits code 3; StoredLineSetting must turn them back into the same
    // setting.
    const ParametersCommunication onSerial =
        SettingsForInstrument(stored, {ScanTarget::Kind::Serial, "/dev/pts/7", {}, 0}, serial);
    EXPECT_EQ(onSerial.ConnectionType, 0);
    EXPECT_STREQ(onSerial.Port.data(), "/dev/pts/7");
    EXPECT_EQ(onSerial.BaudRateIndex, 5);
    EXPECT_EQ(onSerial.ParitySetting, ParityCodeOdd);
    EXPECT_EQ(onSerial.StopBitsCode, 1);
    EXPECT_EQ(onSerial.DataBitsCode, 3);
    EXPECT_EQ(onSerial.ModbusAddress, 99);
    EXPECT_EQ(onSerial.TimeoutMs, 777);
    EXPECT_EQ(StoredLineSetting(onSerial), *serial.line);

    FoundInstrument unit;
    unit.address = 5;
    const ParametersCommunication onTcp =
        SettingsForInstrument(onSerial, {ScanTarget::Kind::RtuOverTcp, {}, "gateway.local", 1502}, unit);
    EXPECT_EQ(onTcp.ConnectionType, 1);
    EXPECT_EQ(onTcp.TcpProtocol, 1);
    EXPECT_EQ(onTcp.IpUrl, "gateway.local");
    EXPECT_EQ(onTcp.TcpPort, 1502);
    EXPECT_EQ(onTcp.ModbusAddress, 5);
    EXPECT_EQ(onTcp.BaudRateIndex, 5) << "the line settings stay";
}

} // namespace
