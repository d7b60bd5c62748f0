// The firmware window: the device panel, the file list and its folder, the
// password check, the paths that end an update early (declined, rejected
// file, failed step) and whole updates of a simulated HID instrument, driven
// through the window with the test build of the firmware library on a fast
// clock. The instrument's application answers on a pseudo-terminal (the
// library's serial side) and its bootloader stands behind the library's HID
// driver; the password is read over Modbus from instrument-sim.
#include "BootloaderFrames.h"
#include "DevicePassword.h"
#include "DeviceReader.h"
#include "FBootLoader.h"
#include "FMain.h"
#include "FSearch.h"
#include "FirmwareFiles.h"
#include "PtyInstrument.h"
#include "Recognition.h"
#include "ReflashClock.h"
#include "ReflashDll.h"
#include "ReflashTestHooks.h"
#include "SerialPortChoices.h"
#include "SerialPortList.h"
#include "Settings.h"
#include "SimulatedHidBootloader.h"
#include "SimulatorProcess.h"
#include "Translation.h"
#include "WindowTestSupport.h"

#include "DDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>

using namespace reflash;

namespace {

// What the window wrote into its log, one text per line without the time
// stamp; the separator line shows as "-".
QStringList loggedTexts(const TFormBootLoader& window) {
    // Each non-empty line of the log is cut after its first " - ", so everything after the stamp
    // is kept, later " - " separators included. For example, "10:02:03 - a - b" gives "a - b". The
    // line of exactly 46 dashes has no " - " to cut at, so it is matched first and becomes "-".
    QStringList texts;
    for (const QString& line : window.MemoLog->toPlainText().split(QLatin1Char('\n'))) {
        if (line.isEmpty())
            continue;
        if (line == QString(46, QLatin1Char('-')))
            texts << QStringLiteral("-");
        else
            texts << line.section(QStringLiteral(" - "), 1);
    }
    return texts;
}

// Builds the expected counterpart of loggedTexts: a negative identifier stands for the separator
// line. For example, texts({-1, 1196}) gives {"-", text(1196)}.
QStringList texts(std::initializer_list<int> identifiers) {
    QStringList list;
    for (int identifier : identifiers)
        list << (identifier < 0 ? QStringLiteral("-") : text(identifier));
    return list;
}

// One call of the captioned-message prompt. Calls are pushed in the order they came, so finals_[0]
// is the first.
struct FinalMessage {
    QString caption;
    QString message;
};

class FirmwareWindowTest : public WindowTest {
protected:
    // The built firmwares folder and extensions.ini are linked into the test's data folder, so the
    // window lists the shipped files. The prompts are swapped for recorders before the main window
    // starts. The time scale of 100 matches clock_ below.
    void SetUp() override {
        WindowTest::SetUp();
        const QString built = QStringLiteral(VANTREL_OUTPUT_DIR);
        QDir data(dataFolder());
        QFile::link(built + QStringLiteral("/firmwares"), data.filePath(QStringLiteral("firmwares")));
        QFile::link(built + QStringLiteral("/extensions.ini"),
                    data.filePath(QStringLiteral("extensions.ini")));
        AppPrompts prompts;
        // Plain messages go into the inherited messages_, which tests compare as a whole list.
        prompts.message = [this](QWidget*, const QString& message) { messages_ << message; };
        prompts.captionedMessage = [this](QWidget*, const QString& caption, const QString& message) {
            finals_.push_back({caption, message});
        };
        // The question is recorded as "caption|question". The answer is confirm_, so a test
        // declines by setting confirm_ to false before the click.
        prompts.warningYesNo = [this](QWidget*, const QString& caption, const QString& question) {
            questions_ << caption + QLatin1Char('|') + question;
            return confirm_;
        };
        // Returns chosenFolder_ as the picked folder; the tests use an empty one as a cancelled
        // chooser. Each call records its start folder.
        prompts.folder = [this](QWidget*, const QString& start) {
            folderStarts_ << start;
            return chosenFolder_;
        };
        SetAppPrompts(prompts);
        startWindow();
        ::setenv("REFLASH_TIME_SCALE", "100", 1);
    }

    // The window goes first, then the library is ended, and the HID hook is cleared. device_ is
    // only destroyed after TearDown, with the fixture's members, so clearing the hook here keeps
    // the driver from holding a pointer to a freed simulator. The dialog runner is reset so later
    // tests get the normal one.
    void TearDown() override {
        firmware_.reset();
        ReflashTerminate();
        ReflashTestUseHidController(nullptr);
        ::unsetenv("REFLASH_TIME_SCALE");
        SetDialogRunner({});
        WindowTest::TearDown();
    }

    // The bundled KM-800 description as the recognised device, its firmware
    // read as `firmware`.
    void recogniseKm800(int firmware = 101) {
        // A non-empty failure text means the description could not be read; the assertion ends
        // this helper before anything is set.
        QString failure;
        const Device device =
            readDeviceDescription(QStringLiteral(VANTREL_OUTPUT_DIR "/descriptors/km800_101.kdd"), &failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        SetCurrentDevice(device);
        // The window's firmware label shows this number, as the first test checks with 104.
        SetDeviceHardwareVersion(firmware);
    }

    // A device of the given model without access password.
    static void recogniseModel(const QString& productName) {
        // A bare device with only the names set. NoAccessPasswordText as its password is what lets
        // an update skip the password read.
        Device device;
        device.About.ProductName = productName;
        device.About.ComercialName = productName + QStringLiteral(" test");
        device.DefaultPassword = NoAccessPasswordText;
        SetCurrentDevice(device);
    }

    static void useSerialPort(const std::string& port) {
        // Port is a fixed-size character array: it is zeroed, then at most size - 1 characters are
        // copied. The last byte therefore stays zero, and a longer name is cut short rather than
        // overrunning.
        ParametersCommunication parameters = GetCommunicationSettings();
        parameters.Port = {};
        std::copy_n(port.begin(), std::min<std::size_t>(port.size(), parameters.Port.size() - 1),
                    parameters.Port.begin());
        SetCommunicationSettings(parameters);
    }

    // The simulated KM-800: its application on a pseudo-terminal named by
    // the serial port setting, its bootloader behind the HID driver.
    void startHidInstrument(SimulatedHidBootloader::Settings settings) {
        // Sets the application's enumeration delay to 1 ms.
        settings.application->enumerationDelayMs = 1;
        device_ = std::make_unique<SimulatedHidBootloader>(clock_, settings);
        // The driver gets a non-owning pointer; device_ keeps ownership until the fixture is
        // destroyed.
        ReflashTestUseHidController(static_cast<HidController*>(device_.get()));
        ASSERT_TRUE(line_.valid());
        // Every request arriving on the pseudo-terminal is answered by the simulator's serial
        // side, so both sides share one instrument state.
        line_.start([this](const Bytes& request) { return device_->AnswerSerial(request); });
        // The serial setting names the pseudo-terminal, which is where the library's serial side
        // goes.
        useSerialPort(line_.path());
    }

    // instrument-sim answers the password read over Modbus TCP.
    void startModbusSide(const QString& password) {
        // Port 0 lets the system pick a free TCP port; the one actually bound is read back through
        // endpoint, host and port.
        sim_ = std::make_unique<SimulatorProcess>(QStringList{"--device-id", "800", "--tcp", "127.0.0.1:0",
                                                              "--password", password, "--exit-with-parent"});
        // An empty endpoint means the simulator did not come up; its error output is printed with
        // the failure.
        ASSERT_FALSE(sim_->endpoint().isEmpty()) << sim_->errors().toStdString();
        useTcp(sim_->host(), sim_->port());
    }

    TFormBootLoader& openWindow() {
        // Parented to the main window. firmware_ owns it, and TearDown drops it before ending the
        // library.
        firmware_ = std::make_unique<TFormBootLoader>(window_.get());
        firmware_->show();
        return *firmware_;
    }

    void select(const QString& name) {
        // Exactly one exact match is required, so a listing that repeats or misses the name fails
        // here.
        const QList<QListWidgetItem*> found = firmware_->LbFirmwares->findItems(name, Qt::MatchExactly);
        // A missing or doubled name fails here and stops the helper, so the selection below is
        // never made.
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        // Making the item current is what enables the apply button and sets SelectedFirmware, as
        // the first test shows.
        firmware_->LbFirmwares->setCurrentItem(found.front());
    }

    QStringList listed() const {
        // Names in row order, so comparisons also check the list's sorting.
        QStringList names;
        for (int row = 0; row < firmware_->LbFirmwares->count(); ++row)
            names << firmware_->LbFirmwares->item(row)->text();
        return names;
    }

    // Both this clock and REFLASH_TIME_SCALE run at a factor of 100, so the simulator and the
    // library use the same speed-up.
    ScaledClock clock_{100};
    std::unique_ptr<SimulatedHidBootloader> device_;
    PtyInstrument line_;
    std::unique_ptr<SimulatorProcess> sim_;
    std::unique_ptr<TFormBootLoader> firmware_;

    // Confirmation is accepted unless a test sets this to false. chosenFolder_ starts empty, which
    // acts as a cancelled folder choice.
    bool confirm_ = true;
    QStringList questions_;
    std::vector<FinalMessage> finals_;
    QString chosenFolder_;
    QStringList folderStarts_;
};

// recogniseKm800(104) is why the firmware label reads "104" rather than the description's own
// version.
TEST_F(FirmwareWindowTest, ShowsTheRecognisedDeviceAndTheShippedHexFiles) {
    recogniseKm800(104);
    TFormBootLoader& window = openWindow();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Bootloader"));
    EXPECT_EQ(window.LabelTituloDispositivos->text(), text(1184));
    EXPECT_EQ(window.LabelTituloFirmwares->text(), text(1185));
    EXPECT_EQ(window.LabelTextoNome->text(), text(1186));
    EXPECT_EQ(window.LabelTextoFirmware->text(), text(1187));
    EXPECT_EQ(window.LabelTextoModelo->text(), text(1188));
    EXPECT_EQ(window.ButtonAplicarFirmware->text(), text(1189));
    // The name label goes through TranslateKnownText, so it is compared with the translated
    // commercial name and not the raw one.
    EXPECT_EQ(window.LabelNome->text(), TranslateKnownText(GetCurrentDevice().About.ComercialName));
    EXPECT_EQ(window.LabelFirmware->text(), QStringLiteral("104"));
    EXPECT_EQ(window.LabelModelo->text(), QStringLiteral("KM-800"));
    EXPECT_FALSE(window.Image1->pixmap().isNull());

    // The shipped folder: hex files only, the ".cbin" images are not offered.
    EXPECT_EQ(listed(), (QStringList{"KD-269_v201.hex", "KM-800_v102.hex"}));
    // With no folder chosen yet, the window lists DefaultFirmwareFolder.
    EXPECT_EQ(window.FirmwareFolder, DefaultFirmwareFolder());
    // Nothing is selected when the window opens, so the apply button starts disabled.
    EXPECT_FALSE(window.ButtonAplicarFirmware->isEnabled());
    EXPECT_TRUE(window.MemoLog->toPlainText().isEmpty());
    EXPECT_EQ(window.prbProgresso->value(), 0);
    EXPECT_FALSE(window.TimerProgresso->isActive());

    select(QStringLiteral("KM-800_v102.hex"));
    EXPECT_TRUE(window.ButtonAplicarFirmware->isEnabled());
    EXPECT_EQ(window.SelectedFirmware, QStringLiteral("KM-800_v102.hex"));
    // Clearing the selection turns the button off again; enabling follows the selection, not the
    // click history.
    window.LbFirmwares->clearSelection();
    EXPECT_FALSE(window.ButtonAplicarFirmware->isEnabled());
}

// Six empty files are made. Only names ending in lower-case "hex" are listed, which includes
// "dhex" with no dot and the hidden ".hidden.hex". "A.HEX" and "e.Hex" are left out, as is
// "c.cbin".
TEST_F(FirmwareWindowTest, AnotherFolderListsOnlyNamesEndingInLowerCaseHex) {
    recogniseModel(QStringLiteral("KM-800"));
    QTemporaryDir folder;
    for (const char* name : {"b.hex", "A.HEX", "c.cbin", "dhex", ".hidden.hex", "e.Hex"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TFormBootLoader& window = openWindow();
    select(QStringLiteral("KM-800_v102.hex"));

    // A cancelled chooser keeps both the listing and the current selection.
    chosenFolder_.clear(); // cancelled: nothing changes
    QTest::mouseClick(window.ButtonBrowseFirmwares, Qt::LeftButton);
    EXPECT_EQ(listed(), (QStringList{"KD-269_v201.hex", "KM-800_v102.hex"}));
    EXPECT_TRUE(window.ButtonAplicarFirmware->isEnabled());

    chosenFolder_ = folder.path();
    QTest::mouseClick(window.ButtonBrowseFirmwares, Qt::LeftButton);
    EXPECT_EQ(folderStarts_.last(), DefaultFirmwareFolder()) << "the chooser starts at the shipped folder";
    EXPECT_EQ(listed(), (QStringList{".hidden.hex", "b.hex", "dhex"}));
    // The chosen folder is stored with a trailing '/', so file names can be appended directly.
    EXPECT_EQ(window.FirmwareFolder, folder.path() + QLatin1Char('/'));
    // Relisting drops the earlier selection, so the apply button goes off.
    EXPECT_FALSE(window.ButtonAplicarFirmware->isEnabled());

    // A folder that does not exist is taken as chosen and lists nothing; no message is expected.
    chosenFolder_ = folder.filePath(QStringLiteral("missing"));
    QTest::mouseClick(window.ButtonBrowseFirmwares, Qt::LeftButton);
    EXPECT_TRUE(listed().isEmpty());
}

// A name present in the chosen folder resolves there. A missing one falls back to the shipped
// folder, whose path already ends with a separator since the name is appended directly.
TEST(FirmwareFilesTest, AFileGoneFromTheChosenFolderIsTakenFromTheShippedOne) {
    QTemporaryDir folder;
    QFile kept(folder.filePath(QStringLiteral("kept.hex")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    const QString chosen = folder.path() + QLatin1Char('/');
    EXPECT_EQ(FirmwareFilePath(chosen, QStringLiteral("kept.hex")), chosen + QStringLiteral("kept.hex"));
    EXPECT_EQ(FirmwareFilePath(chosen, QStringLiteral("gone.hex")),
              DefaultFirmwareFolder() + QStringLiteral("gone.hex"));
}

// The number comes from the first run of digits: "a1b2" gives 1. Values above 255 are refused, so
// "COM256" gives no number, like "COM" and "". The problem text is empty exactly when a number
// comes back.
TEST(FirmwareFilesTest, ThePortNumberIsTheFirstRunOfDigits) {
    const struct {
        const char* setting;
        int number; // -1: no number
    } cases[] = {
        {"COM3", 3}, {"COM12", 12}, {"/dev/ttyUSB1", 1}, {"/dev/pts/7", 7}, {"a1b2", 1},
        {"COM", -1}, {"", -1},      {"COM255", 255},     {"COM256", -1},
    };
    for (const auto& c : cases) {
        QString problem;
        const std::optional<int> number = SerialPortNumber(QString::fromLatin1(c.setting), &problem);
        EXPECT_EQ(number.value_or(-1), c.number) << c.setting;
        EXPECT_EQ(problem.isEmpty(), c.number >= 0) << c.setting;
    }
    QString problem;
    SerialPortNumber(QStringLiteral("COM"), &problem);
    // With no digits, the problem names the empty string as the invalid integer.
    EXPECT_EQ(problem, QStringLiteral("'' is not a valid integer value"));
}

// Ticks are driven by hand, each adding 5, so tick 20 reaches 100. The timer is still running at
// that point; only the 21st tick stops it and leaves the value at 100.
TEST_F(FirmwareWindowTest, TheProgressBarIsFullAfterTwentyTicksAndStaysThere) {
    recogniseModel(QStringLiteral("KM-800"));
    TFormBootLoader& window = openWindow();
    window.TimerProgresso->start(TFormBootLoader::ProgressIntervalMs);
    for (int tick = 1; tick <= 20; ++tick) {
        window.TimerProgressoTimer();
        EXPECT_EQ(window.prbProgresso->value(), 5 * tick);
    }
    EXPECT_TRUE(window.TimerProgresso->isActive());
    window.TimerProgressoTimer();
    EXPECT_EQ(window.prbProgresso->value(), 100);
    EXPECT_FALSE(window.TimerProgresso->isActive());
}

TEST_F(FirmwareWindowTest, NoPasswordIsAskedOfADeviceWithoutOne) {
    recogniseModel(QStringLiteral("KM-800"));
    // Port 9 is used so that a password read, if attempted, would fail. Because the only message
    // is the port-number problem, no read was attempted.
    useTcp(QStringLiteral("127.0.0.1"), 9); // a read would fail and say so
    useSerialPort("COM");                   // ends the update at the port number
    TFormBootLoader& window = openWindow();
    select(QStringLiteral("KM-800_v102.hex"));
    QTest::mouseClick(window.ButtonAplicarFirmware, Qt::LeftButton);
    EXPECT_EQ(messages_, QStringList{QStringLiteral("'' is not a valid integer value")});
    // The update got as far as the separator and text 1196 before the port number ended it.
    EXPECT_EQ(loggedTexts(window), texts({-1, 1196}));
}

// The KM-800 description has a password, so the read over the unreachable port fails. That ends
// the click before anything is logged, and the button stays usable for another try.
TEST_F(FirmwareWindowTest, APasswordThatCannotBeReadEndsTheUpdateBeforeTheLog) {
    recogniseKm800();
    useTcp(QStringLiteral("127.0.0.1"), 9);
    TFormBootLoader& window = openWindow();
    select(QStringLiteral("KM-800_v102.hex"));
    QTest::mouseClick(window.ButtonAplicarFirmware, Qt::LeftButton);
    EXPECT_EQ(messages_, QStringList{PasswordReadErrorMessage});
    EXPECT_TRUE(window.MemoLog->toPlainText().isEmpty());
    EXPECT_TRUE(window.ButtonAplicarFirmware->isEnabled());
}

// instrument-sim holds 2468 while the description's password is 1357. The dialog runner records
// "title|text|field label" for each prompt and rejects it while answer is empty.
TEST_F(FirmwareWindowTest, AnotherPasswordIsAskedForUntilItMatchesOrTheUserCancels) {
    recogniseKm800();
    startModbusSide(QStringLiteral("2468"));
    useSerialPort("COM"); // ends the update at the port number once the check passed
    QStringList prompts;
    QString answer;
    SetDialogRunner([&](QDialog& dialog) {
        // A dialog of any other type makes the reference cast throw, failing the test.
        auto& prompt = dynamic_cast<TDialog&>(dialog);
        prompts << prompt.windowTitle() + QLatin1Char('|') + prompt.LabelText->toPlainText() +
                       QLatin1Char('|') + prompt.LabelEdit->text();
        if (answer.isEmpty())
            return int(QDialog::Rejected);
        prompt.EditInput->setText(answer);
        return int(QDialog::Accepted);
    });
    TFormBootLoader& window = openWindow();
    select(QStringLiteral("KM-800_v102.hex"));

    QTest::mouseClick(window.ButtonAplicarFirmware, Qt::LeftButton);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0], text(6) + QLatin1Char('|') + text(116) + QLatin1Char('|') + text(61));
    // After a cancelled prompt, nothing is logged and the stored password stays 1357.
    EXPECT_TRUE(window.MemoLog->toPlainText().isEmpty()) << "cancelled: no update";
    EXPECT_EQ(GetDevicePassword(), QStringLiteral("1357"));

    answer = QStringLiteral("2468");
    // The second click prompts once more. The matching answer is stored as the device password,
    // and the update then stops at the "COM" port number.
    QTest::mouseClick(window.ButtonAplicarFirmware, Qt::LeftButton);
    EXPECT_EQ(prompts.size(), 2);
    EXPECT_EQ(GetDevicePassword(), QStringLiteral("2468"));
    EXPECT_EQ(loggedTexts(window), texts({-1, 1196}));
}

TEST_F(FirmwareWindowTest, FilesTheLibraryRefusesAreLoggedAndNothingIsAsked) {
    const struct {
        const char* model;
        const char* file;
    } cases[] = {
        {"KW-512", "KM-800_v102.hex"}, // a serial model takes ".cbin" images only
        {"KM-800", "KD-269_v201.hex"}, // another model's header
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        recogniseModel(QLatin1String(c.model));
        // A port name with a digit, so the update gets past the port number to the library, which
        // refuses the file.
        useSerialPort("/dev/null7");
        TFormBootLoader& window = openWindow();
        select(QLatin1String(c.file));
        // Waiting for the window to be exposed gives the item a valid on-screen rectangle for the
        // mouse events.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A double click as the list sees it: the press, then the double click.
        const QPoint item = window.LbFirmwares->visualItemRect(window.LbFirmwares->currentItem()).center();
        QTest::mouseClick(window.LbFirmwares->viewport(), Qt::LeftButton, {}, item);
        QTest::mouseDClick(window.LbFirmwares->viewport(), Qt::LeftButton, {}, item);
        // The refusal shows as text 1210 after 1197. No confirmation is asked, no final message is
        // shown, and the window stays open with its buttons back on.
        EXPECT_EQ(loggedTexts(window), texts({-1, 1196, 1197, 1210}));
        EXPECT_TRUE(questions_.isEmpty());
        EXPECT_TRUE(finals_.empty());
        EXPECT_TRUE(window.ButtonAplicarFirmware->isEnabled());
        EXPECT_TRUE(window.ButtonBrowseFirmwares->isEnabled());
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.prbProgresso->value(), 0);
    }
}

// Return on the focused list starts the update as a button click does. The declined question is
// logged as 1209, and the instrument's bootloader is never entered.
TEST_F(FirmwareWindowTest, DecliningTheConfirmationLeavesTheInstrumentAlone) {
    recogniseModel(QStringLiteral("KM-800"));
    startHidInstrument(SimulatedHidBootloader::ForModel(800, 101));
    confirm_ = false;
    TFormBootLoader& window = openWindow();
    select(QStringLiteral("KM-800_v102.hex"));
    window.LbFirmwares->setFocus();
    QTest::keyClick(window.LbFirmwares, Qt::Key_Return);

    EXPECT_EQ(questions_, QStringList{text(1192) + QLatin1Char('|') + text(1193)});
    EXPECT_EQ(loggedTexts(window), texts({-1, 1196, 1197, 1209}));
    EXPECT_EQ(device_->BootloaderEntries(), 0);
    EXPECT_TRUE(finals_.empty());
    EXPECT_TRUE(window.ButtonAplicarFirmware->isEnabled());
    EXPECT_TRUE(window.ButtonBrowseFirmwares->isEnabled());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.UpdateSucceeded);
}

TEST_F(FirmwareWindowTest, UpdatesTheSimulatedHidInstrumentAndCloses) {
    recogniseKm800();
    startModbusSide(QStringLiteral("1357"));
    startHidInstrument(SimulatedHidBootloader::ForModel(800, 101));
    TFormBootLoader& window = openWindow();
    select(QStringLiteral("KM-800_v102.hex"));
    // While the library works, the window's messages run: the progress
    // shows and no second update can start.
    int pumpedTicks = 0;
    // mouseClick only returns once the whole update is over, so this 5 ms timer fires only while
    // the library lets events run. Each tick tries a second start through the click handler. Once
    // text 1198 is logged, both buttons must be off.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!window.UpdateRunning())
            return;
        ++pumpedTicks;
        window.ButtonAplicarFirmwareClick();                      // as a double click in the list would
        if (window.MemoLog->toPlainText().contains(text(1198))) { // confirmed, the steps run
            EXPECT_FALSE(window.ButtonAplicarFirmware->isEnabled());
            EXPECT_FALSE(window.ButtonBrowseFirmwares->isEnabled());
        }
    });
    watcher.start(5);
    QTest::mouseClick(window.ButtonAplicarFirmware, Qt::LeftButton);
    watcher.stop();

    // The exact log shows that the re-entrant clicks from the watcher started nothing.
    EXPECT_EQ(loggedTexts(window), texts({-1, 1196, 1197, 1198, 1199, 1200, 1201, 1202}))
        << "one update only";
    ASSERT_EQ(finals_.size(), 1u);
    EXPECT_EQ(finals_[0].caption, text(1194));
    EXPECT_EQ(finals_[0].message, text(1195));
    EXPECT_TRUE(window.UpdateSucceeded);
    // A successful update shows the final message and then hides the window.
    EXPECT_FALSE(window.isVisible()) << "closed after the final message";
    EXPECT_EQ(window.prbProgresso->value(), 100);
    EXPECT_FALSE(window.TimerProgresso->isActive());
    EXPECT_TRUE(window.ButtonAplicarFirmware->isEnabled());
    EXPECT_GT(pumpedTicks, 0) << "the library let the window's messages run";

    // Bootloader entered once, image ended, application back, and revision "V1.02" matching the
    // chosen file.
    EXPECT_EQ(device_->BootloaderEntries(), 1);
    EXPECT_TRUE(device_->EndOfImage());
    EXPECT_TRUE(device_->ApplicationRunning());
    EXPECT_EQ(device_->Revision(), "V1.02");

    // The verified update reports its end through the progress callback.
    QTest::qWait(50);
    EXPECT_EQ(window.prbLibraryProgress->value(), 100);
    EXPECT_EQ(window.LabelTimeLeft->text(), QStringLiteral("00:00:00"));
}

// The README's demo on a machine whose system lists a serial port: the
// instrument's application answers on a pseudo-terminal linked at a path of
// its own, stored as the serial port while the recognition runs over TCP.
// Opening the recognition page must leave that port alone, so that the
// firmware window gives it to the library.
TEST_F(FirmwareWindowTest, TheDemoReflashKeepsItsLinkedPortOnAMachineWithASerialPort) {
    // The KM-800 pair is copied into the data folder and reloaded, so recognition can find the
    // instrument over TCP.
    QDir data(dataFolder());
    for (const char* name : {"km800_101.kdd", "km800_101.kid"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VANTREL_OUTPUT_DIR "/descriptors/") + QLatin1String(name),
                                data.filePath(QStringLiteral("descriptors/")) + QLatin1String(name)));
    ASSERT_TRUE(window_->ReloadDescriptions());
    // A fake system port list holding /dev/ttyS0 stands in for the machine's own serial port.
    SetPresentSerialPortsForTesting([] {
        return std::vector<SerialPortInfo>{{"/dev/ttyS0", "ttyS0", SerialTransport::Native, 0}};
    });
    startModbusSide(QStringLiteral("1357"));
    startHidInstrument(SimulatedHidBootloader::ForModel(800, 101));
    QTemporaryDir portFolder;
    const QString port = portFolder.filePath(QStringLiteral("km1"));
    // The symbolic link gives the pseudo-terminal a path of its own, which is then stored as the
    // serial port.
    ASSERT_TRUE(QFile::link(QString::fromStdString(line_.path()), port));
    useSerialPort(port.toStdString());

    window_->ShowRecognitionPage();
    SetPresentSerialPortsForTesting({});
    ASSERT_TRUE(DeviceRecognised);
    // The setting must still hold the link path after recognition, even though the system listed
    // another port.
    EXPECT_EQ(std::string(GetCommunicationSettings().Port.data()), port.toStdString());

    TFormBootLoader& window = openWindow();
    select(QStringLiteral("KM-800_v102.hex"));
    QTest::mouseClick(window.ButtonAplicarFirmware, Qt::LeftButton);
    EXPECT_TRUE(window.UpdateSucceeded) << window.MemoLog->toPlainText().toStdString();
    EXPECT_EQ(device_->Revision(), "V1.02");
}

TEST_F(FirmwareWindowTest, AFailedStepIsLoggedAndEndsWithTheFailureMessage) {
    recogniseModel(QStringLiteral("KM-800"));
    SimulatedHidBootloader::Settings settings = SimulatedHidBootloader::ForModel(800, 101);
    // The application ignores the entry request, so the update fails after text 1199 with 1207.
    settings.application->entryCode = AlternateBootloaderEntryCode; // never enters its bootloader
    startHidInstrument(settings);
    TFormBootLoader& window = openWindow();
    select(QStringLiteral("KM-800_v102.hex"));
    QTest::mouseClick(window.ButtonAplicarFirmware, Qt::LeftButton);

    EXPECT_EQ(loggedTexts(window), texts({-1, 1196, 1197, 1198, 1199, 1207}));
    ASSERT_EQ(finals_.size(), 1u);
    EXPECT_EQ(finals_[0].caption, text(1190));
    EXPECT_EQ(finals_[0].message, text(1191));
    EXPECT_FALSE(window.UpdateSucceeded);
    EXPECT_EQ(device_->BootloaderEntries(), 0);
    // The progress bar still ends at 100 on failure.
    EXPECT_EQ(window.prbProgresso->value(), 100);
}

TEST_F(FirmwareWindowTest, TheFirmwareButtonShowsTheWindowModallyThenRecognisesAgain) {
    recogniseKm800();
    useTcp(QStringLiteral("127.0.0.1"), 9);
    QString shownModel;
    bool usable = false;
    bool recognitionAllowed = true;
    // Answers the window as soon as it is shown modally.
    QTimer answer;
    // Polled every 10 ms, because BootLoaderClicked blocks while the window is modal. The first
    // tick that finds a modal widget stops the timer and records the window's model, whether it is
    // usable and the main window's RecognitionAllowed. Closing the modal widget then lets
    // BootLoaderClicked return.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        answer.stop();
        if (auto* shown = qobject_cast<TFormBootLoader*>(modal)) {
            shownModel = shown->LabelModelo->text();
            usable = shown->isEnabled() && shown->LbFirmwares->isEnabled();
        }
        recognitionAllowed = window_->RecognitionAllowed;
        modal->close();
    });
    answer.start(10);
    window_->BootLoaderClicked();
    EXPECT_EQ(shownModel, QStringLiteral("KM-800"));
    EXPECT_TRUE(usable);
    // Recognition is blocked while the window is open and allowed again afterwards, and the main
    // window ends on the search page.
    EXPECT_FALSE(recognitionAllowed);
    EXPECT_TRUE(window_->RecognitionAllowed);
    EXPECT_NE(qobject_cast<TFrameSearch*>(window_->CurrentPage), nullptr);
}

} // namespace
