// The recognition walk against the simulated instrument (model 150,
// firmware 125, hardware 17, answered crosswise as the instruments do), with
// candidate descriptions made from its description.
#include "Recognition.h"
#include "ControllerTestSupport.h"
#include "RecordingModbusServer.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "SimulatorProcess.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

using StatusLine = std::pair<int, int>;

class Recognition : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        // Starting from an empty device lets the tests tell whether a candidate became current;
        // its identifier stays 0 when none did.
        SetCurrentDevice(Device{});
        // Every status is kept as a pair of text and position, and the other hooks only count
        // their calls, so each test can compare the whole sequence.
        hooks_.status = [this](StringsList::String text, int position) {
            statuses_.emplace_back(text, position);
        };
        hooks_.refreshSerialPort = [this] { ++refreshes_; };
        hooks_.showFoundDevice = [this] { ++panelsShown_; };
    }

    void startSimulator() {
        // Port 0 lets the system pick a free port. An empty endpoint means the simulator did not
        // start, and its error output is shown.
        sim_ = std::make_unique<SimulatorProcess>(simulatorDescriptionArguments() << "--tcp"
                                                                                  << "127.0.0.1:0");
        ASSERT_FALSE(sim_->endpoint().isEmpty()) << sim_->errors().toStdString();
        useTcp(sim_->host(), sim_->port());
    }

    // A candidate made from the instrument's description.
    Device* candidate(quint16 deviceIdentifier, quint16 firmwareVersion, quint16 hardwareVersion,
                      const QString& defaultPassword = QStringLiteral("2468")) {
        // Each candidate copies device_ with only its identification and password replaced.
        // candidates_ owns them, so the raw pointers stay valid for the whole test.
        auto device = std::make_unique<Device>(device_);
        device->Identification.DeviceIdentifier = deviceIdentifier;
        device->Identification.FirmwareVersion = firmwareVersion;
        device->Identification.HardwareVersion = hardwareVersion;
        device->DefaultPassword = defaultPassword;
        candidates_.push_back(std::move(device));
        return candidates_.back().get();
    }

    RecognitionHooks hooks_;
    std::vector<StatusLine> statuses_;
    int refreshes_ = 0;
    int panelsShown_ = 0;
    std::vector<std::unique_ptr<Device>> candidates_;
    std::unique_ptr<SimulatorProcess> sim_;
};

TEST_F(Recognition, TheFirstCandidateWithTheIdentifierAndCrosswiseVersionsIsTheMatch) {
    startSimulator();
    Device* otherModel = candidate(151, 125, 17);
    Device* olderFirmware = candidate(150, 110, 17);
    // otherModel fails on the identifier and olderFirmware on 110 against the read 125, which
    // rounds to 120. This one matches because 125 rounds to 120 and 17 to 10. alsoMatching also
    // matches, but the walk stops at the first match.
    Device* match = candidate(150, 120, 10); // 125 and 17 read round down to 120 and 10
    Device* alsoMatching = candidate(150, 129, 19);

    const RecognitionResult result =
        RecogniseDevice({otherModel, olderFirmware, match, alsoMatching}, hooks_);

    EXPECT_EQ(result.outcome, RecognitionOutcome::Recognised);
    EXPECT_EQ(result.match, match);
    EXPECT_EQ(result.statusText, 81);
    EXPECT_EQ(CurrentDeviceRef().Identification.FirmwareVersion, 120);
    EXPECT_EQ(GetDevicePassword(), "2468");
    EXPECT_FALSE(RecognitionRunning);
    EXPECT_TRUE(DeviceRecognised);
    EXPECT_EQ(RecognisedDeviceIdentifier, 150);
    EXPECT_TRUE(ReadValues().empty());
    EXPECT_TRUE(CurrentValues().empty());

    // Text 79 comes at positions 0 to 3, then text 80 at 5 to 7, then text 81 at the maximum as
    // the final status.
    const std::vector<StatusLine> expected = {{79, 0}, {79, 1}, {79, 2}, {79, 3},
                                              {80, 5}, {80, 6}, {80, 7}, {81, RecognitionProgressMaximum}};
    EXPECT_EQ(statuses_, expected);
    EXPECT_EQ(refreshes_, 3);
    EXPECT_EQ(panelsShown_, 1);
}

TEST_F(Recognition, AnIdentifierWithoutMatchingVersionsReportsTheVersions) {
    startSimulator();
    // Paired straight instead of crosswise: firmware 17 and hardware 125 do not match.
    const RecognitionResult result =
        RecogniseDevice({candidate(150, 110, 17), candidate(150, 17, 125), candidate(99, 125, 17)}, hooks_);

    EXPECT_EQ(result.outcome, RecognitionOutcome::VersionsDiffer);
    EXPECT_EQ(result.statusText, 83);
    EXPECT_EQ(statuses_.back(), StatusLine(83, RecognitionProgressMaximum));
    EXPECT_EQ(CurrentDeviceRef().Identification.DeviceIdentifier, 0);
    EXPECT_FALSE(DeviceRecognised);
    // In this outcome the walk reports no match, leaves RecognitionRunning set and does not make a
    // candidate current.
    EXPECT_TRUE(RecognitionRunning);
}

TEST_F(Recognition, NoCandidateWithTheIdentifierReportsNotFound) {
    startSimulator();
    // Set beforehand so the test shows that a failed walk clears it.
    DeviceRecognised = true;
    const RecognitionResult result =
        RecogniseDevice({candidate(20, 125, 17), candidate(151, 125, 17)}, hooks_);

    EXPECT_EQ(result.outcome, RecognitionOutcome::NotFound);
    EXPECT_EQ(statuses_.back(), StatusLine(84, RecognitionProgressMaximum));
    EXPECT_FALSE(DeviceRecognised);
    // A device recognised before shows its panel while the walk runs.
    EXPECT_EQ(panelsShown_, 1);
}

TEST_F(Recognition, AnEmptyCatalogueReportsNotFound) {
    // With an empty catalogue no instrument is contacted, so no simulator is started. The only
    // status is the final not-found one.
    useConnectionType(5);
    const RecognitionResult result = RecogniseDevice(QList<Device*>(), hooks_);
    EXPECT_EQ(result.outcome, RecognitionOutcome::NotFound);
    EXPECT_EQ(statuses_, std::vector<StatusLine>({{84, RecognitionProgressMaximum}}));
}

TEST_F(Recognition, AnInstrumentThatDoesNotAnswerStopsTheWalkAtTheFirstCandidate) {
    // Connections to this port are refused, so the first read fails with result 4. The walk ends
    // there and never tries the second candidate.
    useTcp(QStringLiteral("127.0.0.1"), refusingPort());
    Device* first = candidate(150, 120, 10);
    Device* second = candidate(150, 120, 10);
    DeviceRecognised = true;

    const RecognitionResult result = RecogniseDevice({first, second}, hooks_);

    EXPECT_EQ(result.outcome, RecognitionOutcome::NoAnswer);
    EXPECT_EQ(result.statusText, 82);
    EXPECT_EQ(result.readResult, 4);
    const std::vector<StatusLine> expected = {{79, 0}, {79, 1}, {80, 3}, {82, RecognitionProgressMaximum}};
    EXPECT_EQ(statuses_, expected);
    EXPECT_FALSE(DeviceRecognised);
    // The candidate being tried stays current.
    EXPECT_EQ(CurrentDeviceRef().Identification.DeviceIdentifier, 150);
}

TEST_F(Recognition, LeavingThePageStopsTheWalkWithoutAStatus) {
    startSimulator();
    DeviceRecognised = true;
    int tried = 0;
    // stillOnPage turns false after the first refresh, so the walk stops after trying one
    // candidate. It then adds no final status, and the last one stays (80, 3).
    hooks_.stillOnPage = [&tried] { return tried < 1; };
    hooks_.refreshSerialPort = [&tried] { ++tried; };

    const RecognitionResult result =
        RecogniseDevice({candidate(150, 110, 17), candidate(150, 120, 10)}, hooks_);

    EXPECT_EQ(result.outcome, RecognitionOutcome::PageLeft);
    EXPECT_EQ(tried, 1);
    EXPECT_EQ(statuses_.back(), StatusLine(80, 3));
    EXPECT_FALSE(DeviceRecognised);
}

// Names are compared by code unit, case-sensitively, and uppercase sorts before lowercase. So
// "HR_ID" (1, 3) comes before "HR_Id" (4), then "ID" (2), then "hr_id" (0). The two equal names
// keep their list order.
TEST(RecognitionOrder, CandidatesGoByTheirIdentifierRegisterNameOrdinallyKeepingListOrder) {
    std::vector<Device> devices(5);
    const QStringList names = {"hr_id", "HR_ID", "ID", "HR_ID", "HR_Id"};
    QList<Device*> list;
    for (int i = 0; i < 5; ++i) {
        devices[std::size_t(i)].Registers.IdentificationRegisters.DeviceIdentifier = names[i];
        // The identifier holds the list index, so the sorted order can be read back as {1, 3, 4,
        // 2, 0}.
        devices[std::size_t(i)].Identification.DeviceIdentifier = quint16(i);
        list.append(&devices[std::size_t(i)]);
    }
    const QList<Device*> ordered = CandidateOrder(list);
    QList<int> order;
    for (const Device* device : ordered)
        order.append(device->Identification.DeviceIdentifier);
    EXPECT_EQ(order, QList<int>({1, 3, 4, 2, 0}));
}

TEST(RecognitionVersions, AreComparedCrosswiseInTens) {
    Device device;
    device.Identification.FirmwareVersion = 120;
    device.Identification.HardwareVersion = 10;
    struct Case {
        qint64 hardwareRegister;
        qint64 firmwareRegister;
        bool matches;
    };
    // The hardware register is held against firmware 120 and the firmware register against
    // hardware 10, both rounded down to tens. 129 and 19 become 120 and 10, so they match. 119
    // becomes 110 and 9 becomes 0, so they fail, and so does the swapped pair 10, 120.
    const Case cases[] = {{120, 10, true},  {129, 19, true},  {125, 17, true},  {119, 10, false},
                          {130, 10, false}, {120, 20, false}, {10, 120, false}, {120, 9, false}};
    for (const Case& c : cases)
        EXPECT_EQ(VersionsMatch(device, c.hardwareRegister, c.firmwareRegister), c.matches)
            << c.hardwareRegister << ", " << c.firmwareRegister;
    // Negative values round toward zero, as value minus value % 10 does in C++: -5 gives 0 and -15
    // gives -10.
    EXPECT_EQ(RoundDownToTen(-5), 0);
    EXPECT_EQ(RoundDownToTen(-15), -10);
}

} // namespace
