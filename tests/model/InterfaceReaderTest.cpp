/*
 * Checks that readInterfaceDescription turns each fixture .kid file into an InterfaceStructure,
 * and that the folder readers collect such structures. Each test reads a fixture, passes a QString
 * so the reader can report why it failed, and compares fields against values written in the
 * fixture. Any unreadable file must give the default structure that expectDefaultStructure
 * describes, together with a reason naming the offending place. The folder tests point DataPaths,
 * a global setting, at a temporary directory and clear it again before asserting.
 */
#include "InterfaceReader.h"
#include "DataPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// VANTREL_FIXTURES_DIR must expand to a string literal, because it is joined to the next literal
// at compile time.
QString fixture(const QString& name) {
    return QStringLiteral(VANTREL_FIXTURES_DIR "/interfaces/") + name;
}

// Keeps list order and repeats, so comparing the result with a QStringList checks both which
// registers were read and in what order.
QStringList identifiers(const PtrList<RegisterIdentification>& registers) {
    QStringList names;
    for (const auto& reg : registers)
        names.append(reg->UniqueIdentifier);
    return names;
}

// The structure the reader gives when it cannot use a file: zero numbers, the stock font name,
// empty lists and a refresh interval equal to the largest qint32. The folder test also uses it to
// check the slot of a failed file.
void expectDefaultStructure(const InterfaceStructure& structure) {
    EXPECT_EQ(structure.Identification.Version, 0);
    const DeviceIdentification& id = structure.Identification.DeviceIdentification;
    EXPECT_EQ(id.DeviceIdentifier, 0);
    EXPECT_EQ(id.Version, 0);
    EXPECT_EQ(id.HardwareVersion, 0);
    EXPECT_EQ(id.FirmwareVersion, 0);
    EXPECT_EQ(id.SpecialFontName, "LiquidCrystalKelda");
    EXPECT_TRUE(structure.Categories.isEmpty());
    EXPECT_TRUE(structure.Order.isEmpty());
    EXPECT_EQ(structure.Monitoring.RefreshInterval, 2147483647);
    EXPECT_TRUE(structure.Monitoring.Registers.isEmpty());
}

TEST(InterfaceReader, ReadsEveryPartOfAVersion2Description) {
    // Starting with a non-empty text shows that the reader clears the reason on success rather
    // than merely leaving it untouched.
    QString failure = "not cleared";
    const InterfaceStructure structure = readInterfaceDescription(fixture("version2_complete.kid"), &failure);
    EXPECT_EQ(failure, "");

    EXPECT_EQ(structure.Identification.Version, 4);
    const DeviceIdentification& id = structure.Identification.DeviceIdentification;
    EXPECT_EQ(id.DeviceIdentifier, 120);
    EXPECT_EQ(id.Version, 1);
    EXPECT_EQ(id.HardwareVersion, 2);
    EXPECT_EQ(id.FirmwareVersion, 3);
    EXPECT_EQ(id.SpecialFontName, "LiquidCrystalKelda");

    ASSERT_EQ(structure.Categories.size(), 2);
    const Category& input = *structure.Categories[0];
    EXPECT_EQ(input.CategoryInformation.UniqueIdentifier, "CAT_INPUT");
    EXPECT_EQ(input.CategoryInformation.ExpandedName, "Entrada");
    EXPECT_EQ(input.CategoryInformation.Description, "Sensor & filtro");
    ASSERT_EQ(input.Screens.size(), 2);
    EXPECT_EQ(input.Screens[0]->ScreenInformation.UniqueIdentifier, "SCR_SENSOR");
    EXPECT_EQ(input.Screens[0]->ScreenInformation.ExpandedName, "Sensor");
    EXPECT_EQ(input.Screens[0]->ScreenInformation.Description, "Tipo <e> offset");
    EXPECT_EQ(identifiers(input.Screens[0]->Registers), (QStringList{"HR_TYPE", "HR_OFFSET"}));
    // A screen without "Registers" reads as one with an empty list.
    EXPECT_EQ(input.Screens[1]->ScreenInformation.ExpandedName, "");
    EXPECT_TRUE(input.Screens[1]->Registers.isEmpty());

    const Category& alarm = *structure.Categories[1];
    EXPECT_EQ(alarm.CategoryInformation.UniqueIdentifier, "CAT_ALARM");
    EXPECT_EQ(alarm.CategoryInformation.Description, "");
    ASSERT_EQ(alarm.Screens.size(), 1);
    EXPECT_EQ(identifiers(alarm.Screens[0]->Registers), QStringList{"HR_AL1"});

    // Order lists CAT_ALARM first although Categories holds it second, so Order is read from its
    // own list and not derived from the category order.
    ASSERT_EQ(structure.Order.size(), 2);
    EXPECT_EQ(structure.Order[0]->UniqueIdentifier, "CAT_ALARM");
    EXPECT_EQ(structure.Order[1]->UniqueIdentifier, "CAT_INPUT");

    EXPECT_EQ(structure.Monitoring.RefreshInterval, 500);
    EXPECT_EQ(identifiers(structure.Monitoring.Registers), (QStringList{"IR_PV", "IR_SP"}));
}

// The version 1 fixture does contain monitoring, yet its interval stays at the default largest
// qint32 and its register list stays empty. A version 3 file is read with the version 2 rules.
TEST(InterfaceReader, MonitoringBelongsToVersion2AndLater) {
    QString failure;
    const InterfaceStructure version1 =
        readInterfaceDescription(fixture("version1_monitoring_ignored.kid"), &failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(version1.Identification.DeviceIdentification.DeviceIdentifier, 7);
    ASSERT_EQ(version1.Categories.size(), 1);
    EXPECT_EQ(identifiers(version1.Categories[0]->Screens[0]->Registers), QStringList{"HR_A"});
    EXPECT_EQ(version1.Monitoring.RefreshInterval, 2147483647);
    EXPECT_TRUE(version1.Monitoring.Registers.isEmpty());

    const InterfaceStructure version3 =
        readInterfaceDescription(fixture("version3_read_as_version2.kid"), &failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(version3.Identification.Version, 3);
    EXPECT_EQ(version3.Monitoring.RefreshInterval, 1000);
    EXPECT_EQ(identifiers(version3.Monitoring.Registers), QStringList{"IR_PV"});
}

// The interface version is still read from the file (2) even though the four device numbers are
// all zeroed.
TEST(InterfaceReader, IdentificationNumbersCountOnlyTogether) {
    struct Case {
        const char* file;
        qint32 interfaceVersion;
    };
    // One number that is missing or not an integer zeroes all four, and the
    // description is still read.
    for (const Case& c :
         {Case{"firmware_version_not_integer.kid", 2}, Case{"hardware_version_missing.kid", 2}}) {
        SCOPED_TRACE(c.file);
        QString failure;
        const InterfaceStructure structure = readInterfaceDescription(fixture(c.file), &failure);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(structure.Identification.Version, c.interfaceVersion);
        const DeviceIdentification& id = structure.Identification.DeviceIdentification;
        EXPECT_EQ(id.DeviceIdentifier, 0);
        EXPECT_EQ(id.Version, 0);
        EXPECT_EQ(id.HardwareVersion, 0);
        EXPECT_EQ(id.FirmwareVersion, 0);
    }
}

// Texts and numbers that cannot be used become empty or zero instead of making the read fail. Here
// the device identifier is read as 65535 despite the white space around it.
TEST(InterfaceReader, SafeTextsAndNumbersFallBackInsteadOfFailing) {
    QString failure;
    const InterfaceStructure structure =
        readInterfaceDescription(fixture("texts_that_are_not_plain.kid"), &failure);
    EXPECT_EQ(failure, "");
    // "seven" is no interface version: 0.
    EXPECT_EQ(structure.Identification.Version, 0);
    // White space around a number does not spoil it.
    EXPECT_EQ(structure.Identification.DeviceIdentification.DeviceIdentifier, 65535);
    EXPECT_EQ(structure.Identification.DeviceIdentification.FirmwareVersion, 3);
    ASSERT_EQ(structure.Categories.size(), 1);
    const CategoryInformation& information = structure.Categories[0]->CategoryInformation;
    EXPECT_EQ(information.UniqueIdentifier, "CAT_MIXED");
    EXPECT_EQ(information.ExpandedName, ""); // holds an element: not plain text
    EXPECT_EQ(information.Description, "Leitura");
    EXPECT_TRUE(structure.Categories[0]->Screens.isEmpty());
    EXPECT_EQ(structure.Monitoring.RefreshInterval, 2147483647);
}

// Only the two real register entries remain, in file order; the comment that lies between them
// adds no entry.
TEST(InterfaceReader, CommentsAreNoEntriesAndTheDocumentTypeIsAccepted) {
    QString failure;
    const InterfaceStructure structure =
        readInterfaceDescription(fixture("comment_in_register_list.kid"), &failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(structure.Identification.DeviceIdentification.DeviceIdentifier, 120);
    ASSERT_EQ(structure.Categories.size(), 1);
    // An entity the document declares itself is expanded.
    EXPECT_EQ(structure.Categories[0]->CategoryInformation.ExpandedName, "Kelda");
    ASSERT_EQ(structure.Categories[0]->Screens.size(), 1);
    EXPECT_EQ(identifiers(structure.Categories[0]->Screens[0]->Registers), (QStringList{"HR_A", "HR_C"}));
    EXPECT_TRUE(structure.Monitoring.Registers.isEmpty());
    EXPECT_EQ(structure.Monitoring.RefreshInterval, 2147483647);
}

// Each case must give the default structure, with a reason that contains the given text. For an
// empty entry, that text is the element path with a 1-based position, so Register[2] is the second
// Register. For a missing file, it is the file's name followed by the message.
TEST(InterfaceReader, AnUnreadableFileGivesTheDefaultStructureAndWhy) {
    struct Case {
        const char* file;
        const char* reasonMentions;
    };
    const Case cases[] = {
        {"empty_register_entry.kid", "Interface/Categories/Category/Screens/Screen/Registers/Register[2]"},
        {"empty_order_entry.kid", "Interface/Order/Category[2]"},
        {"version_attribute_missing.kid", "version"},
        {"version_attribute_not_integer.kid", "version"},
        {"no_such_file.kid", "no_such_file.kid: not a readable file"},
        {"folder/d_not_xml.kid", "XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QString failure;
        const InterfaceStructure structure = readInterfaceDescription(fixture(c.file), &failure);
        expectDefaultStructure(structure);
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.reasonMentions))) << failure.toStdString();
    }
    // The reason is optional for callers.
    expectDefaultStructure(readInterfaceDescription(fixture("empty_register_entry.kid")));
}

// Reads a copied folder. Names are sorted without regard to case, so F_upper_extension.KID falls
// between e_ and z_, and the upper-case extension still counts. Files that are skipped produce no
// structure. A read that fails keeps a default structure in its slot, so structures line up one to
// one with report.filesRead. The directory named m_directory.kid appears in no list.
TEST(InterfaceReader, FolderKeepsInterfaceRootsInNameOrderWithDefaultsInPlace) {
    // Copy the folder so that a directory named like a description can join it.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir source(fixture("folder"));
    for (const QString& name : source.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(source.filePath(name), scratch.filePath(name)));
    ASSERT_TRUE(QDir(scratch.path()).mkdir("m_directory.kid"));

    DescriptionFolderReport report;
    const QList<InterfaceStructure> structures = readAllInterfaceDescriptionsIn(scratch.path(), &report);

    // Names in order without regard to letter case; the extension in any case.
    ASSERT_EQ(structures.size(), 4);
    EXPECT_EQ(structures[0].Identification.DeviceIdentification.DeviceIdentifier, 1);
    expectDefaultStructure(structures[1]); // e_unreadable.kid, in its place
    EXPECT_EQ(structures[2].Identification.DeviceIdentification.DeviceIdentifier, 2);
    EXPECT_EQ(structures[3].Identification.DeviceIdentification.DeviceIdentifier, 3);

    // Strips the temporary directory from each path so the lists can be compared by file name
    // alone.
    const auto names = [](const QStringList& paths) {
        QStringList result;
        for (const QString& path : paths)
            result.append(QFileInfo(path).fileName());
        return result;
    };
    EXPECT_EQ(names(report.filesRead),
              (QStringList{"a_first.kid", "e_unreadable.kid", "F_upper_extension.KID", "z_last.kid"}));
    EXPECT_EQ(names(report.filesSkipped),
              (QStringList{"b_device_root.kid", "c_lowercase_root.kid", "d_not_xml.kid"}));
    // e_unreadable.kid is in both filesRead and filesFailed; failures holds one reason for each
    // failed file.
    EXPECT_EQ(names(report.filesFailed), QStringList{"e_unreadable.kid"});
    ASSERT_EQ(report.failures.size(), 1);
    EXPECT_TRUE(report.failures[0].contains("version"));
}

TEST(InterfaceReader, ReadsTheDescriptorsFolderOfTheDataFolder) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    ASSERT_TRUE(QDir(data.path()).mkdir("descriptors"));
    ASSERT_TRUE(QFile::copy(fixture("version2_complete.kid"), data.filePath("descriptors/one.kid")));
    // The data directory is cleared right after the read and before any assertion, so a failing
    // ASSERT cannot leave the global pointing at the deleted temporary folder.
    DataPaths::setDataDirectory(data.path().toStdString());
    const QList<InterfaceStructure> structures = readAllInterfaceDescriptions();
    DataPaths::setDataDirectory({});
    ASSERT_EQ(structures.size(), 1);
    EXPECT_EQ(structures[0].Identification.DeviceIdentification.DeviceIdentifier, 120);
}

TEST(InterfaceReader, AMissingFolderHasNoDescriptions) {
    DescriptionFolderReport report;
    // A folder that does not exist gives no structures and empty read and skipped lists, without
    // any error.
    EXPECT_TRUE(readAllInterfaceDescriptionsIn(fixture("no_such_folder"), &report).isEmpty());
    EXPECT_TRUE(report.filesRead.isEmpty());
    EXPECT_TRUE(report.filesSkipped.isEmpty());
}

} // namespace
