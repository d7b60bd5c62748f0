// The log lines of the controller's operations, line by line: the steps of
// the serial and the TCP link in their own orders, each exchange with its
// result, and the password registers never shown.
#include "CommunicationController.h"
#include "ControllerTestSupport.h"
#include "RecordingModbusServer.h"
#include "Settings.h"
#include "SimulatorProcess.h"

namespace {

// A failed exchange names what was wrong after the result text.
QString withReason(const QString& result, const QString& reason) {
    // An empty reason leaves the result text as it is; otherwise the reason follows in brackets.
    // For example, a result R with the reason "exception 04 (server device failure)" becomes "R
    // (exception 04 (server device failure))".
    return reason.isEmpty() ? result : result + " (" + reason + ")";
}

// Builds the expected line after a read: text(107), the logged value, ". ", text(108), and then
// text(1215) on success or text(1216) on failure, with any reason added through withReason.
QString readLine(const QString& value, bool succeeded, const QString& reason = {}) {
    return text(107) + value + ". " + text(108) + withReason(text(succeeded ? 1215 : 1216), reason);
}

// Builds the expected line that announces a write: the register mnemonic goes between text(109)
// and text(110), and the value comes last.
QString writeLines(const QString& mnemonic, const QString& value) {
    return text(109) + mnemonic + text(110) + value;
}

// Has the same shape as readLine but uses text(111) and text(112). It is the line logged once a
// write request has gone out and its result is known.
QString sentLine(const QString& value, bool succeeded, const QString& reason = {}) {
    return text(111) + value + ". " + text(112) + withReason(text(succeeded ? 1215 : 1216), reason);
}

class ControllerLog : public ControllerTest {};

// Register 40 holds 2468, yet the PASS line must show "****". VR_TOTAL gets no exchange lines, so
// only the two other registers appear between the opening steps and the closing steps.
TEST_F(ControllerLog, ReadOverTcpLogsEachExchangeAndHidesTheAccessPassword) {
    RecordingModbusServer server;
    server.setValue(16, 120);
    server.setValue(40, 2468);
    useTcp(QStringLiteral("127.0.0.1"), server.port());

    ASSERT_EQ(ReadRegisters(IdentificationsOf({"HR_SETP", "HR_PASS", "VR_TOTAL"})), ReadDone);
    // On TCP, text(100) comes before text(99) after the last exchange. The serial test below
    // expects these two lines in the reverse order.
    const QStringList expected = {"<separator>",      text(92),
                                  text(95),           text(96),
                                  text(97),           text(98),
                                  text(106) + "SETP", readLine("120", true),
                                  text(106) + "PASS", readLine("****", true),
                                  text(100),          text(99),
                                  text(101)};
    EXPECT_EQ(logMessages(), expected);
}

// The server refuses function 3, so the first read already fails. HR_OFFS is never tried and gets
// no line, and the log ends at text(100), with neither text(99) nor text(101).
TEST_F(ControllerLog, AFailedTcpReadLogsTheFailureAndTheClosing) {
    RecordingModbusServer server;
    server.refuseFunction(3);
    useTcp(QStringLiteral("127.0.0.1"), server.port());

    ASSERT_EQ(ReadRegisters(IdentificationsOf({"HR_SETP", "HR_OFFS"})), ReadExchangeFailed);
    const QStringList expected = {
        "<separator>",      text(92),
        text(95),           text(96),
        text(97),           text(98),
        text(106) + "SETP", readLine("0", false, "exception 04 (server device failure)"),
        text(100)};
    EXPECT_EQ(logMessages(), expected);
}

// The SETP write line logs 70000, but the sent line logs 4464, the low 16 bits that went out
// (70000 - 65536 = 4464). Both password registers show "****" in both of their lines. A write ends
// with text(105) where a read ends with text(101).
TEST_F(ControllerLog, WriteOverTcpHidesBothPasswordRegisters) {
    RecordingModbusServer server;
    useTcp(QStringLiteral("127.0.0.1"), server.port());
    // HR_PASC is in the list, and that write uses the numeric device password.
    SetDevicePassword("2468");

    ASSERT_EQ(WriteRegisters(IdentificationsOf({"HR_SETP", "HR_PASS", "HR_PASC"}), {70000, 1111, 1357}),
              WriteDone);
    const QStringList expected = {"<separator>",
                                  text(102),
                                  text(95),
                                  text(96),
                                  text(97),
                                  text(98),
                                  writeLines("SETP", "70000"),
                                  sentLine("4464", true),
                                  writeLines("PASS", "****"),
                                  sentLine("****", true),
                                  writeLines("PASC", "****"),
                                  sentLine("****", true),
                                  text(100),
                                  text(99),
                                  text(105)};
    EXPECT_EQ(logMessages(), expected);
}

// The simulator raises an exception at register 17, which is HR_OFFS. The read of HR_SETP alone
// therefore succeeds, and the write fails on its second register. On serial, text(99) is logged
// before text(100), and the failed write's log ends at text(99).
TEST_F(ControllerLog, SerialOperationsCloseBeforeTheyReportDone) {
    SimulatorProcess sim(simulatorDescriptionArguments() << "--pty"
                                                         << "--exception-at"
                                                         << "17");
    // An empty endpoint means the simulator did not come up, so its error output is printed with
    // the failure.
    ASSERT_FALSE(sim.endpoint().isEmpty()) << sim.errors().toStdString();
    useSerial(sim.endpoint());

    ASSERT_EQ(ReadRegisters(IdentificationsOf({"HR_SETP"})), ReadDone);
    ASSERT_EQ(WriteRegisters(IdentificationsOf({"HR_SETP", "HR_OFFS"}), {33, 44}), WriteExchangeFailed);
    const QStringList expected = {"<separator>",
                                  text(92),
                                  text(95),
                                  text(96),
                                  text(97),
                                  text(98),
                                  text(106) + "SETP",
                                  readLine("120", true),
                                  text(99),
                                  text(100),
                                  text(101),
                                  "<separator>",
                                  text(102),
                                  text(95),
                                  text(96),
                                  text(97),
                                  text(98),
                                  writeLines("SETP", "33"),
                                  sentLine("33", true),
                                  writeLines("OFFS", "44"),
                                  sentLine("44", false, "exception 04 (server device failure)"),
                                  text(99)};
    EXPECT_EQ(logMessages(), expected);
}

// The read still succeeds with activity hidden; only the log stays empty.
TEST_F(ControllerLog, NothingIsLoggedWhileActivityIsHidden) {
    RecordingModbusServer server;
    useTcp(QStringLiteral("127.0.0.1"), server.port());
    SetShowActivity(false);
    ASSERT_EQ(ReadRegisters(IdentificationsOf({"HR_SETP"})), ReadDone);
    EXPECT_TRUE(logMessages().isEmpty());
}

} // namespace
