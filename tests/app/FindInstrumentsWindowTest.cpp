// The instrument search window: opened from the communication dialog, it
// finds the instruments behind a simulated Modbus TCP gateway, shows them
// with their models' pictures, and "Use" stores the chosen one's settings
// and starts the recognition; its texts in both languages; closing it during
// a search on a serial port leaves the port closed.
#include "DCommunication.h"
#include "DFindInstruments.h"
#include "Recognition.h"
#include "SerialPort.h"
#include "Settings.h"
#include "SimulatorProcess.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace {

using FindInstrumentsWindow = WindowTest;

TEST_F(FindInstrumentsWindow, FindsTheInstrumentsBehindAGatewayAndUsesTheChosenOne) {
    // Port 0 lets the system pick a free TCP port. The instruments are given as
    // identifier@address, matching the stored address 9 and identifier 220 checked at the end.
    SimulatorProcess gateway(
        {"--tcp", "127.0.0.1:0", "--gateway", "--instrument", "110@3", "--instrument", "220@9"});
    ASSERT_FALSE(gateway.endpoint().isEmpty()) << gateway.errors().toStdString();
    // Language 1 is written before the window starts, so it is read as at program start.
    writeSettingsFile("[INTERFACE]\nLANGUAGE=1\n");
    startWindow();

    // The search window is driven where the dialog runs it.
    int rowsFound = 0;
    QString firstModel;
    bool pictureShown = false;
    // The runner takes the place of the modal run. Any other dialog is rejected at once, so only
    // the search window is driven.
    SetDialogRunner([&](QDialog& dialog) {
        auto* search = qobject_cast<TFormFindInstruments*>(&dialog);
        if (!search)
            return int(QDialog::Rejected);
        search->show();
        EXPECT_EQ(search->ComboConnType->currentIndex(), 1) << "where the communication dialog points";
        // Scanning up to address 20 covers both instruments, at 3 and at 9.
        search->SpinLastAddress->setValue(20);
        search->RadioFull->setChecked(true);
        QSignalSpy ended(search, &TFormFindInstruments::searchEnded);
        QTest::mouseClick(search->ButtonSearch, Qt::LeftButton);
        // The search runs in the background; searchEnded is awaited for up to 30 seconds before
        // the table is read.
        EXPECT_TRUE(ended.wait(30000));
        rowsFound = search->TableFound->rowCount();
        if (rowsFound > 0) {
            firstModel = search->TableFound->item(0, 0)->text();
            pictureShown = !search->TableFound->item(0, 0)->icon().isNull();
        }
        // Row 1 is the second instrument found, and the stored settings below expect it to be the
        // one at address 9.
        search->TableFound->selectRow(1);
        QTest::mouseClick(search->ButtonUse, Qt::LeftButton);
        // Returning the dialog's own result lets the communication dialog see whether Use accepted
        // the search.
        return search->result();
    });
    // The communication dialog is looked up and filled only once messages run, after
    // OpenCommunicationDialog below has opened it.
    whenMessagesRun([&] {
        auto* dialog = window_->findChild<TFormConnectionParameters*>();
        ASSERT_NE(dialog, nullptr);
        // Index 1 selects TCP, which is also what the search window is expected to inherit.
        dialog->ComboConnType->setCurrentIndex(1);
        dialog->EditTCPAddress->setText(gateway.host());
        dialog->EditTCPPort->setText(QString::number(gateway.port()));
        QTest::mouseClick(dialog->ButtonFindInstruments, Qt::LeftButton);
    });
    window_->OpenCommunicationDialog();
    // The runner is cleared so dialogs opened later run normally.
    SetDialogRunner({});

    EXPECT_EQ(rowsFound, 2);
    EXPECT_TRUE(firstModel.contains("KX-110")) << firstModel.toStdString();
    EXPECT_TRUE(pictureShown);
    const ParametersCommunication stored = GetCommunicationSettings();
    EXPECT_EQ(stored.ConnectionType, 1);
    EXPECT_EQ(stored.TcpProtocol, 0);
    EXPECT_EQ(stored.IpUrl, gateway.host().toUtf8());
    EXPECT_EQ(stored.TcpPort, gateway.port());
    EXPECT_EQ(stored.ModbusAddress, 9);
    EXPECT_EQ(window_->PageKind, 2) << "Use starts the recognition";
    EXPECT_TRUE(DeviceRecognised);
    EXPECT_EQ(RecognisedDeviceIdentifier, 220);
}

TEST_F(FindInstrumentsWindow, SpeaksBothLanguages) {
    startWindow();
    for (const int language : {0, 1}) {
        SetLanguage(language);
        // An empty scan target is enough here, since only the texts are checked.
        TFormFindInstruments search(window_.get(), {});
        search.show();
        EXPECT_EQ(search.windowTitle(), text(1948));
        EXPECT_EQ(search.ButtonUse->text(), text(1959));
        EXPECT_EQ(search.CheckParities[0]->text(), text(30));
        EXPECT_EQ(search.RadioFull->text(), text(1956));
        // Each window is closed before the language changes, so every window is built in a single
        // language.
        search.reject();
    }
    // The literal captions tie language 0 to Portuguese and language 1 to English, beyond matching
    // text ids.
    SetLanguage(0);
    TFormFindInstruments portuguese(window_.get(), {});
    portuguese.show();
    EXPECT_EQ(portuguese.ButtonUse->text(), "Usar");
    SetLanguage(1);
    TFormFindInstruments english(window_.get(), {});
    english.show();
    EXPECT_EQ(english.ButtonUse->text(), "Use");
}

TEST_F(FindInstrumentsWindow, ClosingDuringASearchLeavesThePortClosed) {
    SimulatorProcess bus({"--pty", "--line", "19200,none,1", "--instrument", "110@200"});
    ASSERT_FALSE(bus.endpoint().isEmpty()) << bus.errors().toStdString();
    startWindow();
    ScanTarget target;
    target.serialPort = bus.endpoint().toStdString();
    // Held by pointer so the window can be destroyed at a chosen moment, before the events it
    // posted are processed.
    auto search = std::make_unique<TFormFindInstruments>(window_.get(), target);
    search->show();
    search->RadioFull->setChecked(true);
    QTest::mouseClick(search->ButtonSearch, Qt::LeftButton);
    ASSERT_TRUE(search->SearchRunning());
    EXPECT_FALSE(search->ButtonUse->isEnabled());
    // The pause lets the search open the port and start polling before it is interrupted.
    QTest::qWait(300);

    search->reject();

    EXPECT_FALSE(search->SearchRunning());
    // Opening the port again succeeds only if the search released it.
    EXPECT_TRUE(SerialPort::canOpen(target.serialPort)) << "the port was left open";
    search.reset();
    QCoreApplication::processEvents(); // what the search posted is dropped with the window
}

} // namespace
