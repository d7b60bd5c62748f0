// Reading and writing default.ini: defaults, tolerant reading, the port-name
// field, and a save that writes every key and keeps the rest of the file.
#include "SettingsFile.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixture files come from the source tree through the build-defined VANTREL_FIXTURES_DIR, and the
// trailing slash lets a file name be appended directly.
const QString FixturesDir = QStringLiteral(VANTREL_FIXTURES_DIR "/settings/");

// Port is a fixed char array read up to its first NUL. fromLatin1 maps each byte to one character,
// so a stored byte such as 0xE9 comes back as U+00E9.
QString portName(const ParametersCommunication& communication) {
    return QString::fromLatin1(communication.Port.data());
}

// A file that cannot be opened yields empty bytes, so a missing fixture shows up as an empty
// settings file rather than as an error here.
QByteArray readAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& fileName, const QByteArray& content) {
    QFile file(fileName);
    // An ASSERT in a void helper only returns from the helper; the test that called it goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The key lines of an INI text, "SECTION/KEY=value", in file order.
QStringList keyLines(const QByteArray& content) {
    QStringList lines;
    QString section;
    for (const QByteArray& raw : content.split('\n')) {
        // Trimming removes the \r of CRLF files and any surrounding spaces. A comment line
        // starting with ';' has no '=' and is skipped.
        const QString line = QString::fromUtf8(raw).trimmed();
        // The section is the header without its first and last characters, so "[INTERFACE]" gives
        // INTERFACE. Key lines before any header get an empty section, as in "/KEY=value".
        if (line.startsWith('['))
            section = line.mid(1, line.size() - 2);
        else if (line.contains('='))
            lines << section + '/' + line;
    }
    return lines;
}

// Every test works on default.ini in a folder of its own, named by the
// variable that replaces the per-user folder.
class SettingsFile : public ::testing::Test {
protected:
    // Each test gets its own QTemporaryDir. The Vantrel folder inside it is only named, not
    // created, so a test can check that reading leaves nothing behind.
    void SetUp() override {
        ASSERT_TRUE(temporary.isValid());
        folder = temporary.filePath("Vantrel");
        // The variable is set before the reset, so nothing the settings module does afterwards can
        // resolve the per-user folder instead.
        qputenv(SettingsFolderVariable, folder.toUtf8());
        fileName = folder + "/default.ini";
        ResetSettingsForTesting();
    }
    // The variable goes first and the settings are reset, so no later test sees this folder or the
    // values loaded here.
    void TearDown() override {
        qunsetenv(SettingsFolderVariable);
        ResetSettingsForTesting();
    }

    void placeFile(const QByteArray& content) {
        // mkpath is needed because SetUp leaves the folder absent.
        ASSERT_TRUE(QDir().mkpath(folder));
        writeAll(fileName, content);
    }
    void placeFixture(const QString& name) { placeFile(readAll(FixturesDir + name)); }

    QTemporaryDir temporary;
    QString folder;
    QString fileName;
};

TEST_F(SettingsFile, PathFollowsTheOverrideElseThePerUserDataFolder) {
    EXPECT_EQ(SettingsFolderPath(), QDir::cleanPath(folder));
    EXPECT_EQ(SettingsFilePath(), QDir::cleanPath(folder) + "/default.ini");

    // Without the variable, the path is rebuilt on the next call, so the override is read on each
    // call, not cached.
    qunsetenv(SettingsFolderVariable);
    const QString perUser = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(SettingsFilePath(), QDir::cleanPath(perUser + "/Vantrel/default.ini"));
}

TEST_F(SettingsFile, FirstRunWithoutFileGivesTheReadDefaults) {
    // Before the load the pending-writes policy is "ask".
    EXPECT_EQ(GetAutoWrite(), 2);

    LoadSettings();

    EXPECT_EQ(GetAutoWrite(), 1);
    EXPECT_EQ(GetAutoSave(), 1);
    EXPECT_EQ(GetLanguage(), 1);
    const ParametersCommunication communication = GetCommunicationSettings();
    EXPECT_EQ(communication.ConnectionType, 0);
    EXPECT_EQ(portName(communication), "");
    // BaudRates is indexed by the stored value, and the default index, 7, selects 115200. The
    // data-bits code is offset by five, so code 3 means 8 bits.
    EXPECT_EQ(BaudRates[communication.BaudRateIndex], 115200);
    EXPECT_EQ(communication.DataBitsCode + 5, 8);
    EXPECT_EQ(communication.ParitySetting, 2);
    EXPECT_EQ(communication.StopBitsCode, 1);
    EXPECT_EQ(communication.TimeoutMs, 3000);
    EXPECT_EQ(communication.ModbusAddress, 1);
    EXPECT_EQ(communication.TcpProtocol, 0);
    EXPECT_EQ(communication.TcpPort, 502);
    EXPECT_TRUE(communication.IpUrl.isEmpty());
    EXPECT_TRUE(SettingsWarnings().isEmpty());
    // Reading never creates anything.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(SettingsFile, ReadsEveryKeyOfAFile) {
    placeFixture("all_keys.ini");
    LoadSettings();

    EXPECT_EQ(GetAutoWrite(), 0);
    EXPECT_EQ(GetAutoSave(), 2);
    EXPECT_EQ(GetLanguage(), 0);
    const ParametersCommunication communication = GetCommunicationSettings();
    EXPECT_EQ(portName(communication), "COM12");
    EXPECT_EQ(communication.BaudRateIndex, 3);
    EXPECT_EQ(communication.DataBitsCode, 2);
    EXPECT_EQ(communication.ParitySetting, 1);
    EXPECT_EQ(communication.StopBitsCode, 0);
    EXPECT_EQ(communication.TimeoutMs, 750);
    EXPECT_EQ(communication.ModbusAddress, 247);
    EXPECT_EQ(communication.IpUrl, "plant-7.example.net");
    EXPECT_EQ(communication.TcpPort, 1502);
    EXPECT_EQ(communication.ConnectionType, 1);
    EXPECT_EQ(communication.TcpProtocol, 1);
}

// The expectations show that section and key names are matched without regard to case and that
// values are trimmed. The unclosed header and the bare "=7" change nothing, since 7 is already the
// default baud-rate index. AutoSave keeps its default of 1.
TEST_F(SettingsFile, ReadsToleratesBomCrLfGarbageAndOddCase) {
    // Built here rather than as a fixture so that the line ends and the byte
    // order mark cannot be changed by a checkout.
    placeFile("\xEF\xBB\xBF"
              "this line means nothing\r\n"
              "[INTERFACE\r\n"
              "=7\r\n"
              "[interface]\r\n"
              "  autowrite =  0  \r\n"
              "\r\n"
              "[COMMUNICATION]\r\n"
              "PORT=COM3\r\n"
              "garbage without equals\r\n"
              "TIMEOUT=1200\r\n");
    LoadSettings();

    EXPECT_EQ(GetAutoWrite(), 0);
    EXPECT_EQ(GetAutoSave(), 1);
    EXPECT_EQ(portName(GetCommunicationSettings()), "COM3");
    EXPECT_EQ(GetCommunicationSettings().TimeoutMs, 1200);
    EXPECT_EQ(GetCommunicationSettings().BaudRateIndex, 7);
}

// Only whole decimal numbers with an optional sign parse. A value that overflows int, hex, a
// fraction, a space after the sign or trailing letters falls back to 502.
TEST_F(SettingsFile, ValuesThatAreNotWholeNumbersGiveTheDefault) {
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"250", 250}, {"-4", -4},   {"+9", 9},     {"abc", 502},         {"12abc", 502},
        {"", 502},    {"1.5", 502}, {"0x10", 502}, {"99999999999", 502}, {"- 4", 502},
    };
    for (const auto& item : cases) {
        // Each case rewrites the file and reloads. The expected 502 after the "250" case shows a
        // bad value gives the default, not the value from the previous load.
        placeFile(QByteArray("[COMMUNICATION]\nPORTATCP=") + item.value + "\n");
        LoadSettings();
        EXPECT_EQ(GetCommunicationSettings().TcpPort, item.expected) << "PORTATCP=" << item.value;
    }
}

TEST_F(SettingsFile, MissingSectionGivesItsDefaultsAndLeavesTheOtherAlone) {
    placeFile("[COMMUNICATION]\nADDRESS=17\n");
    LoadSettings();
    EXPECT_EQ(GetAutoWrite(), 1);
    EXPECT_EQ(GetLanguage(), 1);
    EXPECT_EQ(GetCommunicationSettings().ModbusAddress, 17);
}

// An address outside 1 to 247 used to be cut to its byte (257 talked to
// unit 1); a negative time-out meant no wait at all. Both are reported and
// replaced by their defaults.
TEST_F(SettingsFile, SettingsThatCannotBeRightAreReportedAndNotUsed) {
    const struct {
        const char* lines;
        int address;
        int timeout;
        const char* warning; // empty: none
    } cases[] = {
        {"ADDRESS=1\nTIMEOUT=0", 1, 0, ""},
        {"ADDRESS=247\nTIMEOUT=600000", 247, 600000, ""},
        {"ADDRESS=248", 1, 3000, "The Modbus address 248 in "},
        {"ADDRESS=257", 1, 3000, "The Modbus address 257 in "},
        {"ADDRESS=0", 1, 3000, "The Modbus address 0 in "},
        {"ADDRESS=-3", 1, 3000, "The Modbus address -3 in "},
        {"TIMEOUT=-1", 1, 3000, "The time-out -1 ms in "},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.lines);
        // A valid PORT line follows the bad key, so each case also proves that one rejected value
        // does not stop the rest of the file from being read.
        placeFile(QByteArray("[COMMUNICATION]\n") + item.lines + "\nPORT=COM4\n");
        LoadSettings();
        const ParametersCommunication communication = GetCommunicationSettings();
        EXPECT_EQ(communication.ModbusAddress, item.address);
        EXPECT_EQ(communication.TimeoutMs, item.timeout);
        EXPECT_EQ(portName(communication), "COM4"); // the rest of the file is used
        if (*item.warning == '\0') {
            EXPECT_TRUE(SettingsWarnings().isEmpty()) << SettingsWarnings().join('\n').toStdString();
        } else {
            ASSERT_EQ(SettingsWarnings().size(), 1);
            EXPECT_TRUE(SettingsWarnings()[0].startsWith(item.warning))
                << SettingsWarnings()[0].toStdString();
            // The warning names the settings file's full path, so the user can find the line.
            EXPECT_TRUE(SettingsWarnings()[0].contains(fileName)) << SettingsWarnings()[0].toStdString();
        }
    }
}

// A FIFO in place of default.ini used to hold every program that loads the
// settings: opening it waits for a writer. It is neither opened nor replaced.
TEST_F(SettingsFile, ADefaultIniThatIsNotARegularFileIsNeitherOpenedNorReplaced) {
    ASSERT_TRUE(QDir().mkpath(folder));
    // mkfifo puts a named pipe at the path of default.ini; an open for reading on it would wait
    // for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fileName).constData(), 0600), 0);
    // Runs an operation that must not open the FIFO; should it block there,
    // a writer is connected so that the test fails instead of hanging.
    const auto withoutOpeningTheFifo = [this](const std::function<void()>& operation) {
        // std::launch::async runs the operation on its own thread, so the test thread can stop
        // waiting after ten seconds.
        auto running = std::async(std::launch::async, operation);
        if (running.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            return running.get();
        // Opening the FIFO for writing completes the blocked open on the other thread, which then
        // runs to its end. That lets wait return, and the failure is then recorded.
        const int writer = ::open(QFile::encodeName(fileName).constData(), O_WRONLY);
        ::close(writer);
        running.wait();
        ADD_FAILURE() << "the FIFO was opened";
    };

    withoutOpeningTheFifo([] { LoadSettings(); });
    // Nothing was read, so the time-out keeps its default of 3000, and exactly one warning
    // explains why.
    EXPECT_EQ(GetCommunicationSettings().TimeoutMs, 3000);
    ASSERT_EQ(SettingsWarnings().size(), 1);
    EXPECT_TRUE(SettingsWarnings()[0].contains("is not a regular file"))
        << SettingsWarnings()[0].toStdString();

    withoutOpeningTheFifo([] { EXPECT_THROW(SaveSettings(), SettingsFileError); });
    // stat on the path still reports a FIFO, so the failed save did not put a regular file in its
    // place.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(fileName).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(SettingsFile, BaudRateIndexEightSelects256000) {
    placeFile("[COMMUNICATION]\nBAUDRATE=8\n");
    LoadSettings();
    EXPECT_EQ(GetCommunicationSettings().BaudRateIndex, 8);
    // Index 8 of BaudRates is 256000.
    EXPECT_EQ(BaudRates[GetCommunicationSettings().BaudRateIndex], 256000);
}

TEST_F(SettingsFile, PortNameKeepsTheLowByteOfEachCharacter) {
    // U+0133 keeps 0x33 ('3'); U+00E9 keeps 0xE9.
    placeFile(QString("[COMMUNICATION]\nPORT=COM\u0133-\u00e9\n").toUtf8());
    LoadSettings();
    const ParametersCommunication communication = GetCommunicationSettings();
    EXPECT_EQ(QByteArray(communication.Port.data()), QByteArray("COM3-\xE9"));
    EXPECT_TRUE(SettingsWarnings().isEmpty());
}

TEST_F(SettingsFile, AStableDevicePathIsKeptWhole) {
    const QByteArray byId = "/dev/serial/by-id/usb-FTDI_USB-RS485_Cable_FT5XK2QB-if00-port0";
    placeFile("[COMMUNICATION]\nPORT=" + byId + "\n");
    LoadSettings();
    EXPECT_EQ(QByteArray(GetCommunicationSettings().Port.data()), byId);
    EXPECT_TRUE(SettingsWarnings().isEmpty());
}

TEST_F(SettingsFile, PortNameLongerThanItsFieldIsCutWithAWarning) {
    // The field keeps one byte for the terminating NUL, so capacity is its size minus one.
    const qsizetype capacity = static_cast<qsizetype>(sizeof(ParametersCommunication::Port)) - 1;
    // The prefix is 18 characters long, so adding capacity - 18 letters makes a name exactly as
    // long as the field can hold.
    const QByteArray full = "/dev/serial/by-id/" + QByteArray(capacity - 18, 'u'); // exactly fills the field
    ASSERT_EQ(full.size(), capacity);

    placeFile("[COMMUNICATION]\nPORT=" + full + "\n");
    LoadSettings();
    EXPECT_EQ(QByteArray(GetCommunicationSettings().Port.data()), full);
    EXPECT_TRUE(SettingsWarnings().isEmpty());

    // Twelve more characters make the name too long. BAUDRATE comes after PORT, so it shows
    // whether reading carries on past the cut.
    placeFile("[COMMUNICATION]\nPORT=" + full + "sb-FTDI_1234\nBAUDRATE=4\n");
    LoadSettings();
    const ParametersCommunication communication = GetCommunicationSettings();
    // The cut keeps the first capacity bytes, and the NUL sits at index capacity.
    EXPECT_EQ(communication.Port[static_cast<std::size_t>(capacity)], '\0');
    EXPECT_EQ(QByteArray(communication.Port.data()), full);
    EXPECT_EQ(communication.BaudRateIndex, 4); // the fields after the name are intact
    ASSERT_EQ(SettingsWarnings().size(), 1);
    // The warning quotes the whole name as written in the file, together with the number of
    // characters the field holds.
    EXPECT_TRUE(SettingsWarnings()[0].contains(full + "sb-FTDI_1234"));
    EXPECT_TRUE(SettingsWarnings()[0].contains(QString::number(capacity)));

    // The next load starts without the old warning.
    placeFile("[COMMUNICATION]\nPORT=COM1\n");
    LoadSettings();
    EXPECT_TRUE(SettingsWarnings().isEmpty());
}

TEST_F(SettingsFile, SaveWritesAllFourteenKeysInOrderEvenWhenNothingChanged) {
    // With no file, LoadSettings gives the defaults, and SaveSettings still writes three INTERFACE
    // keys and eleven COMMUNICATION keys in this fixed order. An empty port is written as "PORT=".
    LoadSettings();
    SaveSettings();

    EXPECT_EQ(keyLines(readAll(fileName)),
              QStringList({"INTERFACE/AUTOWRITE=1", "INTERFACE/AUTOSAVE=1", "INTERFACE/LANGUAGE=1",
                           "COMMUNICATION/PORT=", "COMMUNICATION/BAUDRATE=7", "COMMUNICATION/DATABITS=3",
                           "COMMUNICATION/PARITY=2", "COMMUNICATION/STOPBITS=1", "COMMUNICATION/TIMEOUT=3000",
                           "COMMUNICATION/ADDRESS=1", "COMMUNICATION/IPURL=", "COMMUNICATION/PORTATCP=502",
                           "COMMUNICATION/TIPOCOMUNICACAO=0", "COMMUNICATION/TIPOPROTOCOLOTCP=0"}));
}

TEST_F(SettingsFile, SavedValuesReadBackTheSame) {
    ParametersCommunication communication;
    // The port holds a byte above 0x7F, and the other fields sit at edges: time-out 0, address
    // 247, TCP port 65535. AutoSave 7 and language 4 lie outside the values seen elsewhere, and
    // each must come back unchanged.
    std::strcpy(communication.Port.data(), "COM\xE9");
    communication.BaudRateIndex = 8;
    communication.DataBitsCode = 2;
    communication.ParitySetting = 4;
    communication.StopBitsCode = 0;
    communication.TimeoutMs = 0;
    communication.ModbusAddress = 247;
    communication.ConnectionType = 1;
    communication.TcpProtocol = 1;
    communication.TcpPort = 65535;
    communication.IpUrl = "10.0.0.7";
    SetCommunicationSettings(communication);
    SetAutoWrite(0);
    SetAutoSave(7);
    SetLanguage(4);
    SaveSettings();

    // The reset clears the values held in memory, so the expectations below can only be met from
    // the file.
    ResetSettingsForTesting();
    LoadSettings();
    const ParametersCommunication read = GetCommunicationSettings();
    EXPECT_EQ(read.Port, communication.Port);
    EXPECT_EQ(read.BaudRateIndex, 8);
    EXPECT_EQ(read.DataBitsCode, 2);
    EXPECT_EQ(read.ParitySetting, 4);
    EXPECT_EQ(read.StopBitsCode, 0);
    EXPECT_EQ(read.TimeoutMs, 0);
    EXPECT_EQ(read.ModbusAddress, 247);
    EXPECT_EQ(read.ConnectionType, 1);
    EXPECT_EQ(read.TcpProtocol, 1);
    EXPECT_EQ(read.TcpPort, 65535);
    EXPECT_EQ(read.IpUrl, "10.0.0.7");
    EXPECT_EQ(GetAutoWrite(), 0);
    EXPECT_EQ(GetAutoSave(), 7);
    EXPECT_EQ(GetLanguage(), 4);
}

TEST_F(SettingsFile, SaveKeepsWhatElseTheFileHoldsAndUpdatesKeysInPlace) {
    placeFixture("foreign_sections.ini");
    LoadSettings();
    SetLanguage(1);
    SaveSettings();

    const QByteArray saved = readAll(fileName);
    EXPECT_TRUE(saved.contains("; written by hand, kept by the program"));
    const QStringList lines = keyLines(saved);
    EXPECT_TRUE(lines.contains("UPDATER/LASTCHECK=2024-05-01"));
    EXPECT_TRUE(lines.contains("INTERFACE/THEME=dark"));
    EXPECT_TRUE(lines.contains("COMMUNICATION/FAVOURITE=COM4"));
    // The 17 key lines are the program's fourteen keys plus the fixture's three foreign ones; none
    // is duplicated.
    EXPECT_EQ(lines.count(), 14 + 3);
    // An existing key keeps its place; the missing ones follow in order.
    EXPECT_LT(lines.indexOf("INTERFACE/LANGUAGE=1"), lines.indexOf("INTERFACE/AUTOWRITE=1"));
    EXPECT_LT(lines.indexOf("COMMUNICATION/TIMEOUT=500"), lines.indexOf("COMMUNICATION/FAVOURITE=COM4"));
    EXPECT_LT(lines.indexOf("COMMUNICATION/FAVOURITE=COM4"), lines.indexOf("COMMUNICATION/PORT="));

    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"default.ini"}));
}

TEST_F(SettingsFile, SaveCreatesTheSettingsFolderOneLevelDeep) {
    ASSERT_FALSE(QFileInfo::exists(folder));
    // Only the last folder level is missing here, and the save creates it.
    SaveSettings();
    EXPECT_TRUE(QFileInfo(fileName).isFile());

    // A folder whose parent is missing is not created: the save raises and
    // writes nothing.
    const QString deep = temporary.filePath("missing/Vantrel");
    // The settings folder is taken from the variable on each call, so the save below aims at the
    // new location.
    qputenv(SettingsFolderVariable, deep.toUtf8());
    try {
        SaveSettings();
        FAIL() << "the save did not raise";
    } catch (const SettingsFileError& error) {
        // The error message names the folder that could not be used.
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf(deep), -1) << error.what();
    }
    EXPECT_FALSE(QFileInfo::exists(temporary.filePath("missing")));
}

TEST_F(SettingsFile, SaveThatCannotWriteRaisesAndLeavesTheFolderAsItWas) {
    // default.ini is a folder here, so neither reading nor replacing it works.
    ASSERT_TRUE(QDir().mkpath(fileName));
    EXPECT_THROW(SaveSettings(), SettingsFileError);
    EXPECT_TRUE(QFileInfo(fileName).isDir());
    // The listing covers files, folders and hidden entries, so any leftover from the failed save
    // would show beside default.ini.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"default.ini"}));
}

TEST_F(SettingsFile, PasswordAndCurrentDeviceAreNeverWritten) {
    Device device;
    // The values are distinctive strings, so a plain substring search finds them anywhere in the
    // saved file, under any key.
    device.DefaultPassword = "9731";
    device.About.ProductName = "Unmistakable-Product";
    SetCurrentDevice(device);
    SetDevicePassword("4826");
    SaveSettings();

    const QByteArray saved = readAll(fileName);
    EXPECT_FALSE(saved.contains("4826"));
    EXPECT_FALSE(saved.contains("9731"));
    EXPECT_FALSE(saved.contains("Unmistakable-Product"));
    // Only the fourteen settings keys are written; neither the device nor the password adds a key.
    EXPECT_EQ(keyLines(saved).size(), 14);
}

} // namespace
