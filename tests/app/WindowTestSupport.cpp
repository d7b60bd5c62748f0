/*
 * Implements the WindowTest fixture. SetUp points the settings at a private temporary folder and
 * resets the catalogue, settings, register values and recognition state. It also records the text
 * of every message box in messages_ and builds a data folder with all three parts. A test may call
 * prepareData again to rebuild that folder with fewer parts, write default.ini, and then call
 * startWindow, which is where start-up runs. TearDown undoes SetUp: it destroys the window, then
 * delivers pending deletions, then clears the prompts, the data directory and the environment
 * variable.
 */
#include "WindowTestSupport.h"

#include "Catalogue.h"
#include "DataPaths.h"
#include "Recognition.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "Translation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

void WindowTest::SetUp() {
    // Either temporary folder can fail to be created; the assertion stops SetUp so no test runs
    // against the real folders.
    ASSERT_TRUE(settingsDir_.isValid());
    ASSERT_TRUE(dataDir_.isValid());
    qputenv("VANTREL_SETTINGS_DIR", settingsDir_.path().toUtf8());
    resetCatalogueForTesting();
    ResetSettingsForTesting();
    ResetRegisterValues();
    RecognitionRunning = false;
    DeviceRecognised = false;
    RecognisedDeviceIdentifier = 0;
    AppPrompts prompts;
    // Message boxes only record their text, so no test waits on a dialog and tests can check what
    // would have been shown.
    prompts.message = [this](QWidget*, const QString& message) { messages_ << message; };
    SetAppPrompts(prompts);
    prepareData({});
}

void WindowTest::TearDown() {
    window_.reset();
    deleteLeftPages();
    SetAppPrompts({});
    DataPaths::setDataDirectory({});
    qunsetenv("VANTREL_SETTINGS_DIR");
}

void WindowTest::prepareData(DataFolders folders) {
    QDir data(dataDir_.path());
    // System is included so that broken symbolic links left by an earlier call are listed and
    // removed too.
    for (const QString& name : data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        QFileInfo entry(data.filePath(name));
        // Links are removed as files and never followed, so the built folders they point to are
        // kept.
        if (entry.isSymLink() || entry.isFile())
            QFile::remove(entry.filePath());
        else
            QDir(entry.filePath()).removeRecursively();
    }
    // Strings and images are linked to the build output, while descriptors are copied, and only
    // the two pairs named, which keeps the catalogue small.
    const QString built = QStringLiteral(VANTREL_OUTPUT_DIR);
    if (folders.strings)
        QFile::link(built + QStringLiteral("/strings"), data.filePath(QStringLiteral("strings")));
    if (folders.images)
        QFile::link(built + QStringLiteral("/images"), data.filePath(QStringLiteral("images")));
    if (folders.descriptors) {
        data.mkdir(QStringLiteral("descriptors"));
        for (const char* name : {"kx110_113.kdd", "kx110_113.kid", "kt220_105.kdd", "kt220_105.kid"})
            QFile::copy(built + QStringLiteral("/descriptors/") + QLatin1String(name),
                        data.filePath(QStringLiteral("descriptors/")) + QLatin1String(name));
    }
    DataPaths::setDataDirectory(dataDir_.path().toStdString());
}

void WindowTest::writeSettingsFile(const QByteArray& content) {
    QFile file(QDir(settingsDir_.path()).filePath(QStringLiteral("default.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void WindowTest::startWindow() {
    window_ = std::make_unique<TFormMain>();
    // No pause after a firmware restart, so tests that restart do not wait.
    window_->FirmwareRestartPauseMs = 0;
    window_->show();
}

void WindowTest::useTcp(const QString& host, int port) {
    ParametersCommunication parameters = GetCommunicationSettings();
    parameters.ConnectionType = 1;
    parameters.TcpProtocol = 0;
    parameters.IpUrl = host.toUtf8();
    parameters.TcpPort = port;
    parameters.TimeoutMs = 500;
    SetCommunicationSettings(parameters);
}

void WindowTest::whenMessagesRun(std::function<void()> action, int delayMs) {
    // The action runs only when an event loop next runs, for example inside a wait of the window;
    // delayMs postpones it further.
    QTimer::singleShot(delayMs, qApp, std::move(action));
}

void WindowTest::deleteLeftPages() {
    // Pages handed to deleteLater are deleted only when deferred-delete events are delivered,
    // which a test without a running event loop must do itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString text(int identifier) {
    return GetText(static_cast<StringsList::String>(identifier));
}

QString windowFixture(const QString& name) {
    return QStringLiteral(VANTREL_FIXTURES_DIR "/app-window/") + name;
}
