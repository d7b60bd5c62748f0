// A serial port this user may not open, as a technician outside the
// "dialout" group meets it: the reason with the group to join from the serial
// port itself, in the communication dialog, on the recognition page, in the
// communication log and in vantrel-cli. Runs as the user "nobody"
// (UnprivilegedTestMain.cpp).
#include "DCommunication.h"
#include "DialogTestSupport.h"
#include "FSearch.h"
#include "PProgress.h"
#include "PseudoTerminal.h"
#include "SerialPort.h"
#include "SerialPortAccess.h"
#include "SerialPortList.h"
#include "StagedPorts.h"
#include "WindowTestSupport.h"

#include "../cli/CliRunner.h"

#include <QComboBox>
#include <QLabel>

namespace {

// Every test here needs ports staged with another group or owner; without them the test is
// skipped.
class PortPermissionTest : public DialogTestBase {
protected:
    // The skip comes before the base SetUp, so no dialog state is prepared for a test that will
    // not run.
    void SetUp() override {
        if (!stagedPorts().staged)
            GTEST_SKIP() << "needs to start as the administrator to stage ports of another group";
        DialogTestBase::SetUp();
    }

    // Turns the std::string paths and group names into QString for the Qt-side comparisons.
    static QString text(const std::string& path) { return QString::fromStdString(path); }
};

TEST_F(PortPermissionTest, TheSerialPortSaysWhichGroupToJoin) {
    const StagedPorts& ports = stagedPorts();
    // permissionOf tells the two refusals apart: the group-only port names the group that must be
    // joined, the owner-only port names its owner.
    const SerialPortAccess::Permission group = SerialPortAccess::permissionOf(ports.groupOnly);
    EXPECT_EQ(group.refusal, SerialPortAccess::Refusal::NotInGroup);
    EXPECT_EQ(group.group, ports.group);
    const SerialPortAccess::Permission owner = SerialPortAccess::permissionOf(ports.ownerOnly);
    EXPECT_EQ(owner.refusal, SerialPortAccess::Refusal::OwnerOnly);
    EXPECT_EQ(owner.owner, "root");

    SerialPort port;
    // Opening fails, and lastErrorText carries the same text that describe() builds for the
    // refusal, with the group in quotes and the usermod command to join it.
    EXPECT_EQ(port.open(ports.groupOnly, SerialSettings{}), SerialError::OpenFailed);
    EXPECT_EQ(port.lastErrorText(), SerialPortAccess::describe(group));
    EXPECT_NE(port.lastErrorText().find("\"" + ports.group + "\""), std::string::npos)
        << port.lastErrorText();
    EXPECT_NE(port.lastErrorText().find("usermod -aG " + ports.group), std::string::npos);
    EXPECT_EQ(port.open(ports.ownerOnly, SerialSettings{}), SerialError::OpenFailed);
    EXPECT_EQ(port.lastErrorText(), SerialPortAccess::describe(owner));
}

TEST_F(PortPermissionTest, TheCommunicationDialogSaysItUnderThePort) {
    const StagedPorts& ports = stagedPorts();
    PseudoTerminal ownPort; // made by this user: it may open it
    ASSERT_TRUE(ownPort.valid());
    // The test replaces the port listing with three entries: the two staged ports, and a
    // pseudo-terminal this user made and may open.
    SetPresentSerialPortsForTesting([&] {
        return std::vector<SerialPortInfo>{{ports.groupOnly, "", SerialTransport::Usb, -1},
                                           {ports.ownerOnly, "", SerialTransport::Native, -1},
                                           {ownPort.path(), "", SerialTransport::Usb, -1}};
    });
    // Language 1 is chosen so that the English literal below matches the label.
    SetLanguage(1);
    {
        // The dialog lives in its own scope, so it is destroyed before the port listing is reset
        // below.
        TFormConnectionParameters dialog(nullptr);
        dialog.show();
        // The first listed port, the group-only one, is the one selected when the dialog opens.
        ASSERT_EQ(dialog.ComboPort->currentData().toString(), text(ports.groupOnly));
        EXPECT_TRUE(dialog.LabelPortAccess->isVisible());
        EXPECT_EQ(
            dialog.LabelPortAccess->text(),
            QStringLiteral("You may not open the serial port %1: your user is not in the group \"%2\" that "
                           "owns it. Join that group (for example: sudo usermod -aG %2 $USER), then log "
                           "out and in again.")
                .arg(text(ports.groupOnly), text(ports.group)));
        EXPECT_TRUE(dialog.LabelPortAccess->wordWrap());

        dialog.ComboPort->setCurrentIndex(1);
        // Text 1945 is the owner-only form, filled with the port and the owner "root".
        EXPECT_EQ(dialog.LabelPortAccess->text(), GetText(1945).arg(text(ports.ownerOnly), "root"));
        dialog.ComboPort->setCurrentIndex(2);
        // For a port this user may open, the label is hidden rather than left empty.
        EXPECT_FALSE(dialog.LabelPortAccess->isVisible());
    }
    // An empty listing is passed so that later tests do not see the three ports.
    SetPresentSerialPortsForTesting({});
}

TEST_F(PortPermissionTest, VantrelCliAndTheLogSayIt) {
    const StagedPorts& ports = stagedPorts();
    CliFolders folders("");
    const QString refusal =
        QStringLiteral("You may not open the serial port %1: your user is not in the group \"%2\"")
            .arg(text(ports.groupOnly), text(ports.group));

    // With the description given: the log line, then the command's error.
    CliRun run = folders.run({"read", "--serial", text(ports.groupOnly), "--device",
                              QStringLiteral(VANTREL_OUTPUT_DIR "/descriptors/km800_101.kdd"), "--verbose"});
    // With a description given on the command line, the refusal appears twice in the error output:
    // once in the verbose log line and once in the command's own error message.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(run.err.count(refusal), 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("vantrel-cli: read failed with result 2: ") + refusal))
        << run.err.toStdString();

    // Recognising through the catalogue: the same reason for the failure.
    run = folders.run({"read", "--serial", text(ports.groupOnly)});
    // Without --device the command first recognises the instrument, and the failure there gives
    // the same reason inside "(read result 2: ...".
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("(read result 2: ") + refusal)) << run.err.toStdString();
}

class PortPermissionWindowTest : public WindowTest {
protected:
    // The window tests need the same staged ports and are skipped the same way.
    void SetUp() override {
        if (!stagedPorts().staged)
            GTEST_SKIP() << "needs to start as the administrator to stage ports of another group";
        WindowTest::SetUp();
    }
};

TEST_F(PortPermissionWindowTest, TheRecognitionPageSaysWhyNoInstrumentAnswered) {
    const StagedPorts& ports = stagedPorts();
    // The settings file written before the window starts picks language 1 and names the group-only
    // port, so recognition tries that port.
    writeSettingsFile("[INTERFACE]\nLANGUAGE=1\n[COMMUNICATION]\nTIPOCOMUNICACAO=0\nPORT=" +
                      QByteArray::fromStdString(ports.groupOnly) + "\n");
    startWindow();
    window_->ShowRecognitionPage();
    auto* page = qobject_cast<TFrameSearch*>(window_->CurrentPage);
    ASSERT_NE(page, nullptr);
    // The status is text 82, then on a second line text 1943 filled with the port and the group;
    // word wrap keeps the long reason readable.
    EXPECT_EQ(
        page->ContainerProgress1->LabelStatus->text(),
        text(82) + QLatin1Char('\n') +
            text(1943).arg(QString::fromStdString(ports.groupOnly), QString::fromStdString(ports.group)));
    EXPECT_TRUE(page->ContainerProgress1->LabelStatus->wordWrap());
}

} // namespace
