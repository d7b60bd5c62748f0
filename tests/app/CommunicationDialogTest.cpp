// The communication dialog: loading the stored settings into its controls,
// the validation messages of Ok, what Ok stores, the port list with its
// descriptions and stable names, and the serial port refresh.
#include "DCommunication.h"

#include "DialogTestSupport.h"
#include "PseudoTerminal.h"
#include "SerialPortList.h"
#include "TextsFit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>

#include <QDir>
#include <QFile>

#include <cstring>
#include <functional>
#include <map>

namespace {

using PortField = decltype(ParametersCommunication::Port);

// Copies the name into the value-initialised fixed array, so every element after the name stays
// zero and two fields built from the same name compare equal under EXPECT_EQ; at most size()-1
// characters are copied, which keeps the last element zero and cuts a longer name instead of
// refusing it.
PortField portField(const std::string& name) {
    PortField field{};
    std::strncpy(field.data(), name.c_str(), field.size() - 1);
    return field;
}

// A serial setting that the dialog accepts as it stands.
ParametersCommunication validSerialSettings() {
    // Every field that expectSameSettings compares is set, and the dialog accepts all of them
    // unchanged; BaudRateIndex 7 is the last of the eight rate entries, which DesignOfTheWindow
    // lists as 1200 through 115200.
    ParametersCommunication settings;
    settings.Port = portField("/dev/ttyUSB0");
    settings.BaudRateIndex = 7;
    settings.DataBitsCode = 3;
    settings.ParitySetting = 2;
    settings.StopBitsCode = 0;
    settings.TimeoutMs = 3000;
    settings.ModbusAddress = 1;
    settings.ConnectionType = 0;
    settings.TcpProtocol = 0;
    settings.TcpPort = 502;
    settings.IpUrl = "127.0.0.1";
    return settings;
}

// Each field gets its own expectation, so a failure names the field that differs; a field of
// ParametersCommunication that is not listed here is never compared.
void expectSameSettings(const ParametersCommunication& actual, const ParametersCommunication& expected) {
    EXPECT_EQ(actual.Port, expected.Port);
    EXPECT_EQ(actual.BaudRateIndex, expected.BaudRateIndex);
    EXPECT_EQ(actual.DataBitsCode, expected.DataBitsCode);
    EXPECT_EQ(actual.ParitySetting, expected.ParitySetting);
    EXPECT_EQ(actual.StopBitsCode, expected.StopBitsCode);
    EXPECT_EQ(actual.TimeoutMs, expected.TimeoutMs);
    EXPECT_EQ(actual.ModbusAddress, expected.ModbusAddress);
    EXPECT_EQ(actual.ConnectionType, expected.ConnectionType);
    EXPECT_EQ(actual.TcpProtocol, expected.TcpProtocol);
    EXPECT_EQ(actual.TcpPort, expected.TcpPort);
    EXPECT_EQ(actual.IpUrl, expected.IpUrl);
}

// Typing through QTest sends the text through the field's key filtering as a user's keys would, so
// "1a2" ends up as "12"; setText would place the text as it stands, which is why NegativeTimeout
// uses setText to get a "-" into the field.
void replaceText(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
}

// The system's port list is played by presentPorts (with descriptions);
// the stable names come from a folder of the test's own, empty unless a test
// puts links there.
class CommunicationDialogTest : public DialogTestBase {
protected:
    // The port lambda captures this and reads presentPorts and descriptions each time it is
    // called, so a test can change presentPorts after SetUp as long as it does so before it
    // constructs the dialog.
    void SetUp() override {
        DialogTestBase::SetUp();
        // The folder must exist before its path is handed to the stable-name lookup below.
        ASSERT_TRUE(stableNames.isValid());
        SetPresentSerialPortsForTesting([this] {
            std::vector<SerialPortInfo> ports;
            for (const std::string& name : presentPorts)
                ports.push_back({name, descriptions[name], SerialTransport::Usb, -1});
            return ports;
        });
        // Pointing the lookup at this empty temporary folder keeps the machine's own stable names
        // out of every port list, so only the links a test adds appear.
        SetStableNamesFolderForTesting(stableNames.path().toStdString());
    }
    void TearDown() override {
        // Both hooks are reset before the base teardown, so the lambda that captures this cannot
        // be called after the fixture is gone.
        SetPresentSerialPortsForTesting({});
        SetStableNamesFolderForTesting({});
        DialogTestBase::TearDown();
    }

    // A stable name in the test's folder leading to target; its path.
    QString addStableName(const QString& name, const QString& target) {
        // QFile::link makes a symbolic link at path that leads to target; the target need not
        // exist, which lets a test add a link to a device that is missing.
        const QString path = QDir(stableNames.path()).filePath(name);
        EXPECT_TRUE(QFile::link(target, path));
        return path;
    }

    // Two ports are present by default; RefreshSerialPortTest and several single tests replace
    // this list.
    std::vector<std::string> presentPorts{"/dev/ttyS3", "/dev/ttyUSB0"};
    std::map<std::string, std::string> descriptions;
    QTemporaryDir stableNames;
};

// The visible entry texts, which for a described port include the description after a dash.
QStringList entryTexts(const QComboBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->itemText(i));
    return texts;
}

// The item data of each entry, the path that Ok stores: for the described adapter it is the bare
// path, without the description that entryTexts shows.
QStringList entryPaths(const QComboBox* list) {
    QStringList paths;
    for (int i = 0; i < list->count(); ++i)
        paths.append(list->itemData(i).toString());
    return paths;
}

// ---------------------------------------------------------------------------
// Validation on Ok

struct ValidationCase {
    const char* name;
    // Applied to the valid serial settings before they are stored, so the dialog loads the changed
    // values when it is shown.
    std::function<void(ParametersCommunication&)> stored;
    // Runs on the shown dialog before Ok is clicked.
    std::function<void(TFormConnectionParameters&)> edit;
    StringsList::String messageId; // 0 with no literal message: accepted
    // When set, it is expected in place of the text for messageId; it holds messages that the code
    // gives no id for, such as the conversion errors below.
    const char* literalMessage;
};

// Lets gtest print a failing parameter by its case name and not as raw bytes.
void PrintTo(const ValidationCase& validation, std::ostream* out) {
    *out << validation.name;
}

void noChange(ParametersCommunication&) {}
void noEdit(TFormConnectionParameters&) {}
void chooseTcp(TFormConnectionParameters& dialog) {
    // Index 1 selects TCP: ChoosingTcpStoresTheConnectionType shows that this index stores
    // ConnectionType 1.
    dialog.ComboConnType->setCurrentIndex(1);
}

class CommunicationValidationTest : public CommunicationDialogTest,
                                    public testing::WithParamInterface<ValidationCase> {};

// Stores the case's settings, shows a dialog, applies the edit and clicks Ok, then expects either
// acceptance or exactly one message with the settings left as stored.
TEST_P(CommunicationValidationTest, OkShowsTheFirstFaultOrStores) {
    const ValidationCase& validation = GetParam();
    ParametersCommunication stored = validSerialSettings();
    validation.stored(stored);
    SetCommunicationSettings(stored);

    TFormConnectionParameters dialog(nullptr);
    // Controls are checked only after show, and a second show reselects the stored port, so the
    // edits below are made on top of the loaded settings.
    dialog.show();
    validation.edit(dialog);
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);

    // An empty expected text marks the accepted cases: literalMessage is null and messageId is 0.
    QString expected;
    if (validation.literalMessage)
        expected = QString::fromUtf8(validation.literalMessage);
    else if (validation.messageId != 0)
        expected = GetText(validation.messageId);

    if (expected.isEmpty()) {
        // On failure the joined messages show what was reported in error.
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
    } else {
        // Exactly one message: when several values are wrong, only the first one met is reported,
        // as FirstFaultOnly checks with the bad baud index ahead of address 0.
        EXPECT_EQ(messages, QStringList{expected});
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        // A refused Ok must store nothing, so the stored settings still equal what this test set.
        expectSameSettings(GetCommunicationSettings(), stored);
    }
}

// The last lambda names each instance after its case, so the names appear in test output and
// filters.
INSTANTIATE_TEST_SUITE_P(
    Messages, CommunicationValidationTest,
    testing::Values(
        ValidationCase{"SerialAsStored", noChange, noEdit, 0, nullptr},
        ValidationCase{"NoPortSelected", noChange,
                       [](TFormConnectionParameters& d) { d.ComboPort->setCurrentIndex(-1); }, 72, nullptr},
        ValidationCase{"BaudRate256000HasNoEntry", [](ParametersCommunication& s) { s.BaudRateIndex = 8; },
                       noEdit, 73, nullptr},
        ValidationCase{"NineDataBitsHaveNoEntry", [](ParametersCommunication& s) { s.DataBitsCode = 4; },
                       noEdit, 74, nullptr},
        ValidationCase{"MarkParityHasNoEntry", [](ParametersCommunication& s) { s.ParitySetting = 3; },
                       noEdit, 75, nullptr},
        ValidationCase{"TwoStopBitsHaveNoEntry", [](ParametersCommunication& s) { s.StopBitsCode = 1; },
                       noEdit, 76, nullptr},
        ValidationCase{"AddressZero", noChange,
                       [](TFormConnectionParameters& d) { replaceText(d.EditAddress, "0"); }, 77, nullptr},
        ValidationCase{"Address256", noChange,
                       [](TFormConnectionParameters& d) { replaceText(d.EditAddress, "256"); }, 77, nullptr},
        ValidationCase{"Address255", noChange,
                       [](TFormConnectionParameters& d) { replaceText(d.EditAddress, "255"); }, 0, nullptr},
        ValidationCase{"NegativeTimeout", noChange,
                       [](TFormConnectionParameters& d) { d.EditTimeout->setText(QStringLiteral("-1")); }, 78,
                       nullptr},
        ValidationCase{"ZeroTimeout", noChange,
                       [](TFormConnectionParameters& d) { replaceText(d.EditTimeout, "0"); }, 0, nullptr},
        ValidationCase{"FirstFaultOnly", [](ParametersCommunication& s) { s.BaudRateIndex = 8; },
                       [](TFormConnectionParameters& d) { replaceText(d.EditAddress, "0"); }, 73, nullptr},
        ValidationCase{"TcpPortZero", noChange,
                       [](TFormConnectionParameters& d) {
                           // TCP is chosen first so that the TCP checks apply to the edit that
                           // follows.
                           chooseTcp(d);
                           replaceText(d.EditTCPPort, "0");
                       },
                       72, nullptr},
        ValidationCase{"TcpSixCharacterAddress", noChange,
                       [](TFormConnectionParameters& d) {
                           chooseTcp(d);
                           replaceText(d.EditTCPAddress, "1.2.3");
                       },
                       0, "IP/URL Invalido"},
        ValidationCase{"TcpSevenCharacterAddress", noChange,
                       [](TFormConnectionParameters& d) {
                           chooseTcp(d);
                           replaceText(d.EditTCPAddress, "1.2.3.4");
                       },
                       0, nullptr},
        ValidationCase{"TcpModbusAddressChecked", noChange,
                       [](TFormConnectionParameters& d) {
                           chooseTcp(d);
                           // Address 256 is refused even with TCP, so the Modbus address range of
                           // 1 to 255 applies to both connection types.
                           replaceText(d.EditAddress, "256");
                       },
                       77, nullptr},
        ValidationCase{"TcpIgnoresSerialLists",
                       [](ParametersCommunication& s) {
                           // Both values have no list entry and are refused under serial, but with
                           // TCP chosen, Ok accepts them.
                           s.BaudRateIndex = 8;
                           s.StopBitsCode = 1;
                       },
                       chooseTcp, 0, nullptr},
        ValidationCase{"SerialIgnoresTcpFields", noChange,
                       [](TFormConnectionParameters& d) {
                           // Port 0 and an empty address are not range-checked under serial, but
                           // an empty TCP port is still refused as a conversion error, as
                           // EmptyTcpPortIsConvertedEvenForSerial shows.
                           replaceText(d.EditTCPPort, "0");
                           d.EditTCPAddress->clear();
                       },
                       0, nullptr},
        ValidationCase{"EmptyAddressIsAConversionError", noChange,
                       [](TFormConnectionParameters& d) { d.EditAddress->clear(); }, 0,
                       "'' is not a valid integer value"},
        ValidationCase{"EmptyTimeoutIsAConversionError", noChange,
                       [](TFormConnectionParameters& d) { d.EditTimeout->clear(); }, 0,
                       "'' is not a valid integer value"},
        ValidationCase{"EmptyTcpPortIsConvertedEvenForSerial", noChange,
                       [](TFormConnectionParameters& d) { d.EditTCPPort->clear(); }, 0,
                       "'' is not a valid integer value"},
        ValidationCase{"TimeoutBeyondIntegerRange", noChange,
                       [](TFormConnectionParameters& d) { replaceText(d.EditTimeout, "99999999999"); }, 0,
                       "'99999999999' is not a valid integer value"}),
    [](const testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// What Ok stores

TEST_F(CommunicationDialogTest, DefaultStopBitsAreRefusedUntilOneIsChosenWhichStoresCodeZero) {
    TFormConnectionParameters dialog(nullptr);
    dialog.show();
    // Nothing was stored in this test, so the stop bits list starts with no entry selected.
    EXPECT_EQ(dialog.ComboStopBits->currentIndex(), -1);

    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    // Ok with no stop bits is refused with text 76 and the dialog stays open.
    EXPECT_EQ(messages, QStringList{GetText(76)});
    ASSERT_TRUE(dialog.isVisible());

    // The entry showing "1" is chosen by its text; the expected settings below show that it stores
    // StopBitsCode 0.
    dialog.ComboStopBits->setCurrentIndex(dialog.ComboStopBits->findText(QStringLiteral("1")));
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    // Still one message in total: the second Ok added none.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // No port was stored: the first present one is taken.
    ParametersCommunication expected;
    // Every other field keeps its default-constructed value, so Ok stored the defaults for every
    // control the test did not touch.
    expected.Port = portField("/dev/ttyS3");
    expected.StopBitsCode = 0;
    expectSameSettings(GetCommunicationSettings(), expected);
}

TEST_F(CommunicationDialogTest, OkStoresEveryControl) {
    // Set before the dialog is built, because the port list is filled at construction:
    // PortListLeavesOutNamesTheSettingsCannotHold reads the entries without showing the dialog.
    presentPorts = {"/dev/ttyS0", "/dev/ttyACM1", "/dev/ttyUSB12"};
    SetCommunicationSettings(validSerialSettings());
    TFormConnectionParameters dialog(nullptr);
    dialog.show();

    dialog.ComboPort->setCurrentIndex(dialog.ComboPort->findText(QStringLiteral("/dev/ttyUSB12")));
    // "9600" is the fourth rate entry, so it stores BaudRateIndex 3.
    dialog.ComboSecondBits->setCurrentIndex(dialog.ComboSecondBits->findText(QStringLiteral("9600")));
    dialog.ComboParity->setCurrentIndex(1);
    replaceText(dialog.EditTimeout, "750");
    replaceText(dialog.EditAddress, "17");
    replaceText(dialog.EditTCPPort, "1502");
    // The TCP fields are stored even though the connection type stays serial.
    replaceText(dialog.EditTCPAddress, "plc.example");
    dialog.ComboTCPProtocol->setCurrentIndex(1);
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral(" | ")).toStdString();

    ParametersCommunication expected;
    expected.Port = portField("/dev/ttyUSB12"); // zero-filled after the name
    // 9600 is index 3 among 1200, 2400, 4800 and 9600.
    expected.BaudRateIndex = 3;
    // Data bits were not touched and keep the stored code 3.
    expected.DataBitsCode = 3;
    expected.ParitySetting = 1;
    expected.StopBitsCode = 0;
    expected.TimeoutMs = 750;
    expected.ModbusAddress = 17;
    expected.ConnectionType = 0;
    expected.TcpProtocol = 1;
    expected.TcpPort = 1502;
    expected.IpUrl = "plc.example";
    expectSameSettings(GetCommunicationSettings(), expected);
}

TEST_F(CommunicationDialogTest, ChoosingTcpStoresTheConnectionType) {
    SetCommunicationSettings(validSerialSettings());
    TFormConnectionParameters dialog(nullptr);
    dialog.show();
    dialog.ComboConnType->setCurrentIndex(1);
    replaceText(dialog.EditTCPAddress, "10.0.0.5");
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    ASSERT_TRUE(messages.isEmpty());

    // Only the connection type and the address differ from the stored settings; every serial field
    // is kept.
    ParametersCommunication expected = validSerialSettings();
    expected.ConnectionType = 1;
    expected.IpUrl = "10.0.0.5";
    expectSameSettings(GetCommunicationSettings(), expected);
}

TEST_F(CommunicationDialogTest, CancelAndEscapeStoreNothing) {
    const ParametersCommunication stored = validSerialSettings();
    // Each closer runs on a fresh dialog after the same edits, and each one must reject without
    // storing.
    const std::vector<std::pair<const char*, std::function<void(TFormConnectionParameters&)>>> closers = {
        {"Cancel", [](TFormConnectionParameters& d) { QTest::mouseClick(d.ButtonCancel, Qt::LeftButton); }},
        {"Escape", [](TFormConnectionParameters& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](TFormConnectionParameters& d) { d.close(); }},
    };
    for (const auto& [name, closeDialog] : closers) {
        SCOPED_TRACE(name);
        // The settings are stored again before each round, so every closer is compared against the
        // same baseline.
        SetCommunicationSettings(stored);
        TFormConnectionParameters dialog(nullptr);
        dialog.show();
        // A changed connection type and address would differ from the stored settings if a close
        // stored them.
        dialog.ComboConnType->setCurrentIndex(1);
        replaceText(dialog.EditAddress, "99");
        closeDialog(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
        expectSameSettings(GetCommunicationSettings(), stored);
    }
    // No closer shows any message.
    EXPECT_TRUE(messages.isEmpty());
}

// ---------------------------------------------------------------------------
// Showing the stored settings

TEST_F(CommunicationDialogTest, ShowLoadsTheStoredSettings) {
    presentPorts = {"/dev/ttyS3", "/dev/ttyS7"};
    ParametersCommunication stored = validSerialSettings();
    stored.Port = portField("/dev/ttyS7");
    // Index 3 must show "9600", the fourth rate.
    stored.BaudRateIndex = 3;
    // Parity setting 0 shows the entry "Par" in the default language.
    stored.ParitySetting = 0;
    stored.TimeoutMs = 1234;
    stored.ModbusAddress = 247;
    stored.TcpProtocol = 1;
    stored.TcpPort = 5020;
    stored.IpUrl = "host.local";
    SetCommunicationSettings(stored);

    TFormConnectionParameters dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.ComboPort->currentText(), QStringLiteral("/dev/ttyS7"));
    EXPECT_EQ(dialog.ComboSecondBits->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(dialog.ComboDataBits->currentText(), QStringLiteral("8"));
    EXPECT_EQ(dialog.ComboParity->currentText(), QStringLiteral("Par"));
    EXPECT_EQ(dialog.ComboStopBits->currentText(), QStringLiteral("1"));
    EXPECT_EQ(dialog.EditTimeout->text(), QStringLiteral("1234"));
    EXPECT_EQ(dialog.EditAddress->text(), QStringLiteral("247"));
    // Connection type 0 selects the first entry, serial.
    EXPECT_EQ(dialog.ComboConnType->currentIndex(), 0);
    EXPECT_EQ(dialog.ComboTCPProtocol->currentIndex(), 1);
    EXPECT_EQ(dialog.EditTCPPort->text(), QStringLiteral("5020"));
    EXPECT_EQ(dialog.EditTCPAddress->text(), QStringLiteral("host.local"));
}

TEST_F(CommunicationDialogTest, AStoredPortThatIsNotListedShowsTheFirstEntry) {
    presentPorts = {"/dev/ttyS3", "/dev/ttyS7"};
    ParametersCommunication stored = validSerialSettings();
    // The stored port is not among the two present ones.
    stored.Port = portField("/dev/ttyS10");
    SetCommunicationSettings(stored);
    TFormConnectionParameters dialog(nullptr);
    dialog.show();
    // The first entry is selected in its place, but only for display.
    EXPECT_EQ(dialog.ComboPort->currentText(), QStringLiteral("/dev/ttyS3"));
    // Nothing is stored by showing.
    EXPECT_EQ(GetCommunicationSettings().Port, portField("/dev/ttyS10"));
}

// The groups share one stacked place, and only the one for the chosen connection type is visible.
TEST_F(CommunicationDialogTest, ConnectionTypeBringsItsGroupToTheFront) {
    ParametersCommunication stored = validSerialSettings();
    stored.ConnectionType = 1;
    SetCommunicationSettings(stored);
    TFormConnectionParameters dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.ConnectionGroups->currentWidget(), dialog.GroupTCP);
    EXPECT_TRUE(dialog.GroupTCP->isVisible());
    EXPECT_FALSE(dialog.GroupSerial->isVisible());
    // Both groups have the same geometry, so switching does not move the dialog's other controls.
    EXPECT_EQ(dialog.GroupTCP->geometry(), dialog.GroupSerial->geometry()) << "both share one place";

    // Changing the combo switches the visible group at once, with no Ok needed.
    dialog.ComboConnType->setCurrentIndex(0);
    EXPECT_TRUE(dialog.GroupSerial->isVisible());
    EXPECT_FALSE(dialog.GroupTCP->isVisible());
}

TEST_F(CommunicationDialogTest, AStoredConnectionTypeWithoutEntryShowsTheSerialGroup) {
    ParametersCommunication stored = validSerialSettings();
    // Type 2 has no entry in the combo.
    stored.ConnectionType = 2;
    SetCommunicationSettings(stored);
    TFormConnectionParameters dialog(nullptr);
    dialog.show();
    // With no entry the combo shows nothing, yet the serial group is in front.
    EXPECT_EQ(dialog.ComboConnType->currentIndex(), -1);
    EXPECT_EQ(dialog.ConnectionGroups->currentWidget(), dialog.GroupSerial);
}

TEST_F(CommunicationDialogTest, CaptionsFollowTheLanguageWhereTranslated) {
    // Language 1 is the one whose window title is checked below against the literal English text.
    SetLanguage(1);
    TFormConnectionParameters dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), GetText(24));
    // Pins the translated text itself, not just the id, so a change in the texts table shows up
    // here.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Communication parameters"));
    EXPECT_EQ(dialog.GroupSerial->title(), GetText(25));
    EXPECT_EQ(dialog.LabelPort->text(), GetText(26));
    // The TCP port label uses the same text 26 as the serial port label.
    EXPECT_EQ(dialog.LabelTCPPort->text(), GetText(26));
    EXPECT_EQ(dialog.LabelSecondBits->text(), GetText(27));
    EXPECT_EQ(dialog.LabelDataBits->text(), GetText(28));
    EXPECT_EQ(dialog.LabelParity->text(), GetText(29));
    EXPECT_EQ(dialog.LabelStopBits->text(), GetText(33));
    EXPECT_EQ(dialog.GroupModbus->title(), GetText(34));
    EXPECT_EQ(dialog.LabelTimeout->text(), GetText(35));
    EXPECT_EQ(dialog.ButtonOk->text(), GetText(36));
    EXPECT_EQ(dialog.ButtonCancel->text(), GetText(37));
    EXPECT_EQ(dialog.LabelModbusAddress->text(), GetText(1177));
    EXPECT_EQ(dialog.GroupTCP->title(), GetText(1178));
    EXPECT_EQ(dialog.LabelTCPProtocol->text(), GetText(1179));
    EXPECT_EQ(dialog.LabelConnType->text(), GetText(1180));
    EXPECT_EQ(dialog.GroupConnection->title(), GetText(1181));

    QStringList parity;
    for (int i = 0; i < dialog.ComboParity->count(); ++i)
        parity.append(dialog.ComboParity->itemText(i));
    // In language 1 the parity entries read Even, Odd and None in this order.
    EXPECT_EQ(parity, (QStringList{QStringLiteral("Even"), QStringLiteral("Odd"), QStringLiteral("None")}));
    // The default parity (none) is selected among the translated items.
    EXPECT_EQ(dialog.ComboParity->currentText(), QStringLiteral("None"));

    // Design texts that are never translated.
    EXPECT_EQ(dialog.LabelTCPAdress->text(), QStringLiteral("IP/URL:"));
    // These design texts stay the same in language 1.
    EXPECT_EQ(dialog.ComboConnType->itemText(0), QStringLiteral("Serial"));
    EXPECT_EQ(dialog.ComboTCPProtocol->itemText(1), QStringLiteral("Modbus RTU sobre TCP"));
}

TEST_F(CommunicationDialogTest, CaptionsFitInBothLanguagesWithEitherGroupInFront) {
    // Each language gets a freshly built dialog, and both connection groups are brought to the
    // front in it before the check.
    for (const int language : {0, 1}) {
        SetLanguage(language);
        TFormConnectionParameters dialog(nullptr);
        dialog.show();
        for (const int connectionType : {0, 1}) {
            SCOPED_TRACE("language " + std::to_string(language) + ", connection " +
                         std::to_string(connectionType));
            dialog.ComboConnType->setCurrentIndex(connectionType);
            // The check runs on the whole dialog for each language and connection type.
            ExpectTextsFit(&dialog);
            // The dialog may grow to fit its texts but never shrinks below the design size of 281
            // by 391.
            EXPECT_GE(dialog.width(), 281);
            EXPECT_GE(dialog.height(), 391);
        }
    }
}

TEST_F(CommunicationDialogTest, DesignOfTheWindow) {
    // Checked without show: the size is already set at construction.
    TFormConnectionParameters dialog(nullptr);
    // The design's size, taller by at most the row of the instrument search.
    EXPECT_EQ(dialog.width(), 281);
    EXPECT_GE(dialog.height(), 391);
    // The height may exceed 391 only by the height that the instrument-search button asks for.
    EXPECT_LE(dialog.height(), 391 + dialog.ButtonFindInstruments->sizeHint().height());
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(dialog.font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(dialog.font().pointSize(), 8);
    // None of the lists is editable, so only their entries can be chosen.
    for (QComboBox* list :
         {dialog.ComboConnType, dialog.ComboPort, dialog.ComboSecondBits, dialog.ComboDataBits,
          dialog.ComboParity, dialog.ComboStopBits, dialog.ComboTCPProtocol})
        EXPECT_FALSE(list->isEditable()) << list->objectName().toStdString();
    QStringList rates;
    for (int i = 0; i < dialog.ComboSecondBits->count(); ++i)
        rates.append(dialog.ComboSecondBits->itemText(i));
    // Eight rates, so the valid BaudRateIndex values run from 0 to 7.
    EXPECT_EQ(rates.join(' '), QStringLiteral("1200 2400 4800 9600 19200 38400 57600 115200"));
}

TEST_F(CommunicationDialogTest, NumberFieldsTakeDigitsOnly) {
    TFormConnectionParameters dialog(nullptr);
    dialog.show();
    for (QLineEdit* field : {dialog.EditTimeout, dialog.EditAddress, dialog.EditTCPPort}) {
        SCOPED_TRACE(field->objectName().toStdString());
        // Letters, "-", space and "." are dropped as they are typed, leaving "1234" in each number
        // field.
        replaceText(field, "1a2-3 .4");
        EXPECT_EQ(field->text(), QStringLiteral("1234"));
    }
    // The TCP address field is free text and keeps letters, hyphens and dots.
    replaceText(dialog.EditTCPAddress, "plc-1.example");
    EXPECT_EQ(dialog.EditTCPAddress->text(), QStringLiteral("plc-1.example"));
}

// ---------------------------------------------------------------------------
// The port list

TEST_F(CommunicationDialogTest, PortListShowsDescriptionsAndStableNamesAndStoresThePath) {
    PseudoTerminal adapter;
    PseudoTerminal unlistedAdapter;
    // The pseudo-terminals give device paths that exist: one is listed as present and the other is
    // reached only through a stable name.
    ASSERT_TRUE(adapter.valid() && unlistedAdapter.valid());
    presentPorts = {"/dev/ttyS0", adapter.path()};
    // A description equal to the port's base name is not appended, so the entry stays the bare
    // path.
    descriptions["/dev/ttyS0"] = "ttyS0"; // the system names a built-in port after itself
    descriptions[adapter.path()] = "USB-RS485 adapter";
    // The link leads to a present port, yet it still gets its own entry showing the link's path.
    const QString byId =
        addStableName("usb-FTDI_USB-RS485_Cable_FT5XK2QB-if00-port0", QString::fromStdString(adapter.path()));
    // A link to a device that exists but is not listed is offered too.
    const QString unlistedById =
        addStableName("usb-Prolific_PL2303-if00-port0", QString::fromStdString(unlistedAdapter.path()));
    // A link to a missing target is left out of the list.
    addStableName("usb-Unplugged-if00-port0", QStringLiteral("/dev/no-such-adapter"));
    // A link to a folder is left out, because a folder is not a device.
    addStableName("not-a-device", settingsFolder.path());
    const QString adapterPath = QString::fromStdString(adapter.path());

    TFormConnectionParameters dialog(nullptr);
    // Present ports come first, then the stable names, and a description appears only in the text
    // of the adapter's entry.
    EXPECT_EQ(entryTexts(dialog.ComboPort),
              (QStringList{QStringLiteral("/dev/ttyS0"), adapterPath + QStringLiteral(" — USB-RS485 adapter"),
                           byId, unlistedById}));
    EXPECT_EQ(entryPaths(dialog.ComboPort),
              (QStringList{QStringLiteral("/dev/ttyS0"), adapterPath, byId, unlistedById}));

    dialog.show();
    // A stop bits entry is chosen, since Ok refuses the default of none.
    dialog.ComboStopBits->setCurrentIndex(0);
    // Index 2 is the stable name that leads to the adapter.
    dialog.ComboPort->setCurrentIndex(2);
    EXPECT_EQ(dialog.ComboPort->toolTip(), byId) << "the whole name, which the list cuts";
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral(" | ")).toStdString();
    // The link's own path is stored, not the device it leads to.
    EXPECT_EQ(GetCommunicationSettings().Port, portField(byId.toStdString()));

    dialog.show();
    // A second show finds the stored link among the entries and selects it again.
    EXPECT_EQ(dialog.ComboPort->currentIndex(), 2) << "the stored stable name is shown again";
}

TEST_F(CommunicationDialogTest, PortListLeavesOutNamesTheSettingsCannotHold) {
    // "/dev/serial/by-id/" is 18 characters, so longest has sizeof(PortField) - 1 characters and
    // still fits with its terminating zero; adding "x" makes one character too many, and that name
    // is left out.
    const std::string longest = "/dev/serial/by-id/" + std::string(sizeof(PortField) - 1 - 18, 'u');
    presentPorts = {"/dev/ttyS3", longest, longest + "x"};
    TFormConnectionParameters dialog(nullptr);
    EXPECT_EQ(entryPaths(dialog.ComboPort),
              (QStringList{QStringLiteral("/dev/ttyS3"), QString::fromStdString(longest)}));
}

// A stored device that exists but is not listed is added to the list, selected, and stored
// unchanged by Ok.
TEST_F(CommunicationDialogTest, AStoredPortThatIsThereButNotListedIsOfferedAndKept) {
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.valid());
    presentPorts = {"/dev/ttyS0"};
    ParametersCommunication stored = validSerialSettings();
    stored.Port = portField(terminal.path());
    SetCommunicationSettings(stored);

    TFormConnectionParameters dialog(nullptr);
    dialog.show();
    // The stored path is the selected entry's data.
    EXPECT_EQ(dialog.ComboPort->currentData().toString(), QString::fromStdString(terminal.path()));
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral(" | ")).toStdString();
    expectSameSettings(GetCommunicationSettings(), stored);
}

TEST_F(CommunicationDialogTest, WithoutPresentPortsTheListOffersTheSixtyFourConventionalNames) {
    // An empty list makes the dialog fall back to conventional names.
    presentPorts.clear();
    TFormConnectionParameters dialog(nullptr);
    // With no ports present, 64 names are offered, /dev/ttyS0 through /dev/ttyS63.
    ASSERT_EQ(dialog.ComboPort->count(), 64);
    EXPECT_EQ(dialog.ComboPort->itemText(0), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(dialog.ComboPort->itemText(63), QStringLiteral("/dev/ttyS63"));
}

// ---------------------------------------------------------------------------
// RefreshSerialPort

// Stored names in braces stand for paths the test makes: {pty} a
// pseudo-terminal, {link} a link to it outside the stable names' folder,
// {file} a regular file, {folder} a folder.
struct RefreshCase {
    const char* name;
    // The ports reported as present.
    std::vector<std::string> present;
    // The stored port: a literal path, or one of the braced names that pathFor turns into a path.
    const char* stored;
    // The expected port afterwards; when it equals stored, the path that pathFor made is expected
    // to stay unchanged.
    const char* expected;
};

void PrintTo(const RefreshCase& refresh, std::ostream* out) {
    *out << refresh.name;
}

class RefreshSerialPortTest : public CommunicationDialogTest,
                              public testing::WithParamInterface<RefreshCase> {
protected:
    // Makes the object for each braced name inside settingsFolder, not inside the stable-names
    // folder, and returns any other name unchanged.
    std::string pathFor(const std::string& name) {
        if (name == "{pty}")
            return terminal.path();
        if (name == "{link}") {
            const QString link =
                QDir(settingsFolder.path()).filePath(QStringLiteral("usb-Adapter-if00-port0"));
            // The link is named like a stable name but sits outside that folder; the result of the
            // link call is not checked.
            QFile::link(QString::fromStdString(terminal.path()), link);
            return link.toStdString();
        }
        if (name == "{file}") {
            QFile file(QDir(settingsFolder.path()).filePath(QStringLiteral("ttyUSB0")));
            // The file is created empty and closed when the QFile goes out of scope; its path is
            // still returned.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            return file.fileName().toStdString();
        }
        if (name == "{folder}")
            return settingsFolder.path().toStdString();
        return name;
    }

    // One pseudo-terminal per test instance, made when the fixture is constructed and checked in
    // the test.
    PseudoTerminal terminal;
};

TEST_P(RefreshSerialPortTest, ReplacesOnlyAPortThatIsGone) {
    const RefreshCase& refresh = GetParam();
    ASSERT_TRUE(terminal.valid());
    presentPorts = refresh.present;
    ParametersCommunication stored = validSerialSettings();
    const std::string storedPath = pathFor(refresh.stored);
    stored.Port = portField(storedPath);
    // A non-default baud index and TCP connection type show that the refresh changes only Port,
    // even when TCP is chosen.
    stored.BaudRateIndex = 2;
    stored.ConnectionType = 1;
    SetCommunicationSettings(stored);

    // The free function runs with no dialog at all.
    RefreshSerialPort();

    ParametersCommunication expected = stored;
    // When stored and expected are the same text, the path actually made is expected to stay;
    // otherwise the literal expected path is.
    expected.Port =
        portField(refresh.stored == std::string(refresh.expected) ? storedPath : refresh.expected);
    expectSameSettings(GetCommunicationSettings(), expected);
    EXPECT_TRUE(messages.isEmpty());
}

// A stored port is kept when it is listed, when no port is present, or when it is a device or link
// to one; a gone, empty or differently cased name, a regular file or a folder takes the first
// present port.
INSTANTIATE_TEST_SUITE_P(
    StoredPort, RefreshSerialPortTest,
    testing::Values(
        RefreshCase{"Present", {"/dev/ttyS3", "/dev/ttyS7"}, "/dev/ttyS7", "/dev/ttyS7"},
        RefreshCase{"GoneTakesTheFirstPresent", {"/dev/ttyS3", "/dev/ttyS7"}, "/dev/ttyS10", "/dev/ttyS3"},
        RefreshCase{"EmptyTakesTheFirstPresent", {"/dev/ttyUSB0"}, "", "/dev/ttyUSB0"},
        RefreshCase{"ComparedExactly", {"/dev/ttyS3", "/dev/ttyS7"}, "/DEV/TTYS7", "/dev/ttyS3"},
        RefreshCase{"NonePresentKeepsIt", {}, "/dev/ttyS10", "/dev/ttyS10"},
        RefreshCase{"UnlistedPseudoTerminalStays", {"/dev/ttyS0"}, "{pty}", "{pty}"},
        RefreshCase{"StableLinkStays", {"/dev/ttyS0"}, "{link}", "{link}"},
        RefreshCase{"RegularFileIsNoPort", {"/dev/ttyS0"}, "{file}", "/dev/ttyS0"},
        RefreshCase{"FolderIsNoPort", {"/dev/ttyS0"}, "{folder}", "/dev/ttyS0"}),
    [](const testing::TestParamInfo<RefreshCase>& info) { return std::string(info.param.name); });

// The dialog's own RefreshSerialPort replaces the stored port that is not present with the only
// present one, and does not show the dialog.
TEST_F(CommunicationDialogTest, RefreshOnAnInstanceUsesTheSameRule) {
    presentPorts = {"/dev/ttyACM0"};
    SetCommunicationSettings(validSerialSettings());
    TFormConnectionParameters dialog(nullptr);
    dialog.RefreshSerialPort();
    EXPECT_EQ(GetCommunicationSettings().Port, portField("/dev/ttyACM0"));
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
