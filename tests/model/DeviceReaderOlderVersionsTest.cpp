// The readers of version 5 and version 1 descriptions: what differs from the
// current format.
#include "DescriptionTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Null when the object is not of type T, so one call both checks the dynamic type and gives access
// to the subclass fields; any pointer type with get() will do.
template <class T> const T* as(const auto& pointer) {
    return dynamic_cast<const T*>(pointer.get());
}

class Version5 : public DataFolderTest {};

TEST_F(Version5, NoFontNameNoBeforeWriteRulesOlderParityWords) {
    QString failure;
    const Device device = readDeviceDescription(descriptionFixturePath("version5_differences.kdd"), &failure);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    // No font name is read from a version 5 file, so the default of DeviceIdentification stays.
    EXPECT_EQ(device.Identification.SpecialFontName, "LiquidCrystalKelda");
    EXPECT_EQ(device.Identification.DeviceIdentifier, 55);
    EXPECT_EQ(device.Identification.HardwareVersion, 4);
    EXPECT_EQ(device.DefaultPassword, "5555");

    const Register& base = registerNamed(device, "BASE");
    const Register& child = registerNamed(device, "CHILD");
    // Never read and never inherited.
    EXPECT_EQ(typeid(*base.SpecialDependency.BeforeWriteRules), typeid(BeforeWriteRule));
    EXPECT_EQ(typeid(*child.SpecialDependency.BeforeWriteRules), typeid(BeforeWriteRule));
    // Everything else is inherited as in the current format.
    EXPECT_TRUE(as<RegistersList>(base.SpecialDependency.AfterWriteRules));
    // Pointer equality: CHILD holds the objects of BASE itself, not copies.
    EXPECT_EQ(child.SpecialDependency.AfterWriteRules, base.SpecialDependency.AfterWriteRules);
    EXPECT_EQ(child.Constraints.Access.Writable, base.Constraints.Access.Writable);

    // PAR Even MPAR odd impar 2 1
    EXPECT_EQ(device.Communication.SupportedConfiguration[0]->Parity, QList<qint32>({2, 2, 1, 1, 0, 0, 0}));
    // True here, whereas in the version 1 fixture the protocol entry ends up false.
    EXPECT_TRUE(as<ModbusRTUParameters>(device.Communication.SupportedProtocols[0])->AllowsMultipleWrite);
    EXPECT_EQ(findReadRegister("BASE")->information(), nullptr);
}

// Version 5 has no guarded parts: without DefaultPassword the whole file fails, with the same path
// and reason the current format gives.
TEST_F(Version5, FailuresAreThoseOfTheCurrentFormat) {
    QString failure;
    const Device device =
        readDeviceDescriptionFromMemory(withReplaced(descriptionFixture("version5_differences.kdd"),
                                                     "<DefaultPassword>5555</DefaultPassword>", ""),
                                        &failure);
    EXPECT_TRUE(isDefaultDevice(device));
    // Read from memory, the message is the element path and the reason alone, with no file name
    // before them.
    EXPECT_EQ(failure, "Device/Protection/DefaultPassword: missing");
}

// ---------------------------------------------------------------------------

class Version1 : public DataFolderTest {
protected:
    // Each test gets its own copy of the fixture and edits it with withReplaced, so every passage
    // below must occur in it exactly once.
    const QByteArray fixture = descriptionFixture("version1_complete.kdd");
};

TEST_F(Version1, CompleteFile) {
    QString failure;
    const Device device = readDeviceDescriptionFromMemory(fixture, &failure);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    EXPECT_EQ(device.Identification.FirmwareVersion, 7);
    EXPECT_EQ(device.Identification.HardwareVersion, 2);
    EXPECT_EQ(device.Identification.Version, 1);
    EXPECT_EQ(device.Identification.DeviceIdentifier, 11);
    EXPECT_EQ(device.Identification.SpecialFontName, "LiquidCrystalKelda");
    EXPECT_EQ(device.About.ComercialName, "Kelda Eleven");
    EXPECT_EQ(device.DefaultPassword, "7350");
    // The fresh data folder has no extensions.ini, so the address is the -1 fallback for
    // identifier 11.
    EXPECT_EQ(device.ExtensionAddress, -1 - 11 - ExtensionAddressOffset);
    EXPECT_EQ(device.Registers.ProtectionRegisters.Autentication, "HR_PASS");
    EXPECT_EQ(device.Registers.ProtectionRegisters.Personalization, "HR_PASC");
    EXPECT_EQ(device.Registers.IdentificationRegisters.HardwareVersion, "HR_HW");
    EXPECT_EQ(device.Registers.CommunicationRegisters.Address, "HR_ADDRESS");

    // One mixed list, kept in file order.
    ASSERT_EQ(device.Registers.Registers.size(), 4);
    // as gives null for a wrong type, so the ASSERT below checks the kind of each register, in
    // file order, before any of them is dereferenced.
    const auto* one = as<PhysicalRegister>(device.Registers.Registers[0]);
    const auto* two = as<VirtualRegister>(device.Registers.Registers[1]);
    const auto* three = as<PhysicalRegister>(device.Registers.Registers[2]);
    const auto* four = as<PhysicalRegister>(device.Registers.Registers[3]);
    ASSERT_TRUE(one && two && three && four);

    EXPECT_EQ(one->Information->UniqueIdentifier, "P_ONE");
    EXPECT_EQ(one->Information->Mnemonic, "P1");
    EXPECT_EQ(one->Information->ExpandedName, "Physical one");
    EXPECT_EQ(one->Information->Address, 100);
    EXPECT_EQ(describe(one->Constraints.Access.Writable), "Expression:W1");
    EXPECT_EQ(describe(one->Constraints.Access.Displayable),
              "IfConditional:\n IF HR_A = 1\n\t THEN true\n\t ELSE false");
    // Null, unlike a default Register, where Dynamic is an empty Statement.
    EXPECT_EQ(one->Constraints.Access.Dynamic, nullptr) << "Information of version 1 gives no Dynamic";
    EXPECT_EQ(describe(one->Constraints.Range.LowerLimit), "Expression:0");
    EXPECT_EQ(describe(one->Constraints.Range.UpperLimit), "Expression:100");
    EXPECT_TRUE(one->SpecialDependency.BaseRegister.isEmpty());
    EXPECT_EQ(typeid(*one->SpecialDependency.BeforeWriteRules), typeid(BeforeWriteRule));
    // The after-write rule is a different class in each register of this file: a name list here,
    // an address interval in the second, and ClearCachedRegisterValues in the third and fourth.
    const auto* list = as<RegistersList>(one->SpecialDependency.AfterWriteRules);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Registers, QStringList({"P_THREE", "P_FOUR"}));
    // Layout 1: the type conversion comes from a version 1 representation only.
    EXPECT_EQ(one->VisualFormatting.TypeConversion.SourceType, "uint");
    EXPECT_EQ(one->VisualFormatting.TypeConversion.TargetType, "float");
    EXPECT_EQ(describe(one->VisualFormatting.ValueTransformation.ReverseFormulae), "Expression:VALUE * 10");
    const auto* enumeration = as<Enumeration>(one->VisualFormatting.ComplexRepresentation);
    ASSERT_TRUE(enumeration);
    ASSERT_EQ(enumeration->Associations.size(), 3);
    EXPECT_EQ(enumeration->Associations[0]->Value, "3");
    EXPECT_EQ(enumeration->Associations[1]->Value, "") << "no position as default value";
    EXPECT_EQ(enumeration->Associations[1]->Representation, "NoValue");
    EXPECT_EQ(enumeration->Associations[2]->Representation, "") << "an entry without version is guarded";
    EXPECT_EQ(one->VisualFormatting.AffixAppend.Suffix, ")");

    EXPECT_EQ(two->Information->UniqueIdentifier, "V_TWO");
    EXPECT_EQ(two->Information->Mnemonic, "V2");
    EXPECT_EQ(describe(two->Constraints.Access.Dynamic), "Expression:HR_DYN > 0");
    EXPECT_EQ(describe(two->Constraints.Access.Writable),
              "SwitchConditional:\n SWITCH MODE\n\t CASE 4 : true\n\t DEFAULT: false");
    EXPECT_EQ(describe(two->Constraints.Access.Displayable), "Statement:");
    EXPECT_EQ(describe(two->Constraints.Range.LowerLimit), "Statement:")
        << "no \"true\" defaults in version 1";
    EXPECT_EQ(describe(two->Constraints.Range.UpperLimit), "Statement:");
    const auto* interval = as<AddressInterval>(two->SpecialDependency.AfterWriteRules);
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->FirstAddress, 10);
    EXPECT_EQ(interval->LastAddress, 12);
    ASSERT_EQ(two->Composition.size(), 2);
    EXPECT_EQ(two->Composition[1]->RegisterIdentifier, "P_THREE");
    EXPECT_EQ(two->Composition[1]->Expression.Text, "VALUE");

    // An address that is no number: guarded, the information is empty.
    EXPECT_EQ(three->Information->UniqueIdentifier, "");
    EXPECT_EQ(three->Information->Mnemonic, "");
    EXPECT_EQ(three->Information->Address, 0);
    EXPECT_EQ(three->Constraints.Access.Dynamic, nullptr);
    EXPECT_EQ(typeid(*three->SpecialDependency.AfterWriteRules), typeid(ClearCachedRegisterValues));
    // Layout 2: the outer type conversion stays, the representation is not version 1.
    EXPECT_EQ(three->VisualFormatting.TypeConversion.SourceType, "int");
    EXPECT_EQ(three->VisualFormatting.TypeConversion.TargetType, "float");
    const auto* decimal = as<DecimalFormatting>(three->VisualFormatting.ComplexRepresentation);
    ASSERT_TRUE(decimal);
    EXPECT_EQ(decimal->Exponent, "-2");

    EXPECT_EQ(describe(four->Constraints.Access.Writable), "Statement:") << "statement without version";
    // Writable has no version and falls back to an empty Statement, while Displayable keeps its
    // Expression class with empty text.
    EXPECT_EQ(describe(four->Constraints.Access.Displayable), "Expression:") << "expression without text";
    EXPECT_EQ(typeid(*four->SpecialDependency.AfterWriteRules), typeid(ClearCachedRegisterValues));
    EXPECT_TRUE(four->VisualFormatting.TypeConversion.SourceType.isEmpty())
        << "emptied by a version 1 representation";
    EXPECT_TRUE(four->VisualFormatting.TypeConversion.TargetType.isEmpty());
    EXPECT_EQ(typeid(*four->VisualFormatting.ComplexRepresentation), typeid(ComplexRepresentation));
    EXPECT_TRUE(four->VisualFormatting.AffixAppend.Prefix.isEmpty());

    // EVEN Par Mpar ODD impar 2
    const SerialParameters& serial = *device.Communication.SupportedConfiguration[0];
    // One value for each of the six parity words, against seven in the version 5 fixture.
    EXPECT_EQ(serial.Parity, QList<qint32>({2, 2, 1, 1, 0, 0}));
    EXPECT_EQ(serial.BaudRate, QList<qint32>({9600}));
    const auto* modbus = as<ModbusRTUParameters>(device.Communication.SupportedProtocols[0]);
    ASSERT_TRUE(modbus);
    EXPECT_FALSE(modbus->AllowsMultipleWrite) << "a bad boolean zeroes the whole protocol entry";
    EXPECT_EQ(modbus->DefaultReadCommand, 0);
    QList<qint32> codes;
    for (const Ptr<Command>& command : device.Communication.SupportedCommands)
        codes.append(static_cast<const ModbusRTUCommand&>(*command).Code);
    // The middle command gives code 0 and keeps its place in the list.
    EXPECT_EQ(codes, QList<qint32>({3, 0, 16}));
}

// Each variant edits one passage inside a guarded part; that part falls back to its defaults while
// the file still reads with an empty failure.
TEST_F(Version1, GuardedPartsFallBack) {
    // Built from the inside out: each pass wraps the text so far in the Then of a version 1 If,
    // giving 100 levels around one expression; the result replaces W1 in the first register's
    // Writable.
    std::string deeplyNested = "<Expression version=\"1\">x</Expression>";
    for (int level = 0; level < 100; ++level)
        deeplyNested =
            "<Conditional version=\"1\"><If version=\"1\"><Condition version=\"1\"/><Then version=\"1\">" +
            deeplyNested + "</Then><Else version=\"1\"/></If></Conditional>";
    const struct {
        const char* name;
        const char* passage;
        std::string replacement;
        std::function<void(const Device&)> check;
    } variants[] = {
        {"identification without version", "<Identification version=\"1\">", "<Identification>",
         [](const Device& d) {
             EXPECT_EQ(d.Identification.DeviceIdentifier, 0);
             EXPECT_EQ(d.Identification.FirmwareVersion, 0);
             // The whole identification falls back, so the identifier is 0 and the extension
             // address is the -1 fallback for 0.
             EXPECT_EQ(d.ExtensionAddress, -1 - 0 - ExtensionAddressOffset);
         }},
        {"no hardware version: no fallback, all four zero", "<HardwareVersion>2</HardwareVersion>", "",
         [](const Device& d) {
             EXPECT_EQ(d.Identification.FirmwareVersion, 0);
             EXPECT_EQ(d.Identification.HardwareVersion, 0);
         }},
        {"about without version", "<About version=\"1\">", "<About>",
         [](const Device& d) { EXPECT_EQ(d.About.ProductName, ""); }},
        {"information without version", "<Information version=\"2\">", "<Information>",
         [](const Device& d) {
             // Only V_TWO's Information has version 2, so this edits the second register; its
             // Dynamic then becomes the empty Statement instead of the expression read in
             // CompleteFile.
             const Register& reg = *d.Registers.Registers[1];
             EXPECT_EQ(uniqueIdentifierOf(reg), "");
             EXPECT_EQ(describe(reg.Constraints.Access.Dynamic), "Statement:");
         }},
        {"virtual register without address", "<Address>0</Address>", "",
         [](const Device& d) { EXPECT_EQ(uniqueIdentifierOf(*d.Registers.Registers[1]), ""); }},
        {"case without value", "<Value version=\"1\">4</Value>", "",
         [](const Device& d) {
             // The case without a value takes its whole switch down: V_TWO's Writable becomes the
             // empty Statement, not a switch that lacks that case.
             EXPECT_EQ(describe(d.Registers.Registers[1]->Constraints.Access.Writable), "Statement:");
         }},
        {"condition text missing", "<Expression version=\"1\">HR_A = 1</Expression>",
         "<Expression version=\"1\"/>",
         [](const Device& d) {
             // Only the condition's text is lost; the If keeps its THEN and ELSE branches.
             EXPECT_EQ(describe(d.Registers.Registers[0]->Constraints.Access.Displayable),
                       "IfConditional:\n IF \n\t THEN true\n\t ELSE false");
         }},
        {"statements nested too deep end in an empty statement", "<Expression version=\"1\">W1</Expression>",
         deeplyNested,
         [](const Device& d) {
             // Only the outermost kind is checked: it stays IfConditional, so the reader keeps the
             // upper levels rather than dropping the whole statement.
             EXPECT_EQ(kindOf(d.Registers.Registers[0]->Constraints.Access.Writable), "IfConditional");
         }},
    };
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.name);
        QString failure;
        const Device device = readDeviceDescriptionFromMemory(
            withReplaced(fixture, variant.passage, QByteArray::fromStdString(variant.replacement)), &failure);
        // A failure would mean the guard did not hold. check runs only on success, since a default
        // Device has no registers and indexing them would be out of range.
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        if (failure.isEmpty())
            variant.check(device);
    }
}

// Outside the guarded parts, a missing version attribute or a bad number fails the whole file: the
// result is the default Device and a message naming the element path.
TEST_F(Version1, MissingVersionOutsideGuardedPartsIsUnreadable) {
    const struct {
        const char* passage;
        const char* replacement;
        const char* failure;
    } cases[] = {
        {"<Registers version=\"1\">", "<Registers>", "Device/Registers: no attribute 'version'"},
        {"<Communication version=\"1\">", "<Communication>", "Device/Communication: no attribute 'version'"},
        {"<Register version=\"2\">", "<Register>",
         "Device/Registers/RegistersDescriptions/Register[2]: no attribute 'version'"},
        {"<Range version=\"1\"/>", "<Range/>", "Register[2]/Constraints/Range: no attribute 'version'"},
        {"<LowerLimit version=\"1\">", "<LowerLimit>",
         "Constraints/Range/LowerLimit: no attribute 'version'"},
        {"<ReverseFormulae version=\"1\">", "<ReverseFormulae>", "ReverseFormulae: no attribute 'version'"},
        {"<Enumeration version=\"1\">", "<Enumeration>", "Enumeration: no attribute 'version'"},
        {"<Part version=\"1\">P_ONE</Part>", "<Part>P_ONE</Part>",
         "Concatenation/Part[1]: no attribute 'version'"},
        {"<Access version=\"1\"/>", "<Access/>", "Register[3]/Constraints/Access: no attribute 'version'"},
        {"<ModificationDependency version=\"1\">\n                <ClearCachedRegisterValues version=\"1\"/>",
         "<ModificationDependency version=\"1\">",
         "Register[3]/Constraints/SpecialDependency/AfterWriteRules/ModificationDependency/"
         "ClearCachedRegisterValues: no attribute 'version'"},
        {"<Value>9600</Value>", "<Value>fast</Value>", "BaudRate/Value: not an integer: 'fast'"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.passage);
        QString failure;
        const Device device = readDeviceDescriptionFromMemory(
            withReplaced(fixture, entry.passage, entry.replacement), &failure);
        EXPECT_TRUE(isDefaultDevice(device));
        // Each case gives only the end of the path, so the message is matched with contains.
        EXPECT_TRUE(failure.contains(QString::fromUtf8(entry.failure))) << failure.toStdString();
    }
}

} // namespace
