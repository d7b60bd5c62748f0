// The access-password check before writes: no password for the marked
// descriptions, the access code compared as signed decimal text, three read
// attempts (one for the batch page), and the prompt after a mismatch.
#include "DevicePassword.h"
#include "ControllerTestSupport.h"
#include "RecordingModbusServer.h"
#include "Settings.h"
#include "UiHooks.h"

namespace {

// Connects to this fixture's recording server after the base SetUp, and collects every user
// message into messages_.
class DevicePassword : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        useTcp(QStringLiteral("127.0.0.1"), server_.port());
        SetMessageHook([this](const QString& message) { messages_.append(message); });
    }

    RecordingModbusServer server_;
    QStringList messages_;
};

// Function 70 is refused, yet the check passes with zero connections, so nothing was read.
TEST_F(DevicePassword, ADescriptionMarkedWithoutPasswordPassesWithoutAsking) {
    Device unprotected = device_;
    unprotected.DefaultPassword = NoAccessPasswordText;
    SetCurrentDevice(unprotected);
    server_.refuseFunction(70);

    EXPECT_EQ(CompareDevicePassword().comparison, PasswordComparison::NoPassword);
    EXPECT_TRUE(CheckDevicePassword());
    EXPECT_EQ(server_.connections(), 0);
}

// The register holds -1, which matches "-1". "65535" has the same 16 bits but differs as signed
// decimal text. A mismatch without a prompt shows no message.
TEST_F(DevicePassword, TheAccessCodeIsComparedAsSignedDecimalText) {
    server_.setValue(TestExtensionAddress, -1);
    SetDevicePassword("-1");
    EXPECT_TRUE(CheckDevicePassword());

    SetDevicePassword("65535");
    const PasswordCheckResult result = CompareDevicePassword();
    EXPECT_EQ(result.comparison, PasswordComparison::Differs);
    EXPECT_EQ(result.accessCode, -1);
    EXPECT_FALSE(CheckDevicePassword());
    EXPECT_TRUE(messages_.isEmpty());
}

// The first answer, "1234", still differs, so the prompt is asked again. "2468" matches, and it is
// stored as the device password.
TEST_F(DevicePassword, AMismatchAsksUntilTheTypedPasswordMatches) {
    server_.setValue(TestExtensionAddress, 2468);
    SetDevicePassword("1111");
    QStringList answers = {"1234", "2468"};
    int asked = 0;
    const PasswordPrompt prompt = [&]() -> std::optional<QString> {
        ++asked;
        return answers.takeFirst();
    };

    EXPECT_TRUE(CheckDevicePassword(PasswordReadAttempts, prompt));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(GetDevicePassword(), "2468");

    SetDevicePassword("1111");
    // A prompt that returns no value ends the check with failure and keeps the old password.
    EXPECT_FALSE(CheckDevicePassword(PasswordReadAttempts, [] { return std::optional<QString>(); }));
    EXPECT_EQ(GetDevicePassword(), "1111");
}

// The three connections are one per read attempt, and the message is shown once after all of them
// fail.
TEST_F(DevicePassword, AnUnreadableAccessCodeFailsAfterTheReadAttemptsWithTheMessage) {
    server_.refuseFunction(70);
    SetDevicePassword("2468");

    EXPECT_FALSE(CheckDevicePassword());
    EXPECT_EQ(server_.connections(), 3);
    EXPECT_EQ(messages_, QStringList({"Error while reading the password access from the device."}));

    // The batch page's variant reads once.
    EXPECT_EQ(CompareDevicePassword(1).comparison, PasswordComparison::ReadFailed);
    EXPECT_EQ(server_.connections(), 4);
}

} // namespace
