// What the controller puts on the wire and what it answers when the link
// cannot be used, seen through a Modbus TCP server that writes down every
// request and connection.
#include "CommunicationController.h"
#include "ControllerTestSupport.h"
#include "ConversionError.h"
#include "RecordingModbusServer.h"
#include "RegisterValues.h"
#include "Settings.h"

namespace {

// The base SetUp resets the communication settings, so the TCP link to this fixture's recording
// server must be set after it.
class ControllerRequests : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        useTcp(QStringLiteral("127.0.0.1"), server_.port());
    }

    // Makes a changed description current, then empties the register tables again.
    void useDescription(const Device& device) {
        SetCurrentDevice(device);
        ResetRegisterValues();
    }

    RecordingModbusServer server_;
};

// With no protocols, function codes 3 and 6 are used. With a list, the plain ProtocolParameters
// entry is passed over, the first ModbusRTUParameters (2, 16) is taken and the later (3, 6) is
// ignored. In each RecordedRequest the first two fields are the function and the register; the
// third is 1 for a read and the value for a write.
TEST_F(ControllerRequests, UsesTheFunctionCodesOfTheFirstModbusProtocolElse3And6) {
    Device withoutModbus = device_;
    withoutModbus.Communication.SupportedProtocols.clear();
    useDescription(withoutModbus);
    ASSERT_EQ(ReadRegisters(IdentificationsOf({"HR_SETP"})), ReadDone);
    ASSERT_EQ(WriteRegisters(IdentificationsOf({"HR_SETP"}), {77}), WriteDone);

    Device otherCodes = device_;
    otherCodes.Communication.SupportedProtocols = {std::make_shared<ProtocolParameters>(),
                                                   std::make_shared<ModbusRTUParameters>(2, 16, false, false),
                                                   std::make_shared<ModbusRTUParameters>(3, 6, false, false)};
    useDescription(otherCodes);
    ASSERT_EQ(ReadRegisters(IdentificationsOf({"HR_SETP"})), ReadDone);
    ASSERT_EQ(WriteRegisters(IdentificationsOf({"HR_SETP"}), {78}), WriteDone);

    const std::vector<RecordedRequest> expected = {{3, 16, 1}, {6, 16, 77}, {2, 16, 1}, {16, 16, 78}};
    EXPECT_EQ(server_.requests(), expected);
}

// HR_SETP is listed twice and read twice, so duplicates are not merged. VR_TOTAL is skipped in the
// write, while HR_SETP and HR_OFFS each get one function-6 request. The connection count of 2 is
// one for each operation.
TEST_F(ControllerRequests, OneConnectionPerOperationAndOneRequestPerRegister) {
    server_.setValue(16, 42);
    server_.setValue(17, -3);
    ASSERT_EQ(ReadRegisters(IdentificationsOf({"HR_SETP", "HR_OFFS", "HR_SETP"})), ReadDone);
    ASSERT_EQ(WriteRegisters(IdentificationsOf({"HR_SETP", "VR_TOTAL", "HR_OFFS"}), {5, 123456789012, 6}),
              WriteDone);

    const std::vector<RecordedRequest> expected = {
        {3, 16, 1}, {3, 17, 1}, {3, 16, 1}, {6, 16, 5}, {6, 17, 6}};
    EXPECT_EQ(server_.requests(), expected);
    EXPECT_EQ(server_.connections(), 2);
    // A register that is not sent keeps its whole value in the tables.
    EXPECT_EQ(GetReadValue("VR_TOTAL"), 123456789012);
}

// HR_PASC takes its value from the device password text "-42", and no request reaches the server.
TEST_F(ControllerRequests, ThePersonalisationRegisterIsReadFromTheDevicePasswordWithoutARequest) {
    SetDevicePassword("-42");
    ASSERT_EQ(ReadRegisters(IdentificationsOf({"HR_PASC"})), ReadDone);
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_EQ(GetReadValue("HR_PASC"), -42);
}

// The first function-71 request carries the old password to register 40. The second carries the
// new code to the extension address, and only then does function 6 write register 41. The stored
// password changes to "1357" after this sequence.
TEST_F(ControllerRequests, ThePersonalisationWriteGivesThePasswordThenTheNewCodeThenWritesTheRegister) {
    SetDevicePassword("2468");
    ASSERT_EQ(WriteRegisters(IdentificationsOf({"HR_PASC"}), {1357}), WriteDone);

    const std::vector<RecordedRequest> expected = {
        {71, 40, 2468}, {71, TestExtensionAddress, 1357}, {6, 41, 1357}};
    EXPECT_EQ(server_.requests(), expected);
    EXPECT_EQ(GetDevicePassword(), "1357");
}

// Every recorded request has function 71, so the refusal stops the list before HR_SETP. The
// password and the read tables are left unchanged.
TEST_F(ControllerRequests, ARefusedPasswordChangeWritesNothingMore) {
    SetDevicePassword("2468");
    server_.refuseFunction(71);
    EXPECT_EQ(WriteRegisters(IdentificationsOf({"HR_PASC", "HR_SETP"}), {1357, 100}), WriteExchangeFailed);
    for (const RecordedRequest& request : server_.requests())
        EXPECT_EQ(request.function, 71);
    EXPECT_EQ(GetDevicePassword(), "2468");
    EXPECT_TRUE(ReadValues().empty());
}

// An empty password is not a number, so both operations throw ConversionError, the read even
// though HR_SETP comes before HR_PASC.
TEST_F(ControllerRequests, ADevicePasswordThatIsNoNumberRaisesAndLeavesNoLinkOpen) {
    SetDevicePassword("");
    EXPECT_THROW(ReadRegisters(IdentificationsOf({"HR_SETP", "HR_PASC"})), ConversionError);
    EXPECT_THROW(WriteRegisters(IdentificationsOf({"HR_PASC"}), {1}), ConversionError);
    EXPECT_TRUE(ReadValues().empty());

    // The connections of the failed operations were closed: the server,
    // which serves one connection at a time, answers the next one.
    server_.setValue(16, 9);
    ASSERT_EQ(ReadRegisters(IdentificationsOf({"HR_SETP"})), ReadDone);
    EXPECT_EQ(GetReadValue("HR_SETP"), 9);
}

// On success ReadAccessCode returns 1 and sets the code from one register read with function 70 at
// the extension address.
TEST_F(ControllerRequests, ReadAccessCodeAsksTheExtensionAddressWithFunction70) {
    server_.setValue(TestExtensionAddress, -2);
    qint16 accessCode = 0;
    ASSERT_EQ(ReadAccessCode(accessCode), 1);
    EXPECT_EQ(accessCode, -2);
    EXPECT_EQ(server_.requests(), std::vector<RecordedRequest>({{70, TestExtensionAddress, 1}}));

    // After a refusal it returns 0 and leaves the caller's variable alone, so the 5 survives.
    server_.refuseFunction(70);
    accessCode = 5;
    EXPECT_EQ(ReadAccessCode(accessCode), 0);
    EXPECT_EQ(accessCode, 5);
}

// Empty lists report success without connecting. Each operation still logs a separator and three
// texts: 92, 93 and 94 for the read, and 102, 103 and 104 for the write.
TEST_F(ControllerRequests, AnEmptyListSucceedsWithoutOpeningTheLink) {
    EXPECT_EQ(ReadRegisters({}), ReadDone);
    EXPECT_EQ(WriteRegisters({}, {}), WriteDone);
    EXPECT_EQ(server_.connections(), 0);
    const QStringList expected = {"<separator>", text(92),  text(93),  text(94),
                                  "<separator>", text(102), text(103), text(104)};
    EXPECT_EQ(logMessages(), expected);
}

// Type 2 is neither the serial type 0 nor the TCP type 1 that the helpers set.
TEST_F(ControllerRequests, AnUnknownConnectionTypeSendsNothing) {
    useConnectionType(2);
    qint16 accessCode = 7;
    EXPECT_EQ(ReadRegisters(IdentificationsOf({"HR_SETP"})), ReadUnknownConnectionType);
    EXPECT_EQ(WriteRegisters(IdentificationsOf({"HR_SETP"}), {1}), WriteUnknownConnectionType);
    // Nothing was read, so the access code is not reported as read.
    EXPECT_EQ(ReadAccessCode(accessCode), 0);
    EXPECT_EQ(accessCode, 7);
    EXPECT_EQ(server_.connections(), 0);
    EXPECT_TRUE(ReadValues().empty());
}

// An address that does not fit its byte would reach another instrument once
// cut (257 is unit 1): nothing is sent, and the failure says why.
TEST_F(ControllerRequests, AnAddressBeyondItsByteSendsNothing) {
    // 0 is below the range, 256 would be cut to 0, and 257 would be cut to 1. The current settings
    // are copied so that only the address changes.
    for (const int address : {0, 256, 257}) {
        SCOPED_TRACE(address);
        ParametersCommunication settings = GetCommunicationSettings();
        settings.ModbusAddress = address;
        SetCommunicationSettings(settings);
        EXPECT_EQ(ReadRegisters(IdentificationsOf({"HR_SETP"})), ReadExchangeFailed);
        EXPECT_EQ(LastExchangeFailure(),
                  QStringLiteral("Modbus address %1 is not one of 1 to 255").arg(address));
        // The meaning text of the result code ends with the last failure in brackets.
        EXPECT_TRUE(ReadResultMeaning(ReadExchangeFailed).endsWith("(" + LastExchangeFailure() + ")"));
        EXPECT_EQ(WriteRegisters(IdentificationsOf({"HR_SETP"}), {1}), WriteExchangeFailed);
    }
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_TRUE(ReadValues().empty());
}

// Result codes when the link cannot be opened.
struct UnusableLink {
    // Names the gtest instance and is what PrintTo prints.
    const char* name;
    int connectionType;
    int readResult;
    int writeResult;
};

// Lets gtest print a parameter by its name instead of its bytes.
void PrintTo(const UnusableLink& link, std::ostream* out) {
    *out << link.name;
}

class ControllerUnusableLink : public ControllerTest, public testing::WithParamInterface<UnusableLink> {};

// Type 0 points at a serial device that does not exist, and any other type points at a TCP port
// that refuses. A missing port gives the PortNotOpened codes, and a refused connection gives
// ExchangeFailed.
TEST_P(ControllerUnusableLink, ReportsTheFailureToOpenByResultCode) {
    if (GetParam().connectionType == 0)
        useSerial(QStringLiteral("/dev/vantrel-no-such-port"));
    else
        useTcp(QStringLiteral("127.0.0.1"), refusingPort());

    EXPECT_EQ(ReadRegisters(IdentificationsOf({"HR_SETP"})), GetParam().readResult);
    EXPECT_EQ(WriteRegisters(IdentificationsOf({"HR_SETP"}), {1}), GetParam().writeResult);
    qint16 accessCode = 0;
    EXPECT_EQ(ReadAccessCode(accessCode), 0);
    EXPECT_TRUE(ReadValues().empty());
    // The log stops after "opening the connection".
    EXPECT_EQ(logMessages().mid(0, 5), QStringList({"<separator>", text(92), text(95), text(96), text(97)}));
    // Ten messages in all, across the read, the write and the access-code read.
    EXPECT_EQ(logMessages().size(), 10);
}

INSTANTIATE_TEST_SUITE_P(
    Links, ControllerUnusableLink,
    testing::Values(UnusableLink{"SerialPortMissing", 0, ReadPortNotOpened, WritePortNotOpened},
                    UnusableLink{"TcpConnectionRefused", 1, ReadExchangeFailed, WriteExchangeFailed}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
