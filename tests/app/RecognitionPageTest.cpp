// The recognition page against the simulated instrument over loopback TCP:
// a match, no answer, a wrong identifier, versions that differ, a user who
// leaves the page during the walk, and a re-flash that the next recognition
// shows.
#include "WindowTestSupport.h"

#include "DevicePicture.h"
#include "FFeatures.h"
#include "FSearch.h"
#include "FStart.h"
#include "PProgress.h"
#include "PSearchButton.h"
#include "PSearchDevice.h"
#include "Recognition.h"
#include "Settings.h"
#include "SimulatorProcess.h"
#include "Translation.h"

#include <QCommandLinkButton>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

namespace {

class RecognitionPageTest : public WindowTest {
protected:
    // Starts the window and points it at a simulated KX-110 (identifier
    // 110), with extra arguments for the simulator.
    void startAgainstSimulator(const QStringList& extra = {}) {
        // The simulator answers as identifier 110 and serves the test's data folder; any extra
        // arguments are appended after these.
        simulator_ = std::make_unique<SimulatorProcess>(
            QStringList{QStringLiteral("--device-id"), QStringLiteral("110"), QStringLiteral("--data-dir"),
                        dataFolder(), QStringLiteral("--tcp"), QStringLiteral("0")} +
            extra);
        // An empty endpoint means the simulator is not listening; its error output goes into the
        // failure message.
        ASSERT_FALSE(simulator_->endpoint().isEmpty()) << simulator_->errors().toStdString();
        startWindow();
        // The window is pointed at the host and port the simulator reports, not at fixed values.
        useTcp(simulator_->host(), simulator_->port());
    }

    // Null whenever the current page is not the search page, so callers assert on it before using
    // the page.
    TFrameSearch* searchPage() const { return qobject_cast<TFrameSearch*>(window_->CurrentPage); }
    QString statusText() const { return searchPage()->ContainerProgress1->LabelStatus->text(); }

    std::unique_ptr<SimulatorProcess> simulator_;
};

// A loopback port on which nothing listens.
int closedPort() {
    // Port 0 lets the system choose a free port. The server closes when it goes out of scope, so
    // the port returned has no listener.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

TEST_F(RecognitionPageTest, FindsTheSimulatedInstrumentAndShowsIt) {
    startAgainstSimulator();
    // While the walk runs, what needs a device stays off.
    bool configureOffDuringWalk = false;
    bool runningDuringWalk = false;
    // The callback samples the state while the walk runs; the flags are checked only after the
    // click has returned.
    whenMessagesRun([&] {
        runningDuringWalk = RecognitionRunning;
        TContainerFeatures* container = window_->FeaturesContainer();
        configureOffDuringWalk = container && !container->FeaturesBar->ButtonConfigurate->isEnabled();
    });
    // The walk runs inside this click, so the checks after it see the finished recognition.
    QTest::mouseClick(window_->StartPage()->ButtonConfig, Qt::LeftButton);

    EXPECT_TRUE(runningDuringWalk);
    EXPECT_TRUE(configureOffDuringWalk);
    ASSERT_NE(searchPage(), nullptr);
    EXPECT_EQ(window_->PageKind, PageRecognition);
    EXPECT_TRUE(DeviceRecognised);
    EXPECT_FALSE(RecognitionRunning);
    EXPECT_EQ(RecognisedDeviceIdentifier, 110);
    EXPECT_EQ(CurrentDeviceRef().Identification.DeviceIdentifier, 110);
    // Text 81 with the bar at 100 is the success status.
    EXPECT_EQ(statusText(), text(81));
    EXPECT_EQ(searchPage()->ContainerProgress1->ProgressStatus->value(), 100);
    EXPECT_TRUE(searchPage()->isEnabled());
    EXPECT_FALSE(window_->Busy);

    TContainerSearchDevice* found = searchPage()->FoundDevicePanel();
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->ImageDevice->pixmap().isNull()) << "the KX-110 ships a picture";
    const QString shown = found->EditDevice->toPlainText();
    EXPECT_TRUE(shown.contains(TranslateKnownText(QStringLiteral("KX-110 Indicador")))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(text(50)));
    EXPECT_TRUE(shown.contains(text(1183)));
    // "113" is the firmware version from the description, shown because the instrument's reported
    // versions match it.
    EXPECT_TRUE(shown.contains(QStringLiteral("113"))) << "firmware version of the description";
    // Once the walk has ended, no version is left as the "--" placeholder.
    EXPECT_FALSE(shown.contains(QStringLiteral("--")));
    EXPECT_FALSE(searchPage()->ContainerProgress1->ButtonRetry->isHidden());
    EXPECT_EQ(searchPage()->ContainerProgress1->ButtonRetry->text(), text(49));
    EXPECT_TRUE(searchPage()->ContainerProgress1->ButtonConfigure->isHidden());

    TFrameFeatures* bar = window_->FeaturesContainer()->FeaturesBar;
    EXPECT_TRUE(bar->ButtonConfigurate->isEnabled());
    EXPECT_TRUE(bar->ButtonBatch->isEnabled());
    EXPECT_TRUE(bar->ButtonBootLoader->isEnabled());
    // Write stays off right after a recognition, while Configure, Batch and Boot loader open up.
    EXPECT_FALSE(bar->ButtonWrite->isEnabled());

    // Coming back shows the device with "--" versions until the new walk ends.
    QString shownWhileRunning;
    whenMessagesRun([&] {
        if (TFrameSearch* page = searchPage(); page && page->FoundDevicePanel())
            shownWhileRunning = page->FoundDevicePanel()->EditDevice->toPlainText();
    });
    // Searching again rebuilds the panel; during that walk it shows the known device with "--" in
    // place of the versions.
    QTest::mouseClick(bar->ButtonSearch, Qt::LeftButton);
    EXPECT_TRUE(shownWhileRunning.contains(QStringLiteral("--"))) << shownWhileRunning.toStdString();
    EXPECT_TRUE(DeviceRecognised);
}

TEST_F(RecognitionPageTest, EndsAtTheFirstCandidateWhenTheInstrumentDoesNotAnswer) {
    startWindow();
    // Nothing listens on this port, so the first candidate gets no answer and the walk ends there.
    useTcp(QStringLiteral("127.0.0.1"), closedPort());
    window_->ShowRecognitionPage();
    ASSERT_NE(searchPage(), nullptr);
    EXPECT_EQ(statusText(), text(82));
    EXPECT_EQ(searchPage()->ContainerProgress1->ProgressStatus->value(), 100);
    EXPECT_FALSE(DeviceRecognised);
    // The candidate being tried stays current.
    EXPECT_EQ(CurrentDeviceRef().Identification.DeviceIdentifier, 110);
    TContainerSearchButton* panel = searchPage()->SearchButtonPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->LabelSearch->text(), text(48));
}

// As in the demo: the instrument is re-flashed elsewhere (the simulator
// takes the version from a file) and recognised again. The panel shows the
// firmware the instrument reports; a version in the same ten still matches.
TEST_F(RecognitionPageTest, ARecognitionAfterAReflashShowsTheNewFirmware) {
    // The simulator reads its firmware version from this file. The file does not exist yet, so the
    // first recognition shows the description's 113.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString versionFile = folder.filePath(QStringLiteral("firmware-version"));
    startAgainstSimulator({QStringLiteral("--firmware-version-file"), versionFile});
    window_->ShowRecognitionPage();
    ASSERT_NE(searchPage(), nullptr);
    ASSERT_NE(searchPage()->FoundDevicePanel(), nullptr);
    EXPECT_TRUE(searchPage()->FoundDevicePanel()->EditDevice->toPlainText().contains(QStringLiteral("113")));

    QFile file(versionFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The new version is written before Retry, so the second walk reads 117 from the simulator.
    file.write("117\n");
    file.close();
    QTest::mouseClick(searchPage()->ContainerProgress1->ButtonRetry, Qt::LeftButton);
    ASSERT_NE(searchPage(), nullptr);
    EXPECT_TRUE(DeviceRecognised);
    ASSERT_NE(searchPage()->FoundDevicePanel(), nullptr);
    const QString shown = searchPage()->FoundDevicePanel()->EditDevice->toPlainText();
    // The firmware line shows what the instrument reports, while the description line keeps its
    // own 113.
    EXPECT_TRUE(shown.contains(text(50) + QStringLiteral("\n117"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(text(1183) + QStringLiteral("\n113"))) << "the description's own version";
}

TEST_F(RecognitionPageTest, TellsAWrongIdentifierFromVersionsThatDiffer) {
    struct Case {
        const char* values;
        int status;
    };
    // Each value file makes the simulator answer differently: a different identifier gives status
    // 84, versions that differ give status 83.
    for (const Case& c : {Case{"other_identifier.cfg", 84}, Case{"versions_off.cfg", 83}}) {
        SCOPED_TRACE(c.values);
        // The window is reset before each round, and startAgainstSimulator replaces the simulator,
        // so rounds share no state.
        window_.reset();
        startAgainstSimulator({QStringLiteral("--values"), windowFixture(QLatin1String(c.values))});
        window_->ShowRecognitionPage();
        ASSERT_NE(searchPage(), nullptr);
        EXPECT_EQ(statusText(), text(c.status));
        EXPECT_FALSE(DeviceRecognised);
        // After a failed match the current description is the empty one, whose identifier is 0.
        EXPECT_EQ(CurrentDeviceRef().Identification.DeviceIdentifier, 0) << "an empty description";
        EXPECT_NE(searchPage()->SearchButtonPanel(), nullptr);
        TContainerFeatures* container = window_->FeaturesContainer();
        EXPECT_FALSE(container->FeaturesBar->ButtonConfigurate->isEnabled());
    }
}

TEST_F(RecognitionPageTest, LeavingThePageDuringTheWalkStopsIt) {
    startAgainstSimulator();
    QPointer<TFrameSearch> left;
    bool switchIgnored = false;
    // Inside the walk the callback remembers the page, tries a second switch to it, then clicks
    // Start to leave.
    whenMessagesRun([&] {
        left = searchPage();
        // A second switch to the page while the first is under way does nothing.
        window_->ShowRecognitionPage();
        switchIgnored = window_->CurrentPage == left;
        TContainerFeatures* container = window_->FeaturesContainer();
        ASSERT_NE(container, nullptr);
        QTest::mouseClick(container->FeaturesBar->ButtonStart, Qt::LeftButton);
    });
    // This call starts the walk that the callback interrupts; it returns with the start page
    // shown.
    window_->ShowRecognitionPage();

    EXPECT_TRUE(switchIgnored);
    EXPECT_EQ(window_->PageKind, PageStart);
    EXPECT_NE(window_->StartPage(), nullptr);
    EXPECT_FALSE(DeviceRecognised);
    EXPECT_FALSE(window_->Busy);
    // The pointer goes null only once the left pages are deleted, which proves that the
    // interrupted page was actually destroyed.
    deleteLeftPages();
    EXPECT_TRUE(left.isNull());

    // Coming back starts a new walk, which finds the instrument.
    window_->ShowRecognitionPage();
    EXPECT_TRUE(DeviceRecognised);
}

TEST(DevicePictureTest, FallsBackOnTheGenericPicture) {
    const QString generic = DevicePicturePath(QStringLiteral("no such model"));
    EXPECT_TRUE(generic.endsWith(QStringLiteral("images/generic.bmp")));
    // A model name with parent-folder steps also gets the generic picture, not a path outside the
    // pictures folder.
    EXPECT_EQ(DevicePicturePath(QStringLiteral("../../etc/passwd")), generic);
}
