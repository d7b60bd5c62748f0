// The configuration file format through real files: the layout written,
// what a value becomes on its way through the file, sections kept and
// replaced, files that are no configuration at all, and reading a file for
// the current description (texts 117 and 118).
#include "ConfigurationFile.h"
#include "ConfigurationWorkflow.h"
#include "RegisterValues.h"
#include "WorkflowTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

namespace {

// Adds nothing to WorkflowTest, so each test starts with the batch device current, a fresh scratch
// folder and captured messages.
class ConfigurationFileTest : public WorkflowTest {};

// Argument order follows the [DEVICE] keys ID, FIRMWARE, HARDWARE, VERSION; identification(4, 110,
// 100, 2) yields ID=4 through VERSION=2 in the first test.
DeviceIdentification identification(quint16 identifier, quint16 firmware, quint16 hardware, quint16 version) {
    DeviceIdentification result;
    result.DeviceIdentifier = identifier;
    result.FirmwareVersion = firmware;
    result.HardwareVersion = hardware;
    result.Version = version;
    return result;
}

// Values is indexed in parallel with Registers, so the tests compare key order and values
// separately through this list.
QStringList keysOf(const ConfigurationFileContent& content) {
    QStringList keys;
    for (const auto& reg : content.Registers)
        keys.append(reg->UniqueIdentifier);
    return keys;
}

} // namespace

// The writer is driven in the order WriteDevice, BeginRegisters, WriteRegister per key, Commit;
// the expected bytes show bracketed section headers, '\n' line ends, no blank lines and no blanks
// around '='.
TEST_F(ConfigurationFileTest, WritesTheDeviceSectionThenTheRegistersOneKeyPerLine) {
    const QString fileName = scratch(QStringLiteral("example.cfg"));
    ConfigurationFileWriter writer(fileName);
    writer.WriteDevice(identification(4, 110, 100, 2));
    writer.BeginRegisters();
    writer.WriteRegister(QStringLiteral("HR_SPLL"), 250);
    writer.WriteRegister(QStringLiteral("HR_DPPO"), 1);
    writer.Commit();

    EXPECT_EQ(fileBytes(fileName), QByteArray("[DEVICE]\nID=4\nFIRMWARE=110\nHARDWARE=100\nVERSION=2\n"
                                              "[REGISTERS]\nHR_SPLL=250\nHR_DPPO=1\n"));
}

// A 64-bit value keeps only its low 32 bits, read as signed: 2^31 + 5 = 2147483653 has low bits
// 0x80000005, which is 2147483653 - 2^32 = -2147483643, and 2^32 + 7 keeps just 7.
TEST_F(ConfigurationFileTest, ValuesKeepTheirLow32BitsAndComeBackInFileOrder) {
    struct Case {
        const char* key;
        qint64 written;
        qint64 readBack;
    };
    const Case cases[] = {
        {"HR_BIG", (qint64(1) << 31) + 5, -2147483643}, // above 2^31 - 1: negative
        {"HR_WRAP", (qint64(1) << 32) + 7, 7},
        {"HR_UNKNOWN", UnknownValue, -1}, // the low 32 bits of the marker
        {"HR_MINUS", -1, -1},             // an ordinary value
        {"HR_NEGATIVE", -1999, -1999},
        {"HR_ZERO", 0, 0},
    };
    const QString fileName = scratch(QStringLiteral("values.cfg"));
    ConfigurationFileWriter writer(fileName);
    writer.WriteDevice(identification(170, 140, 20, 3));
    writer.BeginRegisters();
    for (const Case& c : cases)
        writer.WriteRegister(QString::fromLatin1(c.key), c.written);
    writer.Commit();

    const ConfigurationFileContent content = ReadConfigurationFile(fileName);
    EXPECT_EQ(content.DeviceIdentifier, 170);
    EXPECT_EQ(content.FirmwareVersion, 140);
    EXPECT_EQ(content.HardwareVersion, 20);
    EXPECT_EQ(content.Version, 3);
    // Asserted, so the loop below cannot index past cases when a key was lost or merged.
    ASSERT_EQ(content.Registers.size(), std::size(cases));
    // Position i of the read content must be the i-th register written; no sorting is allowed.
    for (qsizetype i = 0; i < content.Registers.size(); ++i) {
        EXPECT_EQ(content.Registers[i]->UniqueIdentifier, QString::fromLatin1(cases[i].key));
        EXPECT_EQ(content.Values[i], cases[i].readBack) << cases[i].key;
    }
}

// HR_Mode and HR_MODE collide: the key keeps the first spelling and its place before HR_SETP, but
// takes the later line's value 2.
TEST_F(ConfigurationFileTest, IdentifiersThatDifferOnlyInCaseShareOneKey) {
    const QString fileName = scratch(QStringLiteral("case.cfg"));
    ConfigurationFileWriter writer(fileName);
    writer.WriteDevice(identification(170, 140, 20, 3));
    writer.BeginRegisters();
    writer.WriteRegister(QStringLiteral("HR_Mode"), 1);
    writer.WriteRegister(QStringLiteral("HR_SETP"), 5);
    writer.WriteRegister(QStringLiteral("HR_MODE"), 2);
    writer.Commit();

    const ConfigurationFileContent content = ReadConfigurationFile(fileName);
    EXPECT_EQ(keysOf(content), (QStringList{"HR_Mode", "HR_SETP"}));
    EXPECT_EQ(content.Values, (QList<qint64>{2, 5}));
}

// The seeded file carries a leading comment and a [NOTES] section; after saving, those stay, while
// [DEVICE] and [REGISTERS] hold only what this writer wrote, so HR_GONE and HR_SPAN may not appear
// at all.
TEST_F(ConfigurationFileTest, SavingOverAFileKeepsItsOtherSectionsAndReplacesDeviceAndRegisters) {
    const QString fileName = scratch(QStringLiteral("saved.cfg"));
    writeFile(fileName, fileBytes(batchFixture(QStringLiteral("configuration_kb170.cfg"))));

    ConfigurationFileWriter writer(fileName);
    writer.WriteDevice(identification(170, 141, 20, 4));
    writer.BeginRegisters();
    writer.WriteRegister(QStringLiteral("HR_SETP"), 300);
    writer.WriteRegister(QStringLiteral("HR_TYPE"), 2);
    writer.Commit();

    const QByteArray saved = fileBytes(fileName);
    EXPECT_TRUE(saved.startsWith("; Saved from a KB-170")) << saved.constData();
    EXPECT_TRUE(saved.contains("[NOTES]\nSITE=Line 3\n")) << saved.constData();
    EXPECT_FALSE(saved.contains("HR_GONE="));
    EXPECT_FALSE(saved.contains("HR_SPAN"));
    const ConfigurationFileContent content = ReadConfigurationFile(fileName);
    EXPECT_EQ(content.FirmwareVersion, 141);
    EXPECT_EQ(content.Version, 4);
    EXPECT_EQ(keysOf(content), (QStringList{"HR_SETP", "HR_TYPE"}));
    EXPECT_EQ(content.Values, (QList<qint64>{300, 2}));
}

TEST_F(ConfigurationFileTest, OddKeysAreReadAsWrittenAndOddValuesAsMinusOne) {
    const ConfigurationFileContent content =
        ReadConfigurationFile(batchFixture(QStringLiteral("odd_keys.cfg")));
    EXPECT_EQ(content.DeviceIdentifier, 170);
    // Keys compare without regard to case, so the later HR_SETP line sets the
    // value of the first spelling, hr_setp; blanks around keys and values go.
    EXPECT_EQ(keysOf(content), (QStringList{"hr_setp", "HR SETP", "HR_SPAN", "HR_SETP;x",
                                            QStringLiteral("éHR_"), "HR_MODE", "HR_TYPE", "HR_UNIT"}));
    // HR_MODE and HR_UNIT come back as -1, the reading of a value that is not a number.
    EXPECT_EQ(content.Values, (QList<qint64>{222, 12, 41, 13, 14, -1, 3, -1}));
}

// A file that is not INI, one without sections and one that does not exist read alike: no
// exception, -1 in all four identification fields and no registers.
TEST_F(ConfigurationFileTest, FilesThatAreNoConfigurationReadAsEmpty) {
    for (const char* name : {"not_an_ini_file.cfg", "no_sections.cfg", "missing.cfg"}) {
        SCOPED_TRACE(name);
        const ConfigurationFileContent content =
            ReadConfigurationFile(batchFixture(QString::fromLatin1(name)));
        EXPECT_EQ(content.DeviceIdentifier, -1);
        EXPECT_EQ(content.FirmwareVersion, -1);
        EXPECT_EQ(content.HardwareVersion, -1);
        EXPECT_EQ(content.Version, -1);
        EXPECT_TRUE(content.Registers.isEmpty());
    }
}

// Names run from K100000 down to K1, so any sorting of keys would fail the first and last checks;
// line i carries value i, so Values[12345] must be 12345.
TEST_F(ConfigurationFileTest, AHundredThousandKeysComeBackInOrder) {
    QByteArray content = "[DEVICE]\nID=170\nFIRMWARE=140\nHARDWARE=20\nVERSION=3\n[REGISTERS]\n";
    constexpr int KeyCount = 100000;
    for (int i = 0; i < KeyCount; ++i)
        content += "K" + QByteArray::number(KeyCount - i) + '=' + QByteArray::number(i) + '\n';
    const QString fileName = scratch(QStringLiteral("large.cfg"));
    writeFile(fileName, content);

    const ConfigurationFileContent read = ReadConfigurationFile(fileName);
    ASSERT_EQ(read.Registers.size(), KeyCount);
    EXPECT_EQ(read.Registers.front()->UniqueIdentifier, QStringLiteral("K100000"));
    EXPECT_EQ(read.Registers.back()->UniqueIdentifier, QStringLiteral("K1"));
    EXPECT_EQ(read.Values[12345], 12345);
}

// The two targets fail at different steps: a folder already makes the constructor throw, while a
// missing parent folder lets construction pass and makes Commit throw.
TEST_F(ConfigurationFileTest, AFileThatCannotBeWrittenIsLeftAlone) {
    // The target is a folder, or lies in a folder that does not exist.
    const QString folder = scratch(QStringLiteral("a-folder.cfg"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_THROW(ConfigurationFileWriter{folder}, ConfigurationFileError);
    EXPECT_TRUE(QFileInfo(folder).isDir());

    const QString missing = scratch(QStringLiteral("no-such-folder/x.cfg"));
    ConfigurationFileWriter writer(missing);
    writer.WriteDevice(identification(170, 140, 20, 3));
    EXPECT_THROW(writer.Commit(), ConfigurationFileError);
    EXPECT_FALSE(QFileInfo::exists(missing));
    // No file, hidden ones included, may remain in the scratch folder; the directory a-folder.cfg
    // is not listed under QDir::Files.
    EXPECT_EQ(QDir(scratch(QString())).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// An empty callback is enough for a file of the current description because nothing needs asking;
// the three other files each give exactly message 117 and never reach the question.
TEST_F(ConfigurationFileTest, ReadConfigurationTakesOnlyFilesOfTheCurrentDescription) {
    const std::optional<ConfigurationValues> taken =
        ReadConfiguration(batchFixture(QStringLiteral("without_preparatory.cfg")), {});
    ASSERT_TRUE(taken);
    EXPECT_EQ(IdentifiersOf(taken->Registers), (QStringList{"HR_SETP", "HR_SPAN", "HR_PASS"}));
    EXPECT_EQ(taken->Values, (QList<qint64>{321, 12, 2468}));
    EXPECT_TRUE(messages_.isEmpty());

    for (const char* name : {"other_device.cfg", "not_an_ini_file.cfg", "no_sections.cfg"}) {
        SCOPED_TRACE(name);
        messages_.clear();
        bool asked = false;
        // The callback would accept if called, so a false result here can only be a refusal made
        // without asking.
        EXPECT_FALSE(ReadConfiguration(batchFixture(QString::fromLatin1(name)), [&](const QString&) {
            asked = true;
            return true;
        }));
        EXPECT_EQ(messages_, QStringList{text(117)});
        EXPECT_FALSE(asked);
    }
}

// For a file of another description version, ReadConfiguration asks text 118 through the callback
// and takes the file only on true; only HR_SETP and HR_PASS come from that file.
TEST_F(ConfigurationFileTest, AnotherDescriptionVersionIsTakenOnlyAfterOk) {
    const QString fileName = batchFixture(QStringLiteral("other_version.cfg"));
    QStringList questions;
    // answer(yes) builds a callback that records each question and returns yes; it holds questions
    // by reference, so it must not outlive this test.
    const auto answer = [&](bool yes) {
        return [&questions, yes](const QString& message) {
            questions.append(message);
            return yes;
        };
    };
    const std::optional<ConfigurationValues> taken = ReadConfiguration(fileName, answer(true));
    ASSERT_TRUE(taken);
    EXPECT_EQ(IdentifiersOf(taken->Registers), (QStringList{"HR_SETP", "HR_PASS"}));
    EXPECT_FALSE(ReadConfiguration(fileName, answer(false)));
    // One question per call that had a callback; the call with {} asked nothing and counts as a
    // refusal without any message box.
    EXPECT_EQ(questions, (QStringList{text(118), text(118)}));
    EXPECT_FALSE(ReadConfiguration(fileName, {})) << "nobody to answer: refused";
    EXPECT_TRUE(messages_.isEmpty());
}
