// The main window: start-up, page switches, the tool bar's states and the
// window geometry, driven through the real widgets.
#include "WindowTestSupport.h"

#include "TextsFit.h"

#include "Catalogue.h"
#include "DCommunication.h"
#include "DOptions.h"
#include "FBatch.h"
#include "FConfiguration.h"
#include "FFeatures.h"
#include "FSearch.h"
#include "FStart.h"
#include "Log.h"
#include "ProgramVersion.h"
#include "Recognition.h"
#include "Settings.h"
#include "Translation.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Returns null when the page has no features container, as on the start page.
TFrameFeatures* toolBar(const TFormMain& window) {
    TContainerFeatures* container = window.FeaturesContainer();
    return container ? container->FeaturesBar : nullptr;
}

} // namespace

TEST_F(WindowTest, StartsOnTheStartPageWithTheBuildVersion) {
    startWindow();
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Vantrel"));
    EXPECT_EQ(window_->PageKind, PageStart);
    EXPECT_TRUE(window_->CurrentPage.isNull());
    EXPECT_FALSE(window_->Busy);
    EXPECT_TRUE(window_->RecognitionAllowed);
    // The window opens at a fixed 760 by 469.
    EXPECT_EQ(window_->size(), QSize(760, 469));
    EXPECT_EQ(window_->FeaturesContainer(), nullptr) << "the start page has no tool bar";

    TFrameStart* start = window_->StartPage();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->LabelTitle->text(), QStringLiteral("Vantrel"));
    // The version caption is hidden; only the number shows, in four dot-separated parts.
    EXPECT_TRUE(start->LabelVersionCaption->isHidden());
    EXPECT_EQ(start->LabelVersionNumber->text(), ProgramVersionText());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(start->LabelVersionNumber->text())
                    .hasMatch());
    EXPECT_EQ(start->LabelCommButton->text(), text(42));
    EXPECT_EQ(start->MemoComm->text(), text(43));
    EXPECT_EQ(start->LabelConfigButton->text(), text(44));
    EXPECT_EQ(start->MemoConfig->text(), text(45));
    EXPECT_EQ(start->LabelBatchButton->text(), text(46));
    EXPECT_EQ(start->MemoBatch->text(), text(47));
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(WindowTest, StartUpReadsTheSettingsFileAndClosingWritesIt) {
    // The file picks language 0, connection type 1 and an IP address, all of which are read at
    // start-up.
    writeSettingsFile("[INTERFACE]\nLANGUAGE=0\n[COMMUNICATION]\nTIPOCOMUNICACAO=1\nIPURL=10.0.0.9\n");
    startWindow();
    EXPECT_EQ(GetLanguage(), 0);
    EXPECT_EQ(GetCommunicationSettings().IpUrl, QByteArray("10.0.0.9"));
    // Texts come from the language the file chose.
    EXPECT_EQ(window_->StartPage()->LabelCommButton->text(), text(42));
    // Text 42 differs between languages 0 and 1, so this shows the language really came from the
    // file.
    EXPECT_NE(text(42), GetTextIn(42, 1));

    ParametersCommunication parameters = GetCommunicationSettings();
    parameters.TcpPort = 1502;
    SetCommunicationSettings(parameters);
    // Closing writes default.ini in the settings folder, including the TCP port changed after
    // start-up.
    window_->close();
    QFile file(QDir(settingsFolder()).filePath(QStringLiteral("default.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_TRUE(saved.contains("PORTATCP=1502")) << saved.constData();
    EXPECT_TRUE(saved.contains("IPURL=10.0.0.9")) << saved.constData();
}

TEST_F(WindowTest, OpensWithoutDataFoldersAndSaysNothingBreaks) {
    // No descriptors, strings or images, and a settings file of 18 unparseable bytes. The window
    // must still open on the start page without a message check failing it.
    prepareData({.descriptors = false, .strings = false, .images = false});
    writeSettingsFile(QByteArray("\xff\xfe garbage [[[\n=\n", 18));
    startWindow();
    EXPECT_EQ(window_->PageKind, PageStart);
    ASSERT_NE(window_->StartPage(), nullptr);

    // Without descriptions every recognition ends without a device.
    useTcp(QStringLiteral("127.0.0.1"), 9);
    // With no descriptions, recognition ends without a device while the page still switches.
    window_->ShowRecognitionPage();
    EXPECT_EQ(window_->PageKind, PageRecognition);
    EXPECT_FALSE(DeviceRecognised);
}

TEST_F(WindowTest, RecognitionPageNeedsUsableConnectionSettings) {
    startWindow();
    struct Case {
        int connectionType;
        QByteArray ipUrl;
    };
    // Type 1 with no address and type 7 with an address are both refused with text 115. The start
    // page stays, with no tool bar, and the window is not left busy.
    for (const Case& c : {Case{1, QByteArray()}, Case{7, QByteArrayLiteral("127.0.0.1")}}) {
        messages_.clear();
        ParametersCommunication parameters = GetCommunicationSettings();
        parameters.ConnectionType = c.connectionType;
        parameters.IpUrl = c.ipUrl;
        SetCommunicationSettings(parameters);

        QTest::mouseClick(window_->StartPage()->ButtonConfig, Qt::LeftButton);
        EXPECT_EQ(messages_, QStringList{text(115)}) << "connection type " << c.connectionType;
        EXPECT_NE(window_->StartPage(), nullptr) << "the old page stays";
        EXPECT_EQ(window_->FeaturesContainer(), nullptr);
        EXPECT_FALSE(window_->Busy);
    }
}

TEST_F(WindowTest, ToolBarBeforeAndAfterARecognitionThatFindsNothing) {
    startWindow();
    useTcp(QStringLiteral("127.0.0.1"), 9);
    // Set beforehand to show that the recognition clears it.
    DeviceRecognised = true; // an earlier recognition
    window_->ShowRecognitionPage();

    TFrameFeatures* bar = toolBar(*window_);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->ButtonStart->isEnabled());
    EXPECT_TRUE(bar->ButtonCommunication->isEnabled());
    EXPECT_TRUE(bar->ButtonSearch->isEnabled());
    EXPECT_TRUE(bar->ButtonOptions->isEnabled());
    EXPECT_TRUE(bar->ButtonAbout->isEnabled());
    EXPECT_TRUE(bar->ButtonValidate->isHidden());
    EXPECT_FALSE(bar->ButtonValidate->isEnabled());
    EXPECT_FALSE(bar->ButtonWrite->isEnabled());
    // The link answers nothing: not recognised, and what needs a device is off.
    EXPECT_FALSE(DeviceRecognised);
    // The tool bar is refreshed by hand after the recognition, so the buttons that need a device
    // reflect the new state.
    window_->UpdateToolBar();
    EXPECT_FALSE(bar->ButtonConfigurate->isEnabled());
    EXPECT_FALSE(bar->ButtonBatch->isEnabled());
    EXPECT_FALSE(bar->ButtonBootLoader->isEnabled());
    EXPECT_EQ(bar->ButtonStart->text(), text(1));
    EXPECT_EQ(bar->ButtonCommunication->text(), text(2));
    EXPECT_EQ(bar->ButtonSearch->text(), text(4));
    // This caption is a fixed literal in both languages, unlike the others.
    EXPECT_EQ(bar->ButtonBootLoader->text(), QStringLiteral("BootLoader"));
}

// In both languages every tool-bar caption shows whole ("Communication" is
// wider than the design's 71 pixels), the pages' own texts as well, and the
// bar still fits the window.
TEST_F(WindowTest, CaptionsFitInBothLanguages) {
    // Each language gets a fresh window from its own settings file. The window and its left pages
    // are dropped at the end, so the next pass starts clean.
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        writeSettingsFile("[INTERFACE]\nLANGUAGE=" + QByteArray::number(language) + "\n");
        startWindow();
        ExpectTextsFit(window_.get());
        useTcp(QStringLiteral("127.0.0.1"), 9);
        window_->ShowRecognitionPage();
        // Events are processed so the tool bar is laid out before sizes are measured.
        QApplication::processEvents();
        TFrameFeatures* bar = toolBar(*window_);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->ButtonCommunication->text(), text(2));
        ExpectTextsFit(window_.get());
        EXPECT_LE(bar->ToolbarFeatures->sizeHint().width(), window_->width());
        // The About button's right edge, mapped into window coordinates, must not pass the
        // window's width.
        EXPECT_LE(bar->ButtonAbout->mapTo(window_.get(), QPoint(bar->ButtonAbout->width(), 0)).x(),
                  window_->width());
        window_.reset();
        deleteLeftPages();
    }
}

TEST_F(WindowTest, BatchButtonWithoutARecognisedDeviceLeadsToTheRecognition) {
    startWindow();
    useTcp(QStringLiteral("127.0.0.1"), 9);
    bool askedForFile = false;
    AppPrompts prompts;
    prompts.message = [this](QWidget*, const QString& message) { messages_ << message; };
    // The file chooser must not be reached; without a device the batch button leads to recognition
    // instead.
    prompts.openFileName = [&askedForFile](QWidget*, const QString&) {
        askedForFile = true;
        return QString();
    };
    SetAppPrompts(prompts);

    QTest::mouseClick(window_->StartPage()->ButtonBatch, Qt::LeftButton);
    EXPECT_FALSE(askedForFile);
    EXPECT_EQ(window_->PageKind, PageRecognition);
    EXPECT_NE(qobject_cast<TFrameSearch*>(window_->CurrentPage), nullptr);
    EXPECT_TRUE(window_->isEnabled());
}

TEST_F(WindowTest, ConfigurationPageGrowsItsPanelsWhenMaximised) {
    startWindow();
    window_->ShowConfigurationPage();
    auto* page = qobject_cast<TFrameConfiguration*>(window_->CurrentPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(window_->PageKind, PageConfiguration);
    EXPECT_TRUE(page->TimerMonitoring->isActive());
    // The configuration page monitors every 1000 ms while shown.
    EXPECT_EQ(page->TimerMonitoring->interval(), 1000);
    EXPECT_TRUE(toolBar(*window_)->ButtonWrite->isEnabled());

    const auto sizes = [page] {
        return QList<int>{page->PanelRelatedRegisters->height(), page->PanelDescription->width(),
                          page->PanelMonitoring->height(), page->PanelLog->height()};
    };
    window_->setWindowState(Qt::WindowMaximized);
    QCoreApplication::processEvents();
    // Maximised, the four panels double, to 200, 400, 200 and 200. Minimising keeps those sizes;
    // restoring gives 100, 200, 100 and 104.
    EXPECT_EQ(sizes(), (QList<int>{200, 400, 200, 200}));
    window_->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_EQ(sizes(), (QList<int>{200, 400, 200, 200})) << "minimising changes nothing";
    window_->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_EQ(sizes(), (QList<int>{100, 200, 100, 104}));

    // Leaving for the start page stops the monitoring and drops the page.
    QPointer<TFrameConfiguration> left(page);
    QTest::mouseClick(toolBar(*window_)->ButtonStart, Qt::LeftButton);
    EXPECT_EQ(window_->PageKind, PageStart);
    EXPECT_TRUE(window_->CurrentPage.isNull());
    deleteLeftPages();
    EXPECT_TRUE(left.isNull());
}

TEST_F(WindowTest, LogLinesReachOnlyTheConfigurationAndBatchPages) {
    startWindow();
    SetShowActivity(true);
    // Logged before the configuration page exists, so it must not appear there later.
    LogLine(QStringLiteral("on the start page"));

    window_->ShowConfigurationPage();
    auto* page = qobject_cast<TFrameConfiguration*>(window_->CurrentPage);
    ASSERT_NE(page, nullptr);
    LogLine(QStringLiteral("read 3 registers"));
    LogSeparator();
    const QString log = page->MemoLog->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral(" - read 3 registers"))) << log.toStdString();
    // LogSeparator writes 46 dashes.
    EXPECT_TRUE(log.contains(QStringLiteral("----------------------------------------------")));
    EXPECT_FALSE(log.contains(QStringLiteral("on the start page")));

    // With activity display off, later lines are not added to the page's log.
    SetShowActivity(false);
    LogLine(QStringLiteral("monitoring cycle"));
    EXPECT_FALSE(page->MemoLog->toPlainText().contains(QStringLiteral("monitoring cycle")));
}

TEST_F(WindowTest, OptionsDialogThatChangesTheLanguageRetranslatesTheToolBar) {
    startWindow();
    window_->ShowConfigurationPage();
    TFrameFeatures* bar = toolBar(*window_);
    ASSERT_NE(bar, nullptr);
    const QString englishCaption = bar->ButtonStart->text();

    // whenMessagesRun sets the combo and answers once the modal options dialog is running. A
    // cancelled change keeps language 1 and the captions; an accepted one switches to 0 and
    // retranslates the tool bar.
    const auto answerOptions = [](int language, bool ok) {
        whenMessagesRun([language, ok] {
            auto* dialog = qobject_cast<TFormOptions*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->ComboLanguage->setCurrentIndex(language);
            if (ok)
                dialog->ButtonOkClick();
            else
                dialog->ButtonCancelClick();
        });
    };
    answerOptions(0, false);
    QTest::mouseClick(bar->ButtonOptions, Qt::LeftButton);
    EXPECT_EQ(GetLanguage(), 1);
    EXPECT_EQ(bar->ButtonStart->text(), englishCaption);

    answerOptions(0, true);
    QTest::mouseClick(bar->ButtonOptions, Qt::LeftButton);
    EXPECT_EQ(GetLanguage(), 0);
    EXPECT_EQ(bar->ButtonStart->text(), GetTextIn(1, 0));
    EXPECT_NE(bar->ButtonStart->text(), englishCaption);
    // The language-changed flag is cleared after the retranslation.
    EXPECT_FALSE(GetLanguageChanged()) << "cleared once retranslated";
}

TEST_F(WindowTest, FirmwareButtonBlocksRecognitionWhileItsWindowIsOpen) {
    startWindow();
    useTcp(QStringLiteral("127.0.0.1"), 9);
    bool allowedDuringWindow = true;
    int pageKindDuringWindow = 0;
    // The runner takes the place of the firmware window and records the main window's state while
    // it would be open.
    window_->SetFirmwareWindowRunner([&](QWidget*) {
        allowedDuringWindow = window_->RecognitionAllowed;
        pageKindDuringWindow = window_->PageKind;
    });
    window_->ShowConfigurationPage();
    window_->BootLoaderClicked();
    EXPECT_FALSE(allowedDuringWindow);
    // The main window has already switched to the recognition page before the firmware window
    // runs.
    EXPECT_EQ(pageKindDuringWindow, PageRecognition);
    EXPECT_TRUE(window_->RecognitionAllowed);
    EXPECT_NE(qobject_cast<TFrameSearch*>(window_->CurrentPage), nullptr) << "back on the recognition page";
    EXPECT_TRUE(window_->isEnabled());
}

TEST_F(WindowTest, WatchedDescriptionsAreReadAgainWhenTheFolderChanges) {
    startWindow();
    // Two descriptions exist at first, kx110_113 among them.
    window_->WatchDescriptions();
    ASSERT_EQ(listDevices().size(), 2);
    const QString descriptors = dataFolder() + QStringLiteral("/descriptors/");
    const QString built = QStringLiteral(VANTREL_OUTPUT_DIR "/descriptors/");

    // The recognised instrument's description is edited in place.
    SetCurrentDevice(*listDevices().constFirst());
    DeviceRecognised = true;
    const QString edited = descriptors + QStringLiteral("kx110_113.kdd");
    QFile file(edited);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray content = file.readAll();
    file.close();
    const QByteArray name = "<ComercialName>";
    ASSERT_TRUE(content.contains(name));
    // The commercial name is prefixed with "Edited ", which is checked below.
    content.replace(name, name + "Edited ");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // A new pair arrives as well.
    for (const char* pair : {"km800_101.kdd", "km800_101.kid"})
        ASSERT_TRUE(QFile::copy(built + QLatin1String(pair), descriptors + QLatin1String(pair)));

    QElapsedTimer clock;
    clock.start();
    // The folder watch reacts asynchronously, so the test polls in 20 ms waits for up to 5 s until
    // three devices are listed.
    while (listDevices().size() != 3 && clock.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_EQ(listDevices().size(), 3);
    EXPECT_TRUE(CurrentDeviceRef().About.ComercialName.startsWith(QStringLiteral("Edited ")))
        << CurrentDeviceRef().About.ComercialName.toStdString();
    // Reset so that the recognised flag set by this test does not carry over.
    DeviceRecognised = false;
}
