/*
 * Supplies the helpers and the per-test fixture of the workflow tests. SetUp resets the settings,
 * loads the build's language files in language 1, sends every log line and message box into the
 * fixture's lists, makes the batch instrument current and clears the register values; TearDown
 * stops any simulator and undoes those steps. startSimulator launches the simulator on a loopback
 * TCP port that the system chooses and points the communication settings at it. logMessages turns
 * the captured log lines back into bare messages for comparison.
 */
#include "WorkflowTestSupport.h"

#include "DeviceReader.h"
#include "Log.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "Translation.h"
#include "UiHooks.h"

#include <QDir>
#include <QFile>

QString batchFixture(const QString& name) {
    return QStringLiteral(VANTREL_FIXTURES_DIR "/batch/") + name;
}

Device batchDevice() {
    QString failure;
    // A non-empty failure text fails the test, but the device is still returned, so the test goes
    // on and shows its later failures too.
    Device device = readDeviceDescription(batchFixture(QStringLiteral("batch_instrument.kdd")), &failure);
    if (!failure.isEmpty())
        ADD_FAILURE() << "fixture unreadable: " << failure.toStdString();
    device.ExtensionAddress = BatchExtensionAddress;
    return device;
}

QString text(int identifier) {
    return GetText(identifier);
}

QByteArray fileBytes(const QString& fileName) {
    QFile file(fileName);
    // A file that cannot be opened reads as an empty array, so a comparison with expected bytes
    // fails instead of throwing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString& fileName, const QByteArray& content) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << fileName.toStdString();
    file.write(content);
}

void WorkflowTest::SetUp() {
    ASSERT_TRUE(scratch_.isValid());
    ResetSettingsForTesting();
    LoadLanguages(QStringLiteral(VANTREL_OUTPUT_DIR "/strings"));
    SetLanguage(1);
    // Text 117 serves as a probe: if the language files are absent, every text(n) would be empty
    // and the message comparisons would pass vacuously.
    ASSERT_FALSE(text(117).isEmpty()) << "the language files of the build are missing";
    SetLogSink([this](const QString& line) { log_.append(line); });
    SetMessageHook([this](const QString& message) { messages_.append(message); });
    SetCurrentDevice(batchDevice());
    ResetRegisterValues();
}

void WorkflowTest::TearDown() {
    // The simulator is stopped before the hooks and settings are reset, so nothing it causes
    // reaches a later test.
    simulator_.reset();
    SetLogSink({});
    SetMessageHook({});
    ResetRegisterValues();
    ResetSettingsForTesting();
}

SimulatorProcess& WorkflowTest::startSimulator(const QStringList& extra) {
    simulator_ = std::make_unique<SimulatorProcess>(
        QStringList{QStringLiteral("--description"), batchFixture(QStringLiteral("batch_instrument.kdd")),
                    QStringLiteral("--extension-address"), QString::number(BatchExtensionAddress),
                    QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")} +
        extra);
    EXPECT_FALSE(simulator_->endpoint().isEmpty()) << simulator_->errors().toStdString();
    useSimulator(*simulator_);
    return *simulator_;
}

void WorkflowTest::useSimulator(const SimulatorProcess& simulator) {
    ParametersCommunication settings;
    settings.ConnectionType = 1;
    settings.TcpProtocol = 0;
    settings.IpUrl = simulator.host().toUtf8();
    settings.TcpPort = simulator.port();
    settings.TimeoutMs = 400;
    SetCommunicationSettings(settings);
}

QStringList WorkflowTest::logMessages() const {
    QStringList messages;
    for (const QString& line : log_) {
        if (line == LogSeparatorText) {
            messages.append(QStringLiteral("<separator>"));
            continue;
        }
        // Keeps what follows the first " - ", e.g. "<time> - Saved\n" becomes "Saved" once the
        // trailing newline is chopped.
        QString message = line.mid(line.indexOf(QStringLiteral(" - ")) + 3);
        if (message.endsWith(QLatin1Char('\n')))
            message.chop(1);
        messages.append(message);
    }
    return messages;
}

QString WorkflowTest::scratch(const QString& name) const {
    return QDir(scratch_.path()).filePath(name);
}
