// The controller against an independent Modbus implementation (Debian's
// python3-pymodbus) as a Modbus TCP server and as an RTU-over-TCP server:
// reads with function 3, writes with 6 and with 16.
#include "CommunicationController.h"
#include "ControllerTestSupport.h"
#include "RegisterValues.h"
#include "Settings.h"

#include <QProcess>

#include <memory>

namespace {

// Both the availability probe and the peer script run under this interpreter, so the skip reason
// and the server always refer to the same Python.
const QString Python = QStringLiteral("/usr/bin/python3");
const QString PeerScript = QStringLiteral(VANTREL_SOURCE_TESTS_DIR "/controller/pymodbus_peer.py");

// Why pymodbus cannot serve here, or empty when it can.
QString pymodbusUnavailable() {
    // Importing the pymodbus server module is the test. A probe that does not finish within 30 s,
    // crashes or exits non-zero gives the skip reason, and an empty string means the peer can run.
    QProcess probe;
    probe.start(Python, {"-c", "import pymodbus.server.async_io"});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("python3-pymodbus (with python3-serial) is not installed for /usr/bin/python3; "
                              "run scripts/install-deps.sh");
    return {};
}

struct PeerCase {
    const char* name;
    // Passed unchanged to useTcp as its protocol; the value 1 also adds "--rtu" to the peer
    // script's arguments.
    int tcpProtocol; // 0 Modbus TCP, 1 RTU over TCP
    int writeFunction;
};

// Googletest calls this to print the parameter in failure messages, so a failing case shows only
// its name instead of raw bytes.
void PrintTo(const PeerCase& peerCase, std::ostream* out) {
    *out << peerCase.name;
}

class PymodbusPeer : public ControllerTest, public testing::WithParamInterface<PeerCase> {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        // Skipping here leaves peer_ never started, so TearDown sees NotRunning and only runs the
        // base teardown.
        if (const QString reason = pymodbusUnavailable(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        QStringList arguments = {PeerScript};
        if (GetParam().tcpProtocol == 1)
            arguments << "--rtu";
        peer_.start(Python, arguments);
        ASSERT_TRUE(peer_.waitForStarted(10000));
        // The peer's first stdout line is its endpoint as "host:port". An empty result means no
        // full line came within the wait, so the peer's stderr is shown.
        const QString endpoint = nextLine();
        ASSERT_FALSE(endpoint.isEmpty()) << peer_.readAllStandardError().toStdString();
        useTcp(endpoint.section(':', 0, 0), endpoint.section(':', 1).toInt(), GetParam().tcpProtocol);
        ParametersCommunication settings = GetCommunicationSettings();
        settings.TimeoutMs = 2000;
        SetCommunicationSettings(settings);

        Device device = device_;
        // The only protocol offered reads with function 3 and writes with the case's function, 6
        // or 16, so each instantiation exercises one write path.
        device.Communication.SupportedProtocols = {
            std::make_shared<ModbusRTUParameters>(3, GetParam().writeFunction, false, false)};
        SetCurrentDevice(device);
        ResetRegisterValues();
    }

    void TearDown() override {
        // The peer is killed only if it is still running, then reaped so no process outlives the
        // test.
        if (peer_.state() != QProcess::NotRunning) {
            peer_.kill();
            peer_.waitForFinished(5000);
        }
        ControllerTest::TearDown();
    }

    QString nextLine(int timeoutMs = 10000) {
        // Waits until a whole line is buffered. Each wait may last up to timeoutMs, so the total
        // can exceed it. An empty QString comes back on timeout or when the process ends without a
        // full line.
        while (!peer_.canReadLine() && peer_.waitForReadyRead(timeoutMs)) {
        }
        return peer_.canReadLine() ? QString::fromUtf8(peer_.readLine()).trimmed() : QString();
    }

    QProcess peer_;
};

TEST_P(PymodbusPeer, ReadsAndWritesHoldingRegisters) {
    ASSERT_EQ(ReadRegisters(IdentificationsOf({"HR_SETP", "HR_OFFS"})), ReadDone);
    EXPECT_EQ(GetReadValue("HR_SETP"), 120);
    EXPECT_EQ(GetReadValue("HR_OFFS"), -7);

    ASSERT_EQ(WriteRegisters(IdentificationsOf({"HR_SETP", "HR_OFFS"}), {321, -100}), WriteDone);
    // The peer prints one "write address=value" line per register written, in address order, even
    // when function 16 writes both in one request. -100 checks the signed value survives the round
    // trip.
    EXPECT_EQ(nextLine(), "write 16=321");
    EXPECT_EQ(nextLine(), "write 17=-100");

    ResetRegisterValues();
    // The read order is reversed so the check depends on the register names, not on their
    // positions in the request.
    ASSERT_EQ(ReadRegisters(IdentificationsOf({"HR_OFFS", "HR_SETP"})), ReadDone);
    EXPECT_EQ(GetReadValue("HR_SETP"), 321);
    EXPECT_EQ(GetReadValue("HR_OFFS"), -100);
}

INSTANTIATE_TEST_SUITE_P(Framings, PymodbusPeer,
                         testing::Values(PeerCase{"ModbusTcpWriteSingle", 0, 6},
                                         PeerCase{"ModbusTcpWriteMultiple", 0, 16},
                                         PeerCase{"RtuOverTcpWriteSingle", 1, 6},
                                         PeerCase{"RtuOverTcpWriteMultiple", 1, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
