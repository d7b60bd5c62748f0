// Ending the session as the system does it: a real Vantrel (offscreen, with
// a settings folder of its own) gets a termination signal and saves its
// settings as closing its window does, then exits normally.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>

namespace {

struct EndingSignal {
    const char* name;
    int number;
};

void PrintTo(const EndingSignal& ending, std::ostream* out) {
    *out << ending.name;
}

// Whether the process has its own handler for the signal (the SigCgt mask of
// /proc/PID/status).
bool catches(qint64 pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

class SessionEndTest : public testing::TestWithParam<EndingSignal> {};

TEST_P(SessionEndTest, SavesTheSettingsAsClosingTheWindowDoes) {
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    const QString file = settings.filePath(QStringLiteral("default.ini"));
    {
        QFile ini(file);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            "[INTERFACE]\nLANGUAGE=0\nAUTOSAVE=0\n[COMMUNICATION]\nPORT=/dev/ttyUSB3\nIPURL=plc.example\n");
    }

    QProcess vantrel;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VANTREL_SETTINGS_DIR"), settings.path());
    vantrel.setProcessEnvironment(environment);
    vantrel.start(QStringLiteral(VANTREL_OUTPUT_DIR "/Vantrel"), {});
    ASSERT_TRUE(vantrel.waitForStarted(30000));

    // The signal is sent once Vantrel handles it; a program that never does
    // gets it after a while all the same, and dies of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!catches(vantrel.processId(), GetParam().number) && std::chrono::steady_clock::now() < deadline &&
           vantrel.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_EQ(::kill(static_cast<pid_t>(vantrel.processId()), GetParam().number), 0);
    ASSERT_TRUE(vantrel.waitForFinished(60000));
    EXPECT_EQ(vantrel.exitStatus(), QProcess::NormalExit) << vantrel.readAllStandardError().toStdString();
    EXPECT_EQ(vantrel.exitCode(), 0);

    // All fourteen keys are written, the values read at start-up kept.
    const QSettings saved(file, QSettings::IniFormat);
    const QStringList keys = {"INTERFACE/AUTOWRITE",
                              "INTERFACE/AUTOSAVE",
                              "INTERFACE/LANGUAGE",
                              "COMMUNICATION/PORT",
                              "COMMUNICATION/BAUDRATE",
                              "COMMUNICATION/DATABITS",
                              "COMMUNICATION/PARITY",
                              "COMMUNICATION/STOPBITS",
                              "COMMUNICATION/TIMEOUT",
                              "COMMUNICATION/ADDRESS",
                              "COMMUNICATION/IPURL",
                              "COMMUNICATION/PORTATCP",
                              "COMMUNICATION/TIPOCOMUNICACAO",
                              "COMMUNICATION/TIPOPROTOCOLOTCP"};
    for (const QString& key : keys)
        EXPECT_TRUE(saved.contains(key)) << key.toStdString();
    EXPECT_EQ(saved.value("INTERFACE/LANGUAGE").toString(), QStringLiteral("0"));
    EXPECT_EQ(saved.value("INTERFACE/AUTOSAVE").toString(), QStringLiteral("0"));
    EXPECT_EQ(saved.value("COMMUNICATION/PORT").toString(), QStringLiteral("/dev/ttyUSB3"));
    EXPECT_EQ(saved.value("COMMUNICATION/IPURL").toString(), QStringLiteral("plc.example"));
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndTest,
                         testing::Values(EndingSignal{"Terminate", SIGTERM},
                                         EndingSignal{"Interrupt", SIGINT}, EndingSignal{"HangUp", SIGHUP}),
                         [](const testing::TestParamInfo<EndingSignal>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
