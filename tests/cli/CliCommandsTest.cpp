// Runs the built vantrel-cli on fixture files and checks what it prints.
#include "CliRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Parses the whole CLI output as one JSON object; a parse error or a non-object document fails the
// test, and the object returned is then empty so later checks fail instead of crashing.
QJsonObject parseObject(const QString& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                     << text.toStdString();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

// Expected values are written as JSON text under the key "v" and taken back out, so any value,
// including arrays, can be given literally; text that does not parse gives an undefined value,
// which matches no printed one.
QJsonValue json(const char* text) {
    return QJsonDocument::fromJson(text).object().value("v");
}

// Looks the register up by uniqueIdentifier in the printed "registers" array; the first match
// wins, and a missing one fails the test and gives an empty object.
QJsonObject registerNamed(const QJsonObject& device, const QString& uniqueIdentifier) {
    for (const QJsonValue& reg : device["registers"].toArray()) {
        if (reg["uniqueIdentifier"] == uniqueIdentifier)
            return reg.toObject();
    }
    ADD_FAILURE() << "no register " << uniqueIdentifier.toStdString();
    return {};
}

TEST(CliShow, PrintsEveryPartOfADeviceDescription) {
    // The fixture data folder supplies the extensions.ini that the extension address is taken
    // from.
    const CliRun run = runCli({"--data-dir", fixture("cli/data"), "show", fixture("cli/every_kind.kdd")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, "");
    const QJsonObject device = parseObject(run.out);

    EXPECT_EQ(device["identification"], json(R"({"v":{"deviceIdentifier":120,"version":1,"hardwareVersion":2,
        "firmwareVersion":3,"specialFontName":"SevenSegments"}})"));
    EXPECT_EQ(device["about"], json(R"({"v":{"productName":"K120","comercialName":"Kelda K120 Controlador",
        "description":"Controlador de temperatura"}})"));
    // The password is printed as a string, so its leading zeros are kept.
    EXPECT_EQ(device["defaultPassword"], "0042");
    // extensions.ini of the data folder: 4728 - 120 - 4096.
    EXPECT_EQ(device["extensionAddress"], 512);
    EXPECT_EQ(
        device["identificationRegisters"],
        json(R"({"v":{"deviceIdentifier":"HR_ID","hardwareVersion":"HR_HW","firmwareVersion":"HR_FW"}})"));
    EXPECT_EQ(device["communicationRegisters"], json(R"({"v":{"address":"HR_ADDR"}})"));
    EXPECT_EQ(device["protectionRegisters"],
              json(R"({"v":{"autentication":"HR_PASS","personalization":"HR_PASC"}})"));
    EXPECT_EQ(device["communication"], json(R"({"v":{
        "serial":[{"baudRate":[9600,19200],"dataBits":[8],"parity":[2,0,1],"stopBits":[1,2]}],
        "protocols":[{"defaultReadCommand":3,"defaultWriteCommand":6,"allowsMultipleRead":true,
                      "allowsMultipleWrite":false}],
        "commands":[3,6,70]}})"));

    const QJsonArray registers = device["registers"].toArray();
    // The assertion guards the index below; the virtual register is the fourth printed.
    ASSERT_EQ(registers.size(), 4);
    EXPECT_EQ(registers[3]["uniqueIdentifier"], "VR_TOTAL");

    const QJsonObject setpoint = registerNamed(device, "HR_SP");
    EXPECT_EQ(setpoint, json(R"({"v":{
        "kind":"physical","uniqueIdentifier":"HR_SP","address":10,"mnemonic":"SP","expandedName":"Setpoint",
        "description":"Valor desejado","baseRegister":"",
        "writable":{"expression":"HR_LOCK = 0"},
        "displayable":{"if":"HR_TYPE > 1","then":{"expression":"true"},"else":{"expression":"false"}},
        "dynamic":{"expression":"false"},
        "lowerLimit":{"expression":"-100"},
        "upperLimit":{"switch":"HR_TYPE","cases":[{"value":"0","statement":{"expression":"1000"}},
                                                  {"value":"1","statement":{"expression":"2000"}}],
                      "default":{"expression":"3000"}},
        "transformation":{"expression":"VALUE / 10"},"reverse":{"expression":"VALUE * 10"},
        "sourceType":"int","targetType":"float","representation":{"decimal":"-1"},
        "prefix":"SP=","suffix":" °C",
        "beforeWrite":{"kind":"confirmation","message":"Alterar o setpoint?"},
        "afterWrite":{"kind":"registersList","registers":["HR_AL1","HR_AL2"]}}})"));

    const QJsonObject type = registerNamed(device, "HR_TYPE");
    EXPECT_EQ(type["writable"], json(R"({"v":{"conditional":null}})"));
    EXPECT_EQ(type["lowerLimit"], QJsonValue()); // an empty "Range": empty statements
    // QJsonValue() is null, while a missing key would read as undefined, so these check that each
    // key is printed with null.
    EXPECT_EQ(type["upperLimit"], QJsonValue());
    EXPECT_EQ(type["transformation"], QJsonValue());
    EXPECT_EQ(type["representation"], json(R"({"v":{"enumeration":[["5","J"],["1","K"]]}})"));
    EXPECT_EQ(type["beforeWrite"], QJsonValue());
    EXPECT_EQ(type["afterWrite"], json(R"({"v":{"kind":"addressInterval","first":10,"last":20}})"));
    // Unlike the null members above, a physical register prints no composition key at all.
    EXPECT_FALSE(type.contains("composition"));

    const QJsonObject inheriting = registerNamed(device, "HR_SP2");
    EXPECT_EQ(inheriting["baseRegister"], "HR_SP");
    EXPECT_EQ(inheriting["afterWrite"], json(R"({"v":{"kind":"clearCached"}})"));
    // HR_SP2 prints the same upper limit as its base register HR_SP.
    EXPECT_EQ(inheriting["upperLimit"], setpoint["upperLimit"]);

    const QJsonObject total = registerNamed(device, "VR_TOTAL");
    EXPECT_EQ(total["kind"], "virtual");
    // A virtual register has no address key; its composition names the registers it is built from.
    EXPECT_FALSE(total.contains("address"));
    EXPECT_EQ(total["composition"], json(R"({"v":["HR_SP","HR_TYPE"]})"));
    EXPECT_EQ(total["afterWrite"], QJsonValue());
}

TEST(CliShow, FindsExtensionsIniThroughTheEnvironment) {
    // No --data-dir here: the data folder, and with it extensions.ini, comes only from
    // VANTREL_DATA_DIR, and must give the same 512.
    QProcessEnvironment environment;
    environment.insert("VANTREL_DATA_DIR", fixture("cli/data"));
    const CliRun run = runCli({"show", fixture("cli/every_kind.kdd")}, environment);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(parseObject(run.out)["extensionAddress"], 512);
}

TEST(CliShow, AnUnreadableFilePrintsTheDefaultDescriptionAndWarns) {
    // A file that fails to parse and one that does not exist: each still exits with 0 and prints
    // the default description, with a warning naming the file on stderr.
    for (const QString& file :
         {fixture("catalogue/pairing/descriptors/broken.kdd"), fixture("cli/no_such_file.kdd")}) {
        SCOPED_TRACE(file.toStdString());
        const CliRun run = runCli({"--data-dir", fixture("cli/data"), "show", file});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.err.contains("warning")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QFileInfo(file).fileName())) << run.err.toStdString();
        const QJsonObject device = parseObject(run.out);
        EXPECT_EQ(device["identification"],
                  json(R"({"v":{"deviceIdentifier":0,"version":0,"hardwareVersion":0,
            "firmwareVersion":0,"specialFontName":"LiquidCrystalKelda"}})"));
        EXPECT_EQ(device["extensionAddress"], -1);
        EXPECT_EQ(device["registers"], QJsonArray());
        EXPECT_EQ(device["communication"], json(R"({"v":{"serial":[],"protocols":[],"commands":[]}})"));
    }
}

// Without the file argument both commands exit with 2 and print nothing on standard output.
TEST(CliShow, AMissingFileArgumentIsAUsageError) {
    for (const char* command : {"show", "show-interface"}) {
        SCOPED_TRACE(command);
        const CliRun run = runCli({command});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains("usage")) << run.err.toStdString();
        EXPECT_EQ(run.out, "");
    }
}

TEST(CliShowInterface, PrintsEveryPartOfAnInterfaceDescription) {
    // An interface file is shown without any --data-dir.
    const CliRun run = runCli({"show-interface", fixture("interfaces/version2_complete.kid")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // The whole object is compared, so any extra or missing key fails; "order" lists the
    // categories in an order other than that of "categories".
    EXPECT_EQ(parseObject(run.out), json(R"({"v":{
        "version":4,
        "identification":{"deviceIdentifier":120,"version":1,"hardwareVersion":2,"firmwareVersion":3},
        "categories":[
          {"uniqueIdentifier":"CAT_INPUT","expandedName":"Entrada","description":"Sensor & filtro","screens":[
            {"uniqueIdentifier":"SCR_SENSOR","expandedName":"Sensor","description":"Tipo <e> offset",
             "registers":["HR_TYPE","HR_OFFSET"]},
            {"uniqueIdentifier":"SCR_EMPTY","expandedName":"","description":"","registers":[]}]},
          {"uniqueIdentifier":"CAT_ALARM","expandedName":"Alarme","description":"","screens":[
            {"uniqueIdentifier":"SCR_AL1","expandedName":"Alarme 1","description":"","registers":["HR_AL1"]}]}],
        "order":["CAT_ALARM","CAT_INPUT"],
        "monitoring":{"refreshInterval":500,"registers":["IR_PV","IR_SP"]}}})"));
}

TEST(CliShowInterface, AnUnreadableFilePrintsTheDefaultStructureAndWarns) {
    // The fixture's second register entry is empty; the warning gives both the file name and the
    // path of that entry.
    const CliRun run = runCli({"show-interface", fixture("interfaces/empty_register_entry.kid")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("empty_register_entry.kid")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Registers/Register[2]")) << run.err.toStdString();
    EXPECT_EQ(parseObject(run.out), json(R"({"v":{
        "version":0,
        "identification":{"deviceIdentifier":0,"version":0,"hardwareVersion":0,"firmwareVersion":0},
        "categories":[],"order":[],"monitoring":{"refreshInterval":2147483647,"registers":[]}}})"));
}

TEST(CliCatalogue, ListsPairedDescriptionsInCatalogueOrderThenASummary) {
    // The user's folder holds the K500 pair: it comes after the shipped ones.
    QProcessEnvironment environment;
    // The settings folder is a fixture whose descriptors folder holds a user's own pair.
    environment.insert("VANTREL_SETTINGS_DIR", fixture("catalogue/user_folder"));
    const CliRun run = runCli({"catalogue", "--data-dir", fixture("catalogue/pairing")}, environment);
    EXPECT_EQ(run.exitCode, 0);
    // Paths are absolute because the last column is the folder each pair was found in.
    const QString shipped = QFileInfo(fixture("catalogue/pairing/descriptors")).absoluteFilePath();
    const QString own = QFileInfo(fixture("catalogue/user_folder/descriptors")).absoluteFilePath();
    // The K10 line appears twice, so equal pairs are listed, not merged; the summary follows after
    // a blank line.
    const QStringList expected = {
        "id=7 version=1 hardware=1 firmware=1\tK7\tKelda K7\t" + shipped,
        "id=10 version=1 hardware=2 firmware=3\tK10\tKelda K10\t" + shipped,
        "id=10 version=1 hardware=2 firmware=3\tK10\tKelda K10\t" + shipped,
        "id=300 version=1 hardware=1 firmware=1\tK300\tKelda K300\t" + shipped,
        "id=500 version=1 hardware=1 firmware=1\tK500\tKelda K500\t" + own,
        "",
        "files read: 11 (5 device, 6 interface)",
        "files skipped (not descriptions): 1 (1 device, 0 interface)",
        "files that failed to read: 1 (1 device, 0 interface)",
        "descriptions dropped for lack of a partner: 3 (2 device, 1 interface)",
    };
    // The whole output is compared, ending with a single newline after the last summary line.
    EXPECT_EQ(run.out, expected.join('\n') + '\n');
    EXPECT_TRUE(run.err.contains("broken.kdd")) << run.err.toStdString();
}

TEST(CliCatalogue, AnEmptyDataFolderGivesOnlyTheSummary) {
    // A lambda called at once builds the environment inline; its data folder does not exist.
    const CliRun run = runCli({"catalogue"}, [] {
        QProcessEnvironment environment;
        environment.insert("VANTREL_DATA_DIR", fixture("no_such_folder"));
        return environment;
    }());
    EXPECT_EQ(run.exitCode, 0);
    // With nothing found, the output starts with the blank line that separates the list from the
    // summary, and every count is zero.
    EXPECT_TRUE(run.out.startsWith("\nfiles read: 0 (0 device, 0 interface)\n")) << run.out.toStdString();
}

// An installed tree: the program in PREFIX/bin, its data in
// PREFIX/share/vantrel, found from the program's own folder wherever the
// tree was put.
TEST(CliCatalogue, AnInstalledTreeFindsItsDataInShareVantrel) {
    // A tree under a temporary folder: the program copied into usr/bin, the built descriptors and
    // strings linked into usr/share/vantrel.
    QTemporaryDir tree;
    const QDir root(tree.path());
    ASSERT_TRUE(root.mkpath("usr/bin") && root.mkpath("usr/share/vantrel"));
    const QString program = root.filePath("usr/bin/vantrel-cli");
    ASSERT_TRUE(QFile::copy(Program, program));
    const QString built = QStringLiteral(VANTREL_OUTPUT_DIR);
    ASSERT_TRUE(QFile::link(built + "/descriptors", root.filePath("usr/share/vantrel/descriptors")));
    ASSERT_TRUE(QFile::link(built + "/strings", root.filePath("usr/share/vantrel/strings")));

    QProcess process;
    process.setProcessEnvironment(cliEnvironment());
    process.start(program, {"catalogue"});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(out.contains("\tKM-800\t")) << out.toStdString();
    const QString folder = root.filePath("usr/share/vantrel/descriptors");
    for (const QString& line : out.split('\n')) {
        if (line.startsWith("id=")) {
            // Each pair must be reported in the tree's share folder, the path as found through the
            // link, not the build folder the link points to.
            EXPECT_TRUE(line.endsWith("\t" + folder)) << line.toStdString();
        }
    }
}

} // namespace
