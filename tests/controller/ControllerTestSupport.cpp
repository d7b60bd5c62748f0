/*
 * Points the controller's communication settings at a TCP server or a serial port, builds the
 * simulator's arguments from the same fixture, and prepares each test's global state.
 * ControllerTest::SetUp resets settings, register tables and recognition flags, loads the build's
 * language files, captures every log line into log_, and makes the fixture instrument current.
 * Because SetUp replaces the settings, useTcp and useSerial only take effect when called after it.
 * TearDown removes the log sink and message hook, whose lambdas may hold the fixture. logMessages
 * turns the captured lines into comparable messages.
 */
#include "ControllerTestSupport.h"

#include "DeviceReader.h"
#include "Log.h"
#include "Recognition.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "SimulatorProcess.h"
#include "Translation.h"
#include "UiHooks.h"

#include <algorithm>

// The fixtures directory comes from a build macro joined to the literal at compile time.
QString controllerFixture(const QString& name) {
    return QStringLiteral(VANTREL_FIXTURES_DIR "/controller/") + name;
}

// An unreadable fixture is reported as a non-fatal failure and the device is still returned. The
// extension address is set to the same value the simulator receives.
Device controllerDevice() {
    QString failure;
    Device device =
        readDeviceDescription(controllerFixture(QStringLiteral("controller_instrument.kdd")), &failure);
    if (!failure.isEmpty())
        ADD_FAILURE() << "fixture unreadable: " << failure.toStdString();
    device.ExtensionAddress = TestExtensionAddress;
    return device;
}

// Uses the same description file and extension address as controllerDevice, so the simulator and
// the controller agree on the instrument.
QStringList simulatorDescriptionArguments() {
    return {QStringLiteral("--description"),
            controllerFixture(QStringLiteral("controller_instrument.kdd")),
            QStringLiteral("--extension-address"),
            QString::number(TestExtensionAddress),
            QStringLiteral("--values"),
            controllerFixture(QStringLiteral("controller_values.cfg"))};
}

// Starts from default-constructed settings, so anything set earlier, such as the Modbus address,
// is dropped. Type 1 is TCP; a tcpProtocol of 1 selects RTU over TCP in the simulator tests.
void useTcp(const QString& host, int port, int tcpProtocol) {
    ParametersCommunication settings;
    settings.ConnectionType = 1;
    settings.TcpProtocol = tcpProtocol;
    settings.IpUrl = host.toUtf8();
    settings.TcpPort = port;
    settings.TimeoutMs = TestTimeoutMs;
    SetCommunicationSettings(settings);
}

void useSerial(const QString& portName) {
    ParametersCommunication settings;
    settings.ConnectionType = 0;
    const QByteArray name = portName.toLocal8Bit();
    // At most Port.size() - 1 bytes are copied, which always leaves the last element untouched and
    // cuts longer names.
    std::copy_n(name.constData(), std::min<qsizetype>(name.size(), settings.Port.size() - 1),
                settings.Port.begin());
    settings.TimeoutMs = TestTimeoutMs;
    SetCommunicationSettings(settings);
}

// Keeps all other settings and changes only the type.
void useConnectionType(int connectionType) {
    ParametersCommunication settings = GetCommunicationSettings();
    settings.ConnectionType = connectionType;
    SetCommunicationSettings(settings);
}

QString text(int identifier) {
    return GetText(identifier);
}

void ControllerTest::SetUp() {
    ResetSettingsForTesting();
    // Tables are emptied before the description is loaded and again after SetCurrentDevice, so
    // they start empty for that description.
    ResetRegisterValues();
    RecognitionRunning = false;
    DeviceRecognised = false;
    RecognisedDeviceIdentifier = 0;
    LoadLanguages(QStringLiteral(VANTREL_OUTPUT_DIR "/strings"));
    SetLanguage(1);
    // An empty text(92) means the language files are missing, and every expected log line would be
    // wrong without them.
    ASSERT_FALSE(text(92).isEmpty()) << "the language files of the build are missing";
    SetLogSink([this](const QString& line) { log_.append(line); });
    device_ = controllerDevice();
    SetCurrentDevice(device_);
    ResetRegisterValues();
}

void ControllerTest::TearDown() {
    // Clears the sink, whose lambda captures this, and the message hook, so neither outlives the
    // fixture.
    SetLogSink({});
    SetMessageHook({});
    ResetSettingsForTesting();
    ResetRegisterValues();
}

QStringList ControllerTest::logMessages() const {
    QStringList messages;
    for (const QString& line : log_) {
        if (line == LogSeparatorText) {
            messages.append(QStringLiteral("<separator>"));
            continue;
        }
        // Keeps what follows the first " - ", and the chop drops the final line break. For
        // example, "<time> - text\n" becomes "text".
        QString message = line.mid(line.indexOf(QStringLiteral(" - ")) + 3);
        message.chop(1); // the line break
        messages.append(message);
    }
    return messages;
}
