#include "Catalogue.h"
#include "DataPaths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Loads the catalogue of one fixture data folder, leaving the data folder as found.
void loadFrom(const char* scenario) {
    DataPaths::setDataDirectory(std::filesystem::path(VANTREL_FIXTURES_DIR) / "catalogue" / scenario);
    loadCatalogue();
    DataPaths::setDataDirectory({});
}

std::vector<int> identifiersOf(const QList<Device*>& devices) {
    std::vector<int> identifiers;
    for (const Device* device : devices)
        identifiers.push_back(device->Identification.DeviceIdentifier);
    return identifiers;
}

DeviceIdentification identification(quint16 identifier, quint16 version, quint16 hardware, quint16 firmware) {
    DeviceIdentification id;
    id.DeviceIdentifier = identifier;
    id.Version = version;
    id.HardwareVersion = hardware;
    id.FirmwareVersion = firmware;
    return id;
}

QString firstCategoryOf(const InterfaceStructure& structure) {
    return structure.Categories.isEmpty() ? QString()
                                          : structure.Categories[0]->CategoryInformation.UniqueIdentifier;
}

void expectDefaultStructure(const InterfaceStructure& structure) {
    EXPECT_EQ(structure.Identification.Version, 0);
    EXPECT_TRUE(structure.Categories.isEmpty());
    EXPECT_TRUE(structure.Order.isEmpty());
    EXPECT_TRUE(structure.Monitoring.Registers.isEmpty());
    EXPECT_EQ(structure.Monitoring.RefreshInterval, 2147483647);
}

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override { resetCatalogueForTesting(); }
    void TearDown() override { resetCatalogueForTesting(); }
};

TEST_F(Catalogue, IsEmptyUntilLoaded) {
    EXPECT_TRUE(listDevices().isEmpty());
    expectDefaultStructure(findInterfaceDescription(identification(10, 1, 2, 3)));
}

TEST_F(Catalogue, KeepsOnlyDescriptionsWithAnInterfaceOfTheSameFourNumbers) {
    loadFrom("pairing");
    // 7 before 10 before 300; 10 has two interface descriptions and is listed
    // twice; 11 (firmware 4 against 5) and the unreadable file are left out.
    const QList<Device*> devices = listDevices();
    EXPECT_EQ(identifiersOf(devices), (std::vector<int>{7, 10, 10, 300}));
    EXPECT_EQ(devices[1], devices[2]);
    EXPECT_EQ(devices[1]->About.ProductName, "K10");
    // The font names take no part in pairing.
    EXPECT_EQ(devices[0]->Identification.SpecialFontName, "SevenSegments");

    const CatalogueReport& report = lastCatalogueReport();
    EXPECT_EQ(report.devices.filesRead.size(), 5);
    EXPECT_EQ(report.devices.filesSkipped, QStringList{"interface_named_kdd.kdd"});
    EXPECT_EQ(report.devices.filesFailed, QStringList{"broken.kdd"});
    EXPECT_EQ(report.interfaces.filesRead.size(), 5);
    EXPECT_EQ(report.devicesDropped, 2);
    EXPECT_EQ(report.interfacesDropped, 1);
}

TEST_F(Catalogue, FindsTheHighestInterfaceVersionForTheFourNumbers) {
    loadFrom("pairing");
    // Version 2 is read first, version 1 after it: the higher version wins all the same.
    const InterfaceStructure found = findInterfaceDescription(identification(10, 1, 2, 3));
    EXPECT_EQ(found.Identification.Version, 2);
    EXPECT_EQ(firstCategoryOf(found), "CAT_V2");
    // The structure handed out shares its lists with the catalogue's entry.
    EXPECT_EQ(found.Categories[0].get(),
              findInterfaceDescription(identification(10, 1, 2, 3)).Categories[0].get());
    EXPECT_EQ(firstCategoryOf(findInterfaceDescription(identification(300, 1, 1, 1))), "CAT_300");

    // Any other number, and an interface whose device description is absent, find nothing.
    for (const DeviceIdentification& id :
         {identification(10, 2, 2, 3), identification(10, 1, 3, 3), identification(10, 1, 2, 4),
          identification(11, 1, 1, 5), identification(12, 1, 2, 3)}) {
        SCOPED_TRACE(id.DeviceIdentifier);
        expectDefaultStructure(findInterfaceDescription(id));
    }
}

TEST_F(Catalogue, LaterOfEqualVersionsWinsAndNegativeVersionsNever) {
    loadFrom("same_version");
    // 20 has interface versions 3, 3 and -1: listed three times, the later 3 wins.
    EXPECT_EQ(identifiersOf(listDevices()), (std::vector<int>{20, 20, 20, 21}));
    const InterfaceStructure found = findInterfaceDescription(identification(20, 1, 1, 1));
    EXPECT_EQ(found.Identification.Version, 3);
    EXPECT_EQ(firstCategoryOf(found), "SECOND");
    // 21's only interface description has version -2: it pairs, but is never chosen.
    expectDefaultStructure(findInterfaceDescription(identification(21, 1, 1, 1)));
}

TEST_F(Catalogue, AFailedDescriptionPairsWithAZeroIdentifiedInterface) {
    loadFrom("zero_pair");
    const QList<Device*> devices = listDevices();
    ASSERT_EQ(identifiersOf(devices), std::vector<int>{0});
    EXPECT_EQ(devices[0]->About.ProductName, "");
    EXPECT_TRUE(devices[0]->Registers.Registers.isEmpty());
    EXPECT_EQ(firstCategoryOf(findInterfaceDescription(identification(0, 0, 0, 0))), "CAT_ZERO");
    EXPECT_EQ(lastCatalogueReport().devicesDropped, 1); // k30.kdd: its interface's numbers did not convert
}

TEST_F(Catalogue, LoadingAgainReplacesTheContentsAndKeepsEarlierDevicesValid) {
    loadFrom("pairing");
    const QList<Device*> earlier = listDevices();
    loadFrom("pairing");
    EXPECT_EQ(identifiersOf(listDevices()), (std::vector<int>{7, 10, 10, 300}));
    loadFrom("same_version");
    EXPECT_EQ(identifiersOf(listDevices()), (std::vector<int>{20, 20, 20, 21}));
    expectDefaultStructure(findInterfaceDescription(identification(10, 1, 2, 3)));
    // Descriptions live until the program ends.
    EXPECT_EQ(earlier[0]->About.ProductName, "K7");
}

TEST_F(Catalogue, DescriptionsOfTheUsersFolderComeAfterTheShippedOnesAndNameTheirFolder) {
    // A technician adds a model without root: the K500 pair, in the user's
    // own descriptors folder.
    const QString user = QStringLiteral(VANTREL_FIXTURES_DIR "/catalogue/user_folder");
    const QString shipped = QStringLiteral(VANTREL_FIXTURES_DIR "/catalogue/pairing/descriptors");
    qputenv(DataPaths::UserDirectoryVariable, user.toUtf8());
    loadFrom("pairing");
    qunsetenv(DataPaths::UserDirectoryVariable);

    const QList<Device*> devices = listDevices();
    ASSERT_EQ(identifiersOf(devices), (std::vector<int>{7, 10, 10, 300, 500}));
    EXPECT_EQ(descriptionFolderOf(devices[0]), shipped);
    EXPECT_EQ(descriptionFolderOf(devices[3]), shipped);
    EXPECT_EQ(descriptionFolderOf(devices[4]), user + "/descriptors");
    EXPECT_EQ(firstCategoryOf(findInterfaceDescription(identification(500, 1, 1, 1))), "CAT_500");
    // The user's files are read after the shipped ones.
    const CatalogueReport& report = lastCatalogueReport();
    EXPECT_EQ(report.devices.filesRead.last(), "k500.kdd");
    EXPECT_EQ(report.devices.foldersRead.last(), user + "/descriptors");
    EXPECT_EQ(report.devices.foldersRead.size(), report.devices.filesRead.size());
    // Not a description of the catalogue.
    Device elsewhere;
    EXPECT_EQ(descriptionFolderOf(&elsewhere), QString());
}

TEST_F(Catalogue, AMissingUserFolderChangesNothing) {
    QTemporaryDir user;
    qputenv(DataPaths::UserDirectoryVariable, user.filePath("not-there").toUtf8());
    loadFrom("pairing");
    qunsetenv(DataPaths::UserDirectoryVariable);
    EXPECT_EQ(identifiersOf(listDevices()), (std::vector<int>{7, 10, 10, 300}));
}

} // namespace
