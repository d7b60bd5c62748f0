// The controller against the simulated instrument over each of its links:
// Modbus TCP and RTU over TCP on the loopback interface, Modbus RTU on a
// pseudo-terminal. What the instrument received is read from the
// simulator's report.
#include "CommunicationController.h"
#include "ControllerTestSupport.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "SimulatorProcess.h"

#include <memory>

namespace {

enum class Transport { ModbusTcp, RtuOverTcp, Pty };

std::string transportName(const testing::TestParamInfo<Transport>& info) {
    switch (info.param) {
    case Transport::ModbusTcp:
        return "ModbusTcp";
    case Transport::RtuOverTcp:
        return "RtuOverTcp";
    case Transport::Pty:
        return "Pty";
    }
    return "";
}

class ControllerOverSimulator : public ControllerTest, public testing::WithParamInterface<Transport> {
protected:
    // Starts the simulator with the test instrument on the link of the test
    // and points the settings at it.
    void startSimulator(const QStringList& extraArguments = {}) {
        QStringList arguments = simulatorDescriptionArguments() + extraArguments;
        switch (GetParam()) {
        case Transport::ModbusTcp:
            arguments << "--tcp"
                      << "127.0.0.1:0";
            break;
        case Transport::RtuOverTcp:
            arguments << "--rtu-over-tcp"
                      << "127.0.0.1:0";
            break;
        case Transport::Pty:
            arguments << "--pty";
            break;
        }
        sim_ = std::make_unique<SimulatorProcess>(arguments);
        ASSERT_FALSE(sim_->endpoint().isEmpty()) << sim_->errors().toStdString();
        if (GetParam() == Transport::Pty)
            useSerial(sim_->endpoint());
        else
            useTcp(sim_->host(), sim_->port(), GetParam() == Transport::RtuOverTcp ? 1 : 0);
    }

    std::unique_ptr<SimulatorProcess> sim_;
};

TEST_P(ControllerOverSimulator, ReadsEveryPhysicalRegisterOfTheListAsSigned16BitValues) {
    startSimulator();
    const int result =
        ReadRegisters(IdentificationsOf({"HR_SETP", "HR_OFFS", "HR_ID", "VR_TOTAL", "HR_NONE"}));

    ASSERT_EQ(result, ReadDone);
    EXPECT_EQ(GetReadValue("HR_SETP"), 120);
    EXPECT_EQ(GetReadValue("HR_OFFS"), -7);
    EXPECT_EQ(GetRegisterValue("HR_OFFS"), -7);
    EXPECT_EQ(GetReadValue("HR_ID"), 150);
    // Registers that are not physical are not read, and nothing is made up for them.
    EXPECT_EQ(GetReadValue("VR_TOTAL"), UnknownValue);
    EXPECT_FALSE(ReadValues().contains("VR_TOTAL"));
    EXPECT_FALSE(ReadValues().contains("HR_NONE"));
}

TEST_P(ControllerOverSimulator, WritesTheListInOrderAndRecordsWhatItWrote) {
    startSimulator();
    ASSERT_EQ(WriteRegisters(IdentificationsOf({"HR_SETP", "HR_OFFS"}), {250, -12}), WriteDone);

    EXPECT_EQ(sim_->reportLines(), QStringList({"write 16=250", "write 17=-12"}));
    EXPECT_EQ(GetReadValue("HR_SETP"), 250);
    EXPECT_EQ(GetRegisterValue("HR_OFFS"), -12);

    ResetRegisterValues();
    ASSERT_EQ(ReadRegisters(IdentificationsOf({"HR_SETP", "HR_OFFS"})), ReadDone);
    EXPECT_EQ(GetReadValue("HR_SETP"), 250);
    EXPECT_EQ(GetReadValue("HR_OFFS"), -12);
}

TEST_P(ControllerOverSimulator, AFailureInTheMiddleOfAListStoresNothing) {
    startSimulator({"--exception-at", "17"});

    EXPECT_EQ(ReadRegisters(IdentificationsOf({"HR_SETP", "HR_OFFS", "HR_SPAN"})), ReadExchangeFailed);
    EXPECT_TRUE(ReadValues().empty());
    EXPECT_TRUE(CurrentValues().empty());

    EXPECT_EQ(WriteRegisters(IdentificationsOf({"HR_SETP", "HR_OFFS", "HR_SPAN"}), {200, 1, 2}),
              WriteExchangeFailed);
    EXPECT_TRUE(ReadValues().empty());
    EXPECT_TRUE(CurrentValues().empty());
    // The register before the failing one was written on the instrument; the
    // one after it was not tried.
    EXPECT_EQ(sim_->reportLines(), QStringList({"write 16=200"}));
}

TEST_P(ControllerOverSimulator, SendsTheLow16BitsAndFailsAfterSendingAValueBeyond32Bits) {
    startSimulator();
    ASSERT_EQ(WriteRegisters(IdentificationsOf({"HR_SPAN"}), {70000}), WriteDone);
    EXPECT_EQ(sim_->reportLines(), QStringList({"write 18=4464"})); // 0x1170
    EXPECT_EQ(GetReadValue("HR_SPAN"), 70000);

    const qint64 beyond32Bits = (qint64(1) << 32) + 7;
    EXPECT_EQ(WriteRegisters(IdentificationsOf({"HR_SPAN"}), {beyond32Bits}), WriteExchangeFailed);
    EXPECT_EQ(sim_->reportLines(), QStringList({"write 18=7"}));
    EXPECT_EQ(GetReadValue("HR_SPAN"), 70000);
}

TEST_P(ControllerOverSimulator, PersonalisationWriteChangesTheAccessCodeAndTheDevicePassword) {
    startSimulator();
    SetDevicePassword("2468");
    qint16 accessCode = 0;
    ASSERT_EQ(ReadAccessCode(accessCode), 1);
    EXPECT_EQ(accessCode, 2468);

    ASSERT_EQ(WriteRegisters(IdentificationsOf({"HR_PASC"}), {1357}), WriteDone);
    EXPECT_EQ(sim_->reportLines(), QStringList({"access-code 1357", "write 41=1357"}));
    EXPECT_EQ(GetDevicePassword(), "1357");
    EXPECT_EQ(GetReadValue("HR_PASC"), 1357);

    ASSERT_EQ(ReadAccessCode(accessCode), 1);
    EXPECT_EQ(accessCode, 1357);
    // Reading the personalisation register yields the device password.
    ResetRegisterValues();
    ASSERT_EQ(ReadRegisters(IdentificationsOf({"HR_PASC", "HR_PASS"})), ReadDone);
    EXPECT_EQ(GetReadValue("HR_PASC"), 1357);
    EXPECT_EQ(GetReadValue("HR_PASS"), 1357); // the instrument answers its access code there
}

TEST_P(ControllerOverSimulator, AWrongDevicePasswordFailsThePersonalisationWrite) {
    startSimulator();
    SetDevicePassword("1111");
    EXPECT_EQ(WriteRegisters(IdentificationsOf({"HR_SETP", "HR_PASC"}), {300, 1357}), WriteExchangeFailed);
    EXPECT_EQ(GetDevicePassword(), "1111");
    EXPECT_TRUE(ReadValues().empty());
    EXPECT_EQ(sim_->reportLines(), QStringList({"write 16=300"}));
}

// Every other answer is lost on the way: each lost one costs a time-out and
// a retry, which on TCP connects again, and the whole list is read.
TEST_P(ControllerOverSimulator, ListIsReadWhenEveryOtherAnswerIsLost) {
    startSimulator({"--drop-every", "2"});
    const QStringList tenReads = {"HR_SETP", "HR_OFFS", "HR_ID",   "HR_SETP", "HR_OFFS",
                                  "HR_ID",   "HR_SETP", "HR_OFFS", "HR_ID",   "HR_SETP"};
    ASSERT_EQ(ReadRegisters(IdentificationsOf(tenReads)), ReadDone) << LastExchangeFailure().toStdString();
    EXPECT_EQ(GetReadValue("HR_SETP"), 120);
    EXPECT_EQ(GetReadValue("HR_OFFS"), -7);
    EXPECT_EQ(GetReadValue("HR_ID"), 150);
}

INSTANTIATE_TEST_SUITE_P(Links, ControllerOverSimulator,
                         testing::Values(Transport::ModbusTcp, Transport::RtuOverTcp, Transport::Pty),
                         transportName);

} // namespace
