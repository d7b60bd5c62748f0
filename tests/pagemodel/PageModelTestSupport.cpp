/*
 * Fixture support for configuration page tests. Once per suite, it fills a temporary data folder,
 * points DataPaths at it, reloads the catalogue and loads the languages. Before each test it
 * resets settings, register values and the page. It then installs hooks that record messages, log
 * lines, confirmations and page questions in fixture members, answering from other members the
 * test sets. Helpers select a device, run a simulator reached over TCP, find screens and grid
 * rows, and read back simulator writes and logged mnemonics.
 */
#include "PageModelTestSupport.h"

#include "Catalogue.h"
#include "ConfirmationHook.h"
#include "DataPaths.h"
#include "Log.h"
#include "RegisterValues.h"
#include "ScreenDisplay.h"
#include "Settings.h"
#include "Translation.h"
#include "UiHooks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Lives for the whole suite so that the catalogue, the languages and the simulator can all use the
// same folder; TearDownTestSuite releases it.
std::unique_ptr<QTemporaryDir> dataFolder;

// The bundled descriptions the tests use, the test instrument beside them,
// the language files, and extensions.ini with the test instrument's entry.
void layDataFolder(const QString& path) {
    const QString built = QStringLiteral(VANTREL_OUTPUT_DIR);
    QDir data(path);
    data.mkdir(QStringLiteral("descriptors"));
    for (const char* name : {"kx110_113", "kt220_105", "kc340_205", "km800_101"})
        for (const char* extension : {".kdd", ".kid"})
            QFile::copy(built + QStringLiteral("/descriptors/") + QLatin1String(name) +
                            QLatin1String(extension),
                        data.filePath(QStringLiteral("descriptors/")) + QLatin1String(name) +
                            QLatin1String(extension));
    for (const char* name : {"typed_visibility_input.kdd", "typed_visibility_input.kid"})
        QFile::copy(pageFixture(QLatin1String(name)),
                    data.filePath(QStringLiteral("descriptors/")) + QLatin1String(name));
    // The language files are linked rather than copied, so the folder uses the build's strings
    // directory in place.
    QFile::link(built + QStringLiteral("/strings"), data.filePath(QStringLiteral("strings")));

    QFile bundled(built + QStringLiteral("/extensions.ini"));
    QFile extensions(data.filePath(QStringLiteral("extensions.ini")));
    // The extensions file is written only when both files open; the bundled content comes first
    // and the test instrument's entry is appended on a new line.
    if (bundled.open(QIODevice::ReadOnly) && extensions.open(QIODevice::WriteOnly)) {
        extensions.write(bundled.readAll());
        // KV-190: private registers at 512.
        extensions.write("\n190 = 4798\n");
    }
}

} // namespace

QString pageFixture(const QString& name) {
    return QStringLiteral(VANTREL_FIXTURES_DIR "/configuration_page/") + name;
}

QString text(int identifier) {
    return GetText(identifier);
}

void PageModelTest::SetUpTestSuite() {
    // The data directory must be set before loadCatalogue, and the catalogue reset first so that
    // no catalogue from an earlier suite remains.
    dataFolder = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dataFolder->isValid());
    layDataFolder(dataFolder->path());
    DataPaths::setDataDirectory(dataFolder->path().toStdString());
    resetCatalogueForTesting();
    loadCatalogue();
    LoadLanguages(dataFolder->path() + QStringLiteral("/strings"));
}

void PageModelTest::TearDownTestSuite() {
    // Undoes SetUpTestSuite in reverse order, releasing the folder last.
    resetCatalogueForTesting();
    DataPaths::setDataDirectory({});
    dataFolder.reset();
}

void PageModelTest::SetUp() {
    ResetSettingsForTesting();
    SetLanguage(1);
    // Fails early if no translated text is found for this identifier, since later checks compare
    // against translated texts.
    ASSERT_FALSE(text(92).isEmpty()) << "the language files of the build are missing";
    ResetRegisterValues();
    ConfigurationPage::ResetForTesting();
    // Each hook captures this, so TearDown removes them before the fixture goes away.
    SetMessageHook([this](const QString& message) { messages_ << message; });
    SetLogSink([this](const QString& line) { log_ << line; });
    SetConfirmationHook([this](const QString& message) {
        confirmations_ << message;
        return confirmAnswer_;
    });

    ConfigurationPage::PageHooks hooks;
    hooks.AskWritePending = [this] {
        ++writeQuestions_;
        return writeAnswer_;
    };
    hooks.AskSave = [this] {
        ++saveQuestions_;
        return saveAnswer_;
    };
    // Each prompt is counted, even when the queue of answers is empty. Queued answers are handed
    // out in order, and once the queue runs dry the reply is nullopt.
    hooks.AskPassword = [this]() -> std::optional<QString> {
        ++passwordPrompts_;
        if (passwordAnswers_.empty())
            return std::nullopt;
        const std::optional<QString> answer = passwordAnswers_.front();
        passwordAnswers_.pop_front();
        return answer;
    };
    hooks.RefreshPage = [this] { ++pageRefreshes_; };
    hooks.SaveConfiguration = [this](const RegisterIdentificationList& registers) { saves_ << registers; };
    ConfigurationPage::BeginPage(std::move(hooks), this);
}

void PageModelTest::TearDown() {
    // The simulator is stopped before the page is reset.
    simulator_.reset();
    ConfigurationPage::ResetForTesting();
    SetMessageHook({});
    SetLogSink({});
    SetConfirmationHook({});
}

// Selects the first listed device whose identifier matches, then clears register values left from
// the previous device.
void PageModelTest::useDevice(int deviceIdentifier) {
    for (const Device* device : listDevices()) {
        if (device->Identification.DeviceIdentifier == deviceIdentifier) {
            SetCurrentDevice(*device);
            ResetRegisterValues();
            return;
        }
    }
    FAIL() << "no description for model " << deviceIdentifier;
}

void PageModelTest::startSimulator(int deviceIdentifier, const QStringList& extra) {
    useDevice(deviceIdentifier);
    // The simulator is given the same data folder, so it uses the same descriptions and
    // extensions.ini as the tests.
    simulator_ = std::make_unique<SimulatorProcess>(
        QStringList{QStringLiteral("--device-id"), QString::number(deviceIdentifier),
                    QStringLiteral("--data-dir"), dataFolder->path(), QStringLiteral("--tcp"),
                    QStringLiteral("0")} +
        extra);
    // An empty endpoint means the simulator did not come up; the assertion returns from this
    // helper before useTcp, showing the simulator's errors.
    ASSERT_FALSE(simulator_->endpoint().isEmpty()) << simulator_->errors().toStdString();
    useTcp(simulator_->host(), simulator_->port());
}

void PageModelTest::useTcp(const QString& host, int port) {
    ParametersCommunication parameters;
    parameters.ConnectionType = 1;
    parameters.TcpProtocol = 0;
    parameters.IpUrl = host.toUtf8();
    parameters.TcpPort = port;
    parameters.TimeoutMs = 500;
    SetCommunicationSettings(parameters);
}

Ptr<InterfaceScreen> PageModelTest::screen(const QString& uniqueIdentifier) const {
    // Searches the interface description of the current device, category by category, and returns
    // the first screen with the identifier. If none matches, it records a failure and returns
    // nullptr.
    const InterfaceStructure interface = findInterfaceDescription(CurrentDeviceRef().Identification);
    for (const auto& category : interface.Categories)
        for (const auto& candidate : category->Screens)
            if (candidate->ScreenInformation.UniqueIdentifier == uniqueIdentifier)
                return candidate;
    ADD_FAILURE() << "no screen " << uniqueIdentifier.toStdString();
    return nullptr;
}

void PageModelTest::showScreen(const QString& uniqueIdentifier) {
    const Ptr<InterfaceScreen> shown = screen(uniqueIdentifier);
    // The screen is made current before it is shown.
    ConfigurationPage::SetCurrentScreen(shown);
    ConfigurationPage::ShowScreen(shown);
}

int PageModelTest::rowOf(const QString& mnemonic) const {
    const GridRows& rows = ConfigurationPage::GridContent(PageGrid::Screen);
    for (int k = 0; k < rows.size(); ++k)
        if (rows[k].Name == mnemonic)
            return k;
    return -1;
}

const GridRow& PageModelTest::row(const QString& mnemonic) const {
    // The static empty row lets callers keep a reference even after a failed lookup.
    static const GridRow none;
    const int k = rowOf(mnemonic);
    if (k < 0) {
        ADD_FAILURE() << "no row " << mnemonic.toStdString();
        return none;
    }
    return ConfigurationPage::GridContent(PageGrid::Screen)[k];
}

void PageModelTest::edit(const QString& mnemonic, const QString& text) {
    const int k = rowOf(mnemonic);
    // A missing row ends this helper through the assertion, so no value is set.
    ASSERT_GE(k, 0) << "no row " << mnemonic.toStdString();
    ConfigurationPage::SetScreenValue(k, text);
}

QStringList PageModelTest::shownIdentifiers() const {
    return IdentifiersOf(ConfigurationPage::ShownRegisters());
}

QStringList PageModelTest::gridNames(PageGrid grid) const {
    QStringList names;
    for (const GridRow& gridRow : ConfigurationPage::GridContent(grid))
        names << gridRow.Name;
    return names;
}

// Keeps only the simulator's report lines that start with "write "; startSimulator must have run
// first, since simulator_ is used unchecked.
QStringList PageModelTest::writes() {
    QStringList lines;
    for (const QString& line : simulator_->reportLines())
        if (line.startsWith(QLatin1String("write ")))
            lines << line;
    return lines;
}

// For each log line that contains this translated text, takes the trimmed rest of the line after
// it; other lines are skipped.
QStringList PageModelTest::readMnemonics() const {
    const QString reading = text(106);
    QStringList mnemonics;
    for (const QString& line : log_) {
        const qsizetype at = line.indexOf(reading);
        if (at >= 0)
            mnemonics << line.mid(at + reading.size()).trimmed();
    }
    return mnemonics;
}
