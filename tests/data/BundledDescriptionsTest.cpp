// The descriptions shipped in data/descriptors feed the simulator, the demo,
// the benchmarks and many tests. Each must read, pair with its interface
// description, start inside its ranges the way the simulator starts it, be
// recognised from those start values, and show every writable value as a
// text that reads back as the same raw value. Their texts are written in the
// base language and shown through the language files built from the text
// table.
#include "Catalogue.h"
#include "DataPaths.h"
#include "DeviceReader.h"
#include "InitialValues.h"
#include "InterfaceReader.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "Statements.h"
#include "Translation.h"
#include "ValueFormatting.h"
#include "VirtualRegisters.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const QString dataFolder = QStringLiteral(VANTREL_DATA_SOURCE_DIR);
const QString descriptorsFolder = dataFolder + QStringLiteral("/descriptors");

std::vector<std::string> bundledDescriptionFiles() {
    std::vector<std::string> files;
    for (const QString& name :
         QDir(descriptorsFolder).entryList({QStringLiteral("*.kdd")}, QDir::Files, QDir::Name))
        files.push_back(name.toStdString());
    return files;
}

bool isPhysical(const Register& reg) {
    return dynamic_cast<const PhysicalRegister*>(&reg) != nullptr;
}

qint64 decade(qint64 value) {
    return value - value % 10;
}

// The raw values worth writing to a register: every 16-bit value between its
// simple bounds (all of them when a limit is not a simple bound), or a few
// typical totals for a virtual register.
QList<qint64> candidateValues(const Register& reg) {
    if (!isPhysical(reg))
        return {0, 1, 9999, 10000, 12345678, 99990000};
    std::int64_t lowest = -32768;
    std::int64_t highest = 32767;
    for (const Ptr<Statement>& limit : {reg.Constraints.Range.LowerLimit, reg.Constraints.Range.UpperLimit}) {
        const auto* expression = dynamic_cast<const Expression*>(limit.get());
        const std::optional<ValueBounds> bounds =
            expression ? simpleValueBounds(expression->Text) : std::nullopt;
        if (bounds && bounds->lowest)
            lowest = std::max(lowest, *bounds->lowest);
        if (bounds && bounds->highest)
            highest = std::min(highest, *bounds->highest);
    }
    QList<qint64> values;
    for (std::int64_t v = lowest; v <= highest; ++v)
        values << v;
    return values;
}

// A handful of the candidates: both ends, around zero, and a few inside.
QList<qint64> sampleValues(const QList<qint64>& all) {
    if (all.isEmpty())
        return {};
    QList<qint64> samples{all.first(), all.last()};
    for (qint64 v : {-1, 0, 1, 7, 10, 99, 100, 101, 1234, 9999})
        if (all.contains(v))
            samples << v;
    return samples;
}

class BundledDescription : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        DataPaths::setDataDirectory(dataFolder.toStdString());
        QString failure;
        device =
            readDeviceDescription(descriptorsFolder + '/' + QString::fromStdString(GetParam()), &failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        SetCurrentDevice(device);
        ResetRegisterValues();
        // The simulator answers a read with the 16-bit word; the program takes it as signed.
        for (const Ptr<Register>& reg : device.Registers.Registers)
            if (isPhysical(*reg))
                SetRegisterValue(uniqueIdentifierOf(*reg), static_cast<qint16>(startingValue(*reg)));
        composeVirtualRegisters();
    }
    void TearDown() override {
        ResetRegisterValues();
        DataPaths::setDataDirectory({});
    }

    void composeVirtualRegisters() {
        for (const Ptr<Register>& reg : device.Registers.Registers)
            ComposeVirtualValue(uniqueIdentifierOf(*reg));
    }

    bool hasRegister(const QString& uniqueIdentifier) const {
        for (const Ptr<Register>& reg : device.Registers.Registers)
            if (uniqueIdentifierOf(*reg) == uniqueIdentifier)
                return true;
        return false;
    }

    // The interface description with the same four numbers.
    QList<InterfaceStructure> partners() const {
        QList<InterfaceStructure> found;
        const DeviceIdentification& id = device.Identification;
        for (const InterfaceStructure& candidate : readAllInterfaceDescriptionsIn(descriptorsFolder)) {
            const DeviceIdentification& other = candidate.Identification.DeviceIdentification;
            if (other.DeviceIdentifier == id.DeviceIdentifier && other.Version == id.Version &&
                other.HardwareVersion == id.HardwareVersion && other.FirmwareVersion == id.FirmwareVersion)
                found << candidate;
        }
        return found;
    }

    // Writes each candidate as the current value, shows it and reads the
    // text back; reports the first value of a register that does not return.
    void expectValuesReadBack(bool everyValue) {
        for (const Ptr<Register>& reg : device.Registers.Registers) {
            const QString id = uniqueIdentifierOf(*reg);
            if (!IsWritable(id))
                continue;
            const qint64 start = GetRegisterValue(id);
            const QList<qint64> all = candidateValues(*reg);
            for (qint64 value : everyValue ? all : sampleValues(all)) {
                if (!IsInRange(id, value))
                    continue;
                SetRegisterValue(id, value);
                const QString shown = RegisterValueToText(id);
                qint64 back = UnknownValue;
                EXPECT_NO_THROW(back = TextToRegisterValue(id, shown))
                    << id.toStdString() << " shows '" << shown.toStdString() << "'";
                if (back != value) {
                    ADD_FAILURE() << id.toStdString() << ": " << value << " shows as '" << shown.toStdString()
                                  << "' and reads back as " << back;
                    break;
                }
            }
            SetRegisterValue(id, start);
        }
    }

    Device device;
};

TEST_P(BundledDescription, RegistersAreUniqueAndEveryNamedRegisterExists) {
    QSet<QString> identifiers;
    QSet<QString> mnemonics;
    QSet<quint16> addresses;
    for (const Ptr<Register>& reg : device.Registers.Registers) {
        const RegisterInformation& info = *reg->information();
        EXPECT_FALSE(identifiers.contains(info.UniqueIdentifier.toUpper()))
            << info.UniqueIdentifier.toStdString();
        identifiers << info.UniqueIdentifier.toUpper();
        // The screen grid finds an edited row by its mnemonic.
        EXPECT_FALSE(mnemonics.contains(info.Mnemonic)) << info.Mnemonic.toStdString();
        mnemonics << info.Mnemonic;
        if (const auto* physical = dynamic_cast<const PhysicalRegister*>(reg.get())) {
            EXPECT_FALSE(addresses.contains(physical->Information->Address))
                << info.UniqueIdentifier.toStdString();
            addresses << physical->Information->Address;
        }
        if (!reg->SpecialDependency.BaseRegister.isEmpty()) {
            EXPECT_TRUE(hasRegister(reg->SpecialDependency.BaseRegister))
                << info.UniqueIdentifier.toStdString();
        }
        if (const auto* list =
                dynamic_cast<const RegistersList*>(reg->SpecialDependency.AfterWriteRules.get())) {
            for (const QString& named : list->Registers)
                EXPECT_TRUE(hasRegister(named))
                    << info.UniqueIdentifier.toStdString() << " clears " << named.toStdString();
        }
        if (const auto* virtualRegister = dynamic_cast<const VirtualRegister*>(reg.get())) {
            EXPECT_FALSE(virtualRegister->Composition.isEmpty()) << info.UniqueIdentifier.toStdString();
            for (const Ptr<Concatenation>& component : virtualRegister->Composition)
                EXPECT_TRUE(hasRegister(component->RegisterIdentifier))
                    << info.UniqueIdentifier.toStdString();
        }
    }
    const DeviceRegisters& sets = device.Registers;
    for (const QString& named :
         {sets.IdentificationRegisters.DeviceIdentifier, sets.IdentificationRegisters.HardwareVersion,
          sets.IdentificationRegisters.FirmwareVersion, sets.CommunicationRegisters.Address,
          sets.ProtectionRegisters.Autentication, sets.ProtectionRegisters.Personalization,
          // The main window's configure button reads these two by name.
          QStringLiteral("HR_ID"), QStringLiteral("HR_VERSAO_SW")})
        EXPECT_TRUE(hasRegister(named)) << named.toStdString();

    const QList<InterfaceStructure> interfaces = partners();
    ASSERT_EQ(interfaces.size(), 1);
    const InterfaceStructure& layout = interfaces.first();
    for (const Ptr<Category>& category : layout.Categories)
        for (const Ptr<InterfaceScreen>& screen : category->Screens)
            for (const Ptr<RegisterIdentification>& shown : screen->Registers)
                EXPECT_TRUE(hasRegister(shown->UniqueIdentifier)) << shown->UniqueIdentifier.toStdString();
    for (const Ptr<RegisterIdentification>& monitored : layout.Monitoring.Registers)
        EXPECT_TRUE(hasRegister(monitored->UniqueIdentifier)) << monitored->UniqueIdentifier.toStdString();
}

TEST_P(BundledDescription, StartValuesLieInsideTheRangesAndShow) {
    for (const Ptr<Register>& reg : device.Registers.Registers) {
        const QString id = uniqueIdentifierOf(*reg);
        SCOPED_TRACE(id.toStdString());
        EXPECT_NO_THROW(IsDisplayable(id));
        EXPECT_NO_THROW(IsWritable(id));
        EXPECT_NO_THROW(IsDynamic(id));
        if (isPhysical(*reg)) {
            EXPECT_TRUE(IsInRange(id, GetRegisterValue(id))) << GetRegisterValue(id);
        }
        EXPECT_FALSE(RegisterValueToText(id).isEmpty()) << GetRegisterValue(id);
    }
}

TEST_P(BundledDescription, StartValuesIdentifyTheDescription) {
    const DeviceIdentification& id = device.Identification;
    const IdentificationRegisters& registers = device.Registers.IdentificationRegisters;
    EXPECT_EQ(GetRegisterValue(registers.DeviceIdentifier), id.DeviceIdentifier);
    // Recognition holds the hardware-version register against the firmware
    // version and the firmware-version register against the hardware version.
    EXPECT_EQ(decade(GetRegisterValue(registers.HardwareVersion)), decade(id.FirmwareVersion));
    EXPECT_EQ(decade(GetRegisterValue(registers.FirmwareVersion)), decade(id.HardwareVersion));
}

TEST_P(BundledDescription, WritableValuesReadBackAsWritten) {
    expectValuesReadBack(true);
    // Values scaled by the decimal point read back at every allowed position too.
    const QString decimalPoint = QStringLiteral("HR_DPPO");
    if (!hasRegister(decimalPoint))
        return;
    const qint64 start = GetRegisterValue(decimalPoint);
    for (qint64 position = 0; position <= 4; ++position) {
        if (position == start || !IsInRange(decimalPoint, position))
            continue;
        SCOPED_TRACE("HR_DPPO " + std::to_string(position));
        SetRegisterValue(decimalPoint, position);
        expectValuesReadBack(false);
        SetRegisterValue(decimalPoint, start);
    }
}

// The configuration page shows a description text translated into the
// current language and turns an edited choice back into the base language
// before converting it. In Portuguese every text must show as written (a text
// that is also the English text of another row would not), and in every
// language each choice must come back as the value it shows.
TEST_P(BundledDescription, TextsShowAsWrittenAndChoicesReadBackInEveryLanguage) {
    LoadLanguages(QStringLiteral(VANTREL_OUTPUT_DIR "/strings"));
    struct LanguagesUnloaded {
        int language = GetLanguage();
        ~LanguagesUnloaded() {
            LoadLanguages(QStringLiteral(VANTREL_OUTPUT_DIR "/no_such_folder"));
            SetLanguage(language);
        }
    } unload;
    ASSERT_FALSE(GetTextIn(1, 1).isEmpty()) << "no language files in " VANTREL_OUTPUT_DIR "/strings";

    SetLanguage(0);
    QStringList shown{device.About.ComercialName, device.About.Description};
    for (const Ptr<Register>& reg : device.Registers.Registers) {
        shown << reg->information()->ExpandedName << reg->information()->Description
              << EnumerationRepresentations(uniqueIdentifierOf(*reg));
    }
    for (const InterfaceStructure& layout : partners()) {
        for (const Ptr<Category>& category : layout.Categories) {
            shown << category->CategoryInformation.ExpandedName;
            for (const Ptr<InterfaceScreen>& screen : category->Screens)
                shown << screen->ScreenInformation.ExpandedName;
        }
    }
    for (const QString& text : shown)
        EXPECT_EQ(TranslateKnownText(text).toStdString(), text.toStdString())
            << "identifier " << FindTextIdentifier(text);

    for (int language : {0, 1}) {
        SetLanguage(language);
        for (const Ptr<Register>& reg : device.Registers.Registers) {
            const QString id = uniqueIdentifierOf(*reg);
            if (!IsWritable(id) || EnumerationRepresentations(id).isEmpty())
                continue;
            const qint64 start = GetRegisterValue(id);
            for (qint64 value : candidateValues(*reg)) {
                if (!IsInRange(id, value))
                    continue;
                SetRegisterValue(id, value);
                const QString choice = TranslateKnownText(RegisterValueToText(id));
                qint64 back = UnknownValue;
                EXPECT_NO_THROW(back = TextToRegisterValue(id, TranslateKnownTextToBase(choice)))
                    << id.toStdString() << " offers '" << choice.toStdString() << "'";
                EXPECT_EQ(back, value) << id.toStdString() << " in language " << language << " offers '"
                                       << choice.toStdString() << "'";
            }
            SetRegisterValue(id, start);
        }
    }
}

TEST_P(BundledDescription, PasswordFitsTheAccessCode) {
    const QString password = device.DefaultPassword;
    if (password == QLatin1String("530861742"))
        return; // the model has no access password
    bool isNumber = false;
    const int code = password.toInt(&isNumber);
    ASSERT_TRUE(isNumber) << password.toStdString();
    // The instrument's access code is read as a signed 16-bit number.
    EXPECT_GE(code, 0);
    EXPECT_LE(code, 32767);
    EXPECT_TRUE(IsInRange(device.Registers.ProtectionRegisters.Autentication, code));
}

INSTANTIATE_TEST_SUITE_P(Bundled, BundledDescription, ::testing::ValuesIn(bundledDescriptionFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name =
                                 QFileInfo(QString::fromStdString(info.param)).baseName().toStdString();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(BundledCatalogue, OffersEveryDescriptionWithItsPrivateAddress) {
    DataPaths::setDataDirectory(dataFolder.toStdString());
    DescriptionFolderReport devices;
    DescriptionFolderReport interfaces;
    const QList<Device> read = readAllDeviceDescriptionsIn(descriptorsFolder, &devices);
    readAllInterfaceDescriptionsIn(descriptorsFolder, &interfaces);
    EXPECT_TRUE(devices.filesFailed.isEmpty()) << devices.failures.join('\n').toStdString();
    EXPECT_TRUE(devices.filesSkipped.isEmpty());
    EXPECT_TRUE(interfaces.filesFailed.isEmpty()) << interfaces.failures.join('\n').toStdString();
    EXPECT_TRUE(interfaces.filesSkipped.isEmpty());
    EXPECT_EQ(interfaces.filesRead.size(), devices.filesRead.size());

    loadCatalogue();
    const QList<Device*> offered = listDevices();
    EXPECT_EQ(offered.size(), read.size());
    QSet<quint16> identifiers;
    for (const Device* device : offered) {
        identifiers << device->Identification.DeviceIdentifier;
        // Every model has its entry in extensions.ini.
        EXPECT_GE(device->ExtensionAddress, 0) << device->About.ProductName.toStdString();
        EXPECT_LE(device->ExtensionAddress, 65535) << device->About.ProductName.toStdString();
    }
    EXPECT_EQ(identifiers.size(), offered.size());
    DataPaths::setDataDirectory({});
}

} // namespace
