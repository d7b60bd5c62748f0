// Reading a whole descriptors folder: which files are taken and in which
// order, failure containment per file, the report, and extensions.ini.
#include "DescriptionTestSupport.h"

#include <QDir>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

namespace {

// Well-formed with a Device root of version 6, so it is read rather than skipped, but it has no
// FirmwareVersion and therefore fails.
const QByteArray brokenDescription = R"(<Device version="6"><Identification/></Device>)";

class DescriptionFolder : public DataFolderTest {
protected:
    // Every test writes into descriptors, so the folder is made only after the base class has
    // pointed the data folder at the fresh temporary one.
    void SetUp() override {
        DataFolderTest::SetUp();
        ASSERT_TRUE(QDir(dataFolder.path()).mkdir("descriptors"));
    }
    void writeDescription(const QString& name, const QByteArray& contents) {
        writeDataFile(QStringLiteral("descriptors/") + name, contents);
    }
};

TEST_F(DescriptionFolder, KeepsDeviceRootsInNameOrderAndContainsFailures) {
    writeDescription("a_complete.kdd", descriptionFixture("current_format_complete.kdd"));
    writeDescription("B_version5.KDD", descriptionFixture("version5_differences.kdd"));
    writeDescription("c_lower_case_root.kdd", R"(<device version="6"/>)");
    writeDescription("d_broken.kdd", brokenDescription);
    writeDescription("e_interface.kdd", R"(<Interface version="1"/>)");
    writeDescription("f_not_xml.kdd", "this is not XML");
    writeDescription("g_capital_root.kdd", R"(<DEVICE version="6"/>)");
    writeDescription("h_other_extension.txt", descriptionFixture("current_format_complete.kdd"));
    writeDescription("i_version1.kdd", descriptionFixture("version1_complete.kdd"));
    writeDescription("j_empty.kdd", "");
    // A folder named like a description is neither read nor skipped: like the .txt file, it
    // appears in no list of the report.
    ASSERT_TRUE(QDir(dataFolder.filePath("descriptors")).mkdir("k_folder.kdd"));

    DescriptionFolderReport report;
    const QList<Device> devices = readAllDeviceDescriptions(&report);

    // Skipped files give no device, but the broken one gives a default Device, so devices and
    // filesRead match index for index.
    ASSERT_EQ(devices.size(), 4);
    EXPECT_EQ(devices[0].Identification.DeviceIdentifier, 120);
    // B_version5.KDD comes second, between a_ and d_: name order ignores letter case (plain byte
    // order would put "B" before "a"), and the upper-case extension is taken.
    EXPECT_EQ(devices[1].Identification.DeviceIdentifier, 55);
    EXPECT_TRUE(isDefaultDevice(devices[2])) << "the broken file keeps its place";
    EXPECT_EQ(devices[3].Identification.DeviceIdentifier, 11);

    EXPECT_EQ(report.filesRead,
              QStringList({"a_complete.kdd", "B_version5.KDD", "d_broken.kdd", "i_version1.kdd"}));
    EXPECT_EQ(report.filesSkipped, QStringList({"c_lower_case_root.kdd", "e_interface.kdd", "f_not_xml.kdd",
                                                "g_capital_root.kdd", "j_empty.kdd"}));
    EXPECT_EQ(report.filesFailed, QStringList({"d_broken.kdd"}));
    // One entry per failed file: the element path, then the reason.
    EXPECT_EQ(report.failures, QStringList({"Device/Identification/FirmwareVersion: missing"}));
}

#ifndef _WIN32
TEST_F(DescriptionFolder, OversizedFilesAndSpecialFilesAreSkippedUnopened) {
    writeDescription("a.kdd", descriptionFixture("current_format_complete.kdd"));
    // Sparse, so the test writes nothing: only the size is looked at.
    QFile huge(dataFolder.filePath("descriptors/b_huge.kdd"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 65 MiB is enough for the reader to treat the file as oversized.
    ASSERT_TRUE(huge.resize(65 * 1024 * 1024));
    huge.close();
    // Opening a FIFO would wait for a writer for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dataFolder.filePath("descriptors/c_fifo.kdd")).constData(), 0600),
              0);

    DescriptionFolderReport report;
    const QList<Device> devices = readAllDeviceDescriptions(&report);
    ASSERT_EQ(devices.size(), 1);
    // The FIFO lands in filesSkipped beside the oversized file; had it been opened, the read would
    // have waited and the test would not finish.
    EXPECT_EQ(report.filesSkipped, QStringList({"b_huge.kdd", "c_fifo.kdd"}));
}
#endif

TEST_F(DescriptionFolder, MissingFolderGivesNothing) {
    DescriptionFolderReport report;
    EXPECT_TRUE(readAllDeviceDescriptionsIn(dataFolder.filePath("nowhere"), &report).isEmpty());
    EXPECT_TRUE(report.filesRead.isEmpty());
    EXPECT_TRUE(report.filesSkipped.isEmpty());
}

TEST_F(DescriptionFolder, BaseRegistersNeverCrossFiles) {
    const QByteArray inheritance = descriptionFixture("base_register_inheritance.kdd");
    // The first file defines BASE and then fails; the second names BASE
    // without defining it.
    writeDescription("1_defines_base_then_fails.kdd",
                     withReplaced(inheritance, "<Address>9</Address>", "<Address>nine</Address>"));
    // The passage pairs the name with address 1 so that only the first BASE of the fixture is
    // renamed.
    writeDescription("2_uses_base.kdd",
                     withReplaced(inheritance,
                                  "<UniqueIdentifier>BASE</UniqueIdentifier><Address>1</Address>",
                                  "<UniqueIdentifier>NOT_BASE</UniqueIdentifier><Address>1</Address>"));
    DescriptionFolderReport report;
    const QList<Device> devices = readAllDeviceDescriptionsIn(dataFolder.filePath("descriptors"), &report);
    ASSERT_EQ(devices.size(), 2);
    // The failed file gives a default Device, and nothing it read, BASE included, is kept for file
    // 2.
    EXPECT_TRUE(isDefaultDevice(devices[0]));
    EXPECT_TRUE(report.failures.value(0).endsWith("Address: not an integer: 'nine'"));
    // BASE of file 2 is now the second register of that name, read later
    // than INHERITS_ALL: so INHERITS_ALL found nothing.
    const Register& heir = registerNamed(devices[1], "INHERITS_ALL");
    // Nothing was inherited, so Writable stays the empty Statement and the before-write rules keep
    // their default class.
    EXPECT_EQ(describe(heir.Constraints.Access.Writable), "Statement:");
    EXPECT_EQ(typeid(*heir.SpecialDependency.BeforeWriteRules), typeid(BeforeWriteRule));
}

// However the files are split among threads, the report lists and the devices follow name order,
// and each inheriting file shares objects only with the BASE of that same file.
TEST_F(DescriptionFolder, AFolderReadOnSeveralThreadsGivesTheOrderAndSharingOfOneThread) {
    // Enough files for every thread to read several, with base registers,
    // failures and skipped files among them. Kept files are identified by
    // their number: an inheriting file, or the number as device identifier.
    const QByteArray inheritance = descriptionFixture("base_register_inheritance.kdd");
    const QByteArray complete = descriptionFixture("current_format_complete.kdd");
    QStringList expectedRead, expectedSkipped, expectedFailed;
    QList<int> keptNumbers;
    for (int number = 0; number < 60; ++number) {
        // Three-digit zero padding makes name order equal number order: file_010 sorts after
        // file_009, whereas file_10 would sort before file_9.
        const QString name = QStringLiteral("file_%1.kdd").arg(number, 3, 10, QLatin1Char('0'));
        // number % 4 picks the kind: 0 is inheriting, 1 is complete with the number as identifier,
        // 2 is broken (read and failed), 3 is not XML (skipped).
        if (number % 4 == 0) {
            writeDescription(name, inheritance);
        } else if (number % 4 == 1) {
            writeDescription(name, withReplaced(complete, "<DeviceIdentifier>120<",
                                                "<DeviceIdentifier>" + QByteArray::number(number) + "<"));
        } else if (number % 4 == 2) {
            writeDescription(name, brokenDescription);
            expectedFailed << name;
        } else {
            writeDescription(name, "not XML");
            expectedSkipped << name;
            // A skipped file gives no device, so it is left out of expectedRead and keptNumbers.
            continue;
        }
        expectedRead << name;
        keptNumbers << number;
    }

    DescriptionFolderReport report;
    const QList<Device> devices = readAllDeviceDescriptions(&report);

    EXPECT_EQ(report.filesRead, expectedRead);
    EXPECT_EQ(report.filesSkipped, expectedSkipped);
    EXPECT_EQ(report.filesFailed, expectedFailed);
    ASSERT_EQ(devices.size(), keptNumbers.size());
    for (qsizetype index = 0; index < devices.size(); ++index) {
        const Device& device = devices[index];
        const int number = keptNumbers[index];
        if (number % 4 == 0) {
            const Register& base = registerNamed(device, "BASE");
            const Register& heir = registerNamed(device, "INHERITS_ALL");
            // Pointer equality: the heir holds the very object of BASE from the same file, not a
            // copy and not another file's.
            EXPECT_EQ(heir.Constraints.Access.Writable, base.Constraints.Access.Writable)
                << "file " << number << " shares its own base register's objects";
        } else if (number % 4 == 1) {
            EXPECT_EQ(device.Identification.DeviceIdentifier, number);
        } else {
            // The remaining kept files are the broken ones, with number % 4 == 2.
            EXPECT_TRUE(isDefaultDevice(device)) << "file " << number;
        }
    }
}

// ---------------------------------------------------------------------------
// extensions.ini

TEST_F(DescriptionFolder, ExtensionAddressComesFromExtensionsIni) {
    // Keys are device identifiers, and the address is the value minus the identifier minus 4096:
    // 120 gives 4728 - 120 - 4096 = 512.
    writeDataFile("extensions.ini", "; private function codes\n"
                                    "[IRQ]\n"
                                    "120 = 4728\n"
                                    "55 = abc\n"
                                    "11 = 0x1000\n");
    writeDescription("a.kdd", descriptionFixture("current_format_complete.kdd"));
    writeDescription("b.kdd", descriptionFixture("version5_differences.kdd"));
    writeDescription("c.kdd", descriptionFixture("version1_complete.kdd"));
    writeDescription("d.kdd", descriptionFixture("base_register_inheritance.kdd"));
    writeDescription("e.kdd", brokenDescription);

    const QList<Device> devices = readAllDeviceDescriptions();
    ASSERT_EQ(devices.size(), 5);
    EXPECT_EQ(devices[0].ExtensionAddress, 4728 - 120 - 4096);
    // A value that is no decimal integer counts as -1, so 55 gives -1 - 55 - 4096 = -4152; 0x1000
    // is handled the same way.
    EXPECT_EQ(devices[1].ExtensionAddress, -1 - 55 - 4096) << "malformed value";
    EXPECT_EQ(devices[2].ExtensionAddress, -1 - 11 - 4096) << "decimal only";
    // The inheritance fixture's identifier is 77, which has no key in the file.
    EXPECT_EQ(devices[3].ExtensionAddress, -1 - 77 - 4096) << "no key";
    // A failed file is the default Device, so no identifier or offset is taken from its -1.
    EXPECT_EQ(devices[4].ExtensionAddress, -1) << "a failed file is the default Device";

    EXPECT_EQ(extensionAddressFor(120), 512);
    // extensionAddressFor reads the same file for one identifier: 120 matches devices[0], and
    // 65535 has no key, so it takes the -1 fallback.
    EXPECT_EQ(extensionAddressFor(65535), -1 - 65535 - 4096);
}

TEST_F(DescriptionFolder, WithoutExtensionsIniEveryModelGetsMinusOneBased) {
    writeDescription("a.kdd", descriptionFixture("current_format_complete.kdd"));
    const QList<Device> devices = readAllDeviceDescriptions();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].ExtensionAddress, -1 - 120 - ExtensionAddressOffset);
    // With no file every identifier takes the -1 fallback, so identifier 0 gives -1 minus the
    // offset alone.
    EXPECT_EQ(extensionAddressFor(0), -1 - ExtensionAddressOffset);
}

TEST_F(DescriptionFolder, ExtensionValuesAtTheLimitsDoNotOverflow) {
    // The section is found in lower case too. Key 1 is computed in 64 bits and cast back to
    // qint32: -2147483648 - 1 - 4096 = -2147487745, which wraps to 2147479551.
    writeDataFile("extensions.ini", "[irq]\n1 = -2147483648\n2 = 2147483647\n3 = 2147483648\n");
    EXPECT_EQ(extensionAddressFor(1), static_cast<qint32>(qint64(-2147483648LL) - 1 - 4096));
    EXPECT_EQ(extensionAddressFor(2), 2147483647 - 2 - 4096);
    // 2147483648 does not fit in 32 bits, so it is handled like a malformed value and gives the -1
    // fallback.
    EXPECT_EQ(extensionAddressFor(3), -1 - 3 - 4096);
}

} // namespace
