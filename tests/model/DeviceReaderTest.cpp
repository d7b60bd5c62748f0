// The reader of the current description format: every part of a complete
// file, the value kinds, statements, base registers and unreadable files.
#include "DescriptionTestSupport.h"
#include "XmlValueAccess.h"

#include <gtest/gtest.h>

namespace {

// Reads a description from bytes rather than a file, so each variant can be an edited copy of the
// fixture text. The failure string is cleared on a successful read: the entity test reuses one
// string after a refused read and then asserts that it is empty.
Device readDocument(const QByteArray& document, QString* failure = nullptr) {
    return readDeviceDescriptionFromMemory(document, failure);
}

// Downcasts the object held by a smart pointer and gives null when that object is not a T, so a
// test can assert the kind before reading fields. The result lives only as long as its owner.
template <class T> const T* as(const auto& pointer) {
    return dynamic_cast<const T*>(pointer.get());
}

// The fixture text is loaded once, and every in-memory variant below is built from it by replacing
// one literal passage. Each passage must therefore appear in the fixture exactly as written,
// including its whitespace.
const QByteArray completeFixture = descriptionFixture("current_format_complete.kdd");

// Every test here runs in the data folder prepared by DataFolderTest. The complete-file test's
// expected extension address depends on that folder having no extensions.ini.
class CurrentFormat : public DataFolderTest {};

// Reads the fixture from disk instead of memory and checks every part of a complete file:
// identification, about, password, three registers, configuration registers, serial options,
// protocol and commands.
TEST_F(CurrentFormat, CompleteFileFillsEveryPart) {
    QString failure;
    const Device device =
        readDeviceDescription(descriptionFixturePath("current_format_complete.kdd"), &failure);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    // The fixture gives firmware 12 and hardware 3. Later variants show these are 16-bit fields,
    // and that a missing hardware version takes the firmware value.
    const DeviceIdentification& id = device.Identification;
    EXPECT_EQ(id.SpecialFontName, "SevenSegments");
    EXPECT_EQ(id.FirmwareVersion, 12);
    EXPECT_EQ(id.HardwareVersion, 3);
    EXPECT_EQ(id.Version, 2);
    EXPECT_EQ(id.DeviceIdentifier, 120);
    EXPECT_EQ(device.About.ProductName, "K120");
    EXPECT_EQ(device.About.ComercialName, "Kelda Thermostat 120");
    EXPECT_EQ(device.About.Description, "Temperature controller");
    // The password is kept as text. Below, the extension address is derived from the identifier
    // 120: it is -1 - 120 - ExtensionAddressOffset, that is, -121 minus the offset.
    EXPECT_EQ(device.DefaultPassword, "1234");
    // No extensions.ini in the data folder.
    EXPECT_EQ(device.ExtensionAddress, -1 - 120 - ExtensionAddressOffset);

    // Physical registers come first, in file order, then virtual ones. Indexes 0 and 1 are
    // physical and 2 is virtual; hiding VirtualRegisters later leaves exactly two.
    ASSERT_EQ(device.Registers.Registers.size(), 3);
    const auto* setPoint = as<PhysicalRegister>(device.Registers.Registers[0]);
    ASSERT_TRUE(setPoint);
    EXPECT_EQ(setPoint->Information->UniqueIdentifier, "HR_SETPOINT");
    EXPECT_EQ(setPoint->Information->Address, 16);
    EXPECT_EQ(setPoint->Information->Mnemonic, "SP");
    EXPECT_EQ(setPoint->Information->ExpandedName, "Set point");
    EXPECT_EQ(setPoint->Information->Description, "Wanted temperature");
    // An empty BaseRegister means nothing is inherited, so every rule below comes from this
    // register's own elements.
    EXPECT_TRUE(setPoint->SpecialDependency.BaseRegister.isEmpty());
    // The element inside the after-write rule chooses its kind. A RegistersList keeps the
    // identifiers as strings, in file order.
    const auto* list = as<RegistersList>(setPoint->SpecialDependency.AfterWriteRules);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Registers, QStringList({"HR_OUTPUT", "HR_ALARM"}));
    const auto* confirmation = as<RequestUserConfirmation>(setPoint->SpecialDependency.BeforeWriteRules);
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->Message, "Change the set point?");
    // Each Access and Range member is a statement object. The expected strings show describe
    // writing the kind, a colon, then the content.
    const Access& access = setPoint->Constraints.Access;
    EXPECT_EQ(describe(access.Writable), "Expression:HR_LOCK = 0");
    EXPECT_EQ(describe(access.Displayable), "Expression:true");
    EXPECT_EQ(describe(access.Dynamic), "Expression:false");
    // The lower limit is an If conditional with condition HR_UNIT = 1, then -580, else -500. The
    // rendering puts each branch on its own tab-indented line.
    EXPECT_EQ(describe(setPoint->Constraints.Range.LowerLimit),
              "IfConditional:\n IF HR_UNIT = 1\n\t THEN -580\n\t ELSE -500");
    EXPECT_EQ(describe(setPoint->Constraints.Range.UpperLimit), "Expression:HR_MAX");
    const VisualFormatting& formatting = setPoint->VisualFormatting;
    EXPECT_EQ(describe(formatting.ValueTransformation.TransformationFormulae), "Expression:VALUE / 10");
    EXPECT_EQ(describe(formatting.ValueTransformation.ReverseFormulae), "Expression:VALUE * 10");
    // "SourceType" in the file is not read: the source is always "int".
    EXPECT_EQ(formatting.TypeConversion.SourceType, "int");
    EXPECT_EQ(formatting.TypeConversion.TargetType, "float");
    // The representation element chooses the ComplexRepresentation subclass. A decimal
    // representation keeps its exponent as the text "-1", not as a number.
    const auto* decimal = as<DecimalFormatting>(formatting.ComplexRepresentation);
    ASSERT_TRUE(decimal);
    EXPECT_EQ(decimal->Exponent, "-1");
    // The prefix keeps its trailing space and the suffix its leading space, so affix text is not
    // trimmed. The suffix holds a non-ASCII degree sign, so the expected QString is built from
    // UTF-8.
    EXPECT_EQ(formatting.AffixAppend.Prefix, "SP ");
    EXPECT_EQ(formatting.AffixAppend.Suffix, QString::fromUtf8(" °C"));

    // Positions count from zero. In the switch, the first case gives 5 itself and the second,
    // having no Value, becomes 1. Register 1 has no rules of its own, so Displayable and
    // LowerLimit fall back to "true" and its write rules are plain base-class objects.
    const Register& mode = *device.Registers.Registers[1];
    // Cases and enumeration entries without "Value" take their position.
    EXPECT_EQ(
        describe(mode.Constraints.Access.Writable),
        "SwitchConditional:\n SWITCH HR_LEVEL\n\t CASE 5 : true\n\t CASE 1 : false\n\t DEFAULT: HR_LOCK = 0");
    EXPECT_EQ(describe(mode.Constraints.Access.Displayable), "Expression:true");
    EXPECT_EQ(describe(mode.Constraints.Range.LowerLimit), "Expression:true");
    EXPECT_EQ(typeid(*mode.SpecialDependency.AfterWriteRules), typeid(AfterWriteRule));
    EXPECT_EQ(typeid(*mode.SpecialDependency.BeforeWriteRules), typeid(BeforeWriteRule));
    const auto* enumeration = as<Enumeration>(mode.VisualFormatting.ComplexRepresentation);
    ASSERT_TRUE(enumeration);
    ASSERT_EQ(enumeration->Associations.size(), 3);
    // Explicit values do not shift positions. The first entry becomes "0", the second keeps its
    // own 7, and the third becomes "2" from its index, not 8.
    EXPECT_EQ(enumeration->Associations[0]->Value, "0");
    EXPECT_EQ(enumeration->Associations[0]->Representation, "Off");
    EXPECT_EQ(enumeration->Associations[1]->Value, "7");
    EXPECT_EQ(enumeration->Associations[2]->Value, "2");
    EXPECT_EQ(enumeration->Associations[2]->Representation, "Cool");

    // A virtual register is made of parts listed in file order, each naming a register and
    // carrying an expression, here VALUE for the low part.
    const auto* serial = as<VirtualRegister>(device.Registers.Registers[2]);
    ASSERT_TRUE(serial);
    EXPECT_EQ(serial->Information->UniqueIdentifier, "VR_SERIAL");
    EXPECT_EQ(serial->Information->Mnemonic, "SER");
    EXPECT_EQ(serial->Information->ExpandedName, "Serial number");
    ASSERT_EQ(serial->Composition.size(), 2);
    EXPECT_EQ(serial->Composition[0]->RegisterIdentifier, "HR_SERIAL_HIGH");
    EXPECT_EQ(serial->Composition[1]->RegisterIdentifier, "HR_SERIAL_LOW");
    EXPECT_EQ(serial->Composition[1]->Expression.Text, "VALUE");

    // Configuration registers are stored as the identifier strings given in the file; nothing here
    // resolves them to register objects.
    EXPECT_EQ(device.Registers.IdentificationRegisters.DeviceIdentifier, "HR_ID");
    EXPECT_EQ(device.Registers.IdentificationRegisters.HardwareVersion, "HR_HW");
    EXPECT_EQ(device.Registers.IdentificationRegisters.FirmwareVersion, "HR_FW");
    EXPECT_EQ(device.Registers.CommunicationRegisters.Address, "HR_ADDRESS");
    EXPECT_EQ(device.Registers.ProtectionRegisters.Autentication, "HR_AUTH");
    EXPECT_EQ(device.Registers.ProtectionRegisters.Personalization, "HR_PERS");

    // Each serial option is a list with one entry per Value element, in file order: 9600 then
    // 19200 for baud rates.
    ASSERT_EQ(device.Communication.SupportedConfiguration.size(), 1);
    const SerialParameters& serialParameters = *device.Communication.SupportedConfiguration[0];
    EXPECT_EQ(serialParameters.BaudRate, QList<qint32>({9600, 19200}));
    EXPECT_EQ(serialParameters.DataBits, QList<qint32>({8}));
    // For parity below, none gives 0, even/par/2 give 2, and odd/impar/1 give 1. The capitalised
    // Even and ODD fall to 0 like none.
    EXPECT_EQ(serialParameters.StopBits, QList<qint32>({1, 2}));
    // none even par 2 odd impar 1 Even ODD: the words are case-sensitive here.
    EXPECT_EQ(serialParameters.Parity, QList<qint32>({0, 2, 2, 2, 1, 1, 1, 0, 0}));
    ASSERT_EQ(device.Communication.SupportedProtocols.size(), 1);
    const auto* modbus = as<ModbusRTUParameters>(device.Communication.SupportedProtocols[0]);
    ASSERT_TRUE(modbus);
    // The fixture writes AllowsMultipleWrite as "TRUE" and AllowsMultipleRead as "0", giving true
    // and false.
    EXPECT_TRUE(modbus->AllowsMultipleWrite);
    EXPECT_FALSE(modbus->AllowsMultipleRead);
    EXPECT_EQ(modbus->DefaultWriteCommand, 16);
    EXPECT_EQ(modbus->DefaultReadCommand, 3);
    // The cast is unchecked, so this loop requires every command in the fixture to be a
    // ModbusRTUCommand. The codes keep file order: 3, 16, 70.
    QList<qint32> codes;
    for (const Ptr<Command>& command : device.Communication.SupportedCommands)
        codes.append(static_cast<const ModbusRTUCommand&>(*command).Code);
    EXPECT_EQ(codes, QList<qint32>({3, 16, 70}));
}

// Variants of the complete file that stay readable.
struct ReadableVariant {
    // Shown by SCOPED_TRACE, so a failed expectation names the variant.
    const char* name;
    // Text searched for in the complete fixture; it must occur verbatim.
    const char* passage;
    // Text put in its place; an empty string deletes the passage.
    const char* replacement;
    // Run only after a read that reported no failure.
    std::function<void(const Device&)> check;
};

// Each variant edits one passage of the complete fixture, must still read without failure, and
// then runs its own check against the device read.
TEST_F(CurrentFormat, ReadableVariants) {
    const ReadableVariant variants[] = {
        {"hardware version falls back on the firmware version", "<HardwareVersion>3</HardwareVersion>", "",
         [](const Device& d) { EXPECT_EQ(d.Identification.HardwareVersion, 12); }},
        {"no font name gives the default font", "<SpecialFontName>SevenSegments</SpecialFontName>", "",
         [](const Device& d) { EXPECT_EQ(d.Identification.SpecialFontName, "LiquidCrystalKelda"); }},
        {"an empty font name stays empty", "<SpecialFontName>SevenSegments</SpecialFontName>",
         "<SpecialFontName/>", [](const Device& d) { EXPECT_EQ(d.Identification.SpecialFontName, ""); }},
        {"any other version is this format", "<Device version=\"6\">", "<Device version=\"7\">",
         [](const Device& d) { EXPECT_EQ(d.Identification.DeviceIdentifier, 120); }},
        {"a 16-bit field keeps the low 16 bits", "<Address>16</Address>", "<Address>70000</Address>",
         [](const Device& d) {
             // Confirms index 0 is still the set point, so the unchecked cast below reads the
             // right register's address.
             EXPECT_EQ(d.Registers.Registers[0]->information()->UniqueIdentifier, "HR_SETPOINT");
             // 70000 does not fit in 16 bits. Keeping the low 16 bits gives 70000 - 65536 = 4464,
             // with no failure reported.
             EXPECT_EQ(static_cast<PhysicalInformation*>(d.Registers.Registers[0]->information())->Address,
                       4464);
         }},
        {"a negative 16-bit value wraps", "<DeviceIdentifier>120</DeviceIdentifier>",
         "<DeviceIdentifier>-1</DeviceIdentifier>",
         [](const Device& d) { EXPECT_EQ(d.Identification.DeviceIdentifier, 65535); }},
        {"numbers may have white space and a sign around them", "<DefaultReadCommand>3</DefaultReadCommand>",
         "<DefaultReadCommand>\n  +3 \n</DefaultReadCommand>",
         [](const Device& d) {
             // The text "\n  +3 \n" is trimmed and its plus sign accepted, giving 3 like the
             // fixture's own value.
             EXPECT_EQ(static_cast<const ModbusRTUParameters&>(*d.Communication.SupportedProtocols[0])
                           .DefaultReadCommand,
                       3);
         }},
        {"booleans in any case or as numbers", "<AllowsMultipleRead>0</AllowsMultipleRead>",
         "<AllowsMultipleRead>-2</AllowsMultipleRead>",
         [](const Device& d) {
             // "-2" reads as true while the fixture's "0" reads as false. Words such as "yes" are
             // refused, as the unreadable cases show.
             EXPECT_TRUE(static_cast<const ModbusRTUParameters&>(*d.Communication.SupportedProtocols[0])
                             .AllowsMultipleRead);
         }},
        {"an empty before-write rule still asks for confirmation",
         "<PreWriteValidation>\n              <RequestUserConfirmation>\n                <Message>Change the "
         "set "
         "point?</Message>\n              </RequestUserConfirmation>\n            </PreWriteValidation>",
         "",
         [](const Device& d) {
             // Deleting the whole PreWriteValidation block still yields a RequestUserConfirmation,
             // now with an empty message. Register 1, which has no rule at all, gets a plain
             // BeforeWriteRule instead.
             const auto* rule = dynamic_cast<const RequestUserConfirmation*>(
                 d.Registers.Registers[0]->SpecialDependency.BeforeWriteRules.get());
             ASSERT_TRUE(rule);
             EXPECT_EQ(rule->Message, "");
         }},
        {"the first child decides the rule", "<RegistersList>", "<Something/><RegistersList>",
         [](const Device& d) {
             // An unknown first element turns the rule into ClearCachedRegisterValues although a
             // RegistersList follows; only the first child is looked at.
             EXPECT_EQ(typeid(*d.Registers.Registers[0]->SpecialDependency.AfterWriteRules),
                       typeid(ClearCachedRegisterValues));
         }},
        {"an empty range gives two empty statements",
         "<UpperLimit><Expression>HR_MAX</Expression></UpperLimit>", "<UpperLimit/>",
         [](const Device& d) {
             // "<UpperLimit/>" gives the bare "Statement:", not the "Expression:true" that
             // register 1 gets for a limit it does not give.
             EXPECT_EQ(describe(d.Registers.Registers[0]->Constraints.Range.UpperLimit), "Statement:");
         }},
    };
    // The check is skipped after a refused read, because the checks index Registers[0] and
    // SupportedProtocols[0] and must not run on a device the read refused.
    for (const ReadableVariant& variant : variants) {
        SCOPED_TRACE(variant.name);
        QString failure;
        const Device device =
            readDocument(withReplaced(completeFixture, variant.passage, variant.replacement), &failure);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        if (failure.isEmpty())
            variant.check(device);
    }
}

// Statement elements, with the comment and text-node choices: a comment is
// no node; a stray text is the first child node and names no statement.
TEST_F(CurrentFormat, AbsentElements) {
    // Renaming an element hides it from the reader without touching its content, so each read
    // isolates one absent element.
    QString failure;
    // Hiding VirtualRegisters is no failure; only the two physical registers remain.
    Device device = readDocument(withElementRenamed(completeFixture, "VirtualRegisters", "Other"), &failure);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(device.Registers.Registers.size(), 2) << "no virtual registers";

    // A missing container reads as present and empty.
    device = readDocument(withElementRenamed(completeFixture, "CommunicationRegisters", "Other"), &failure);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // Only the hidden container's field is empty; its sibling IdentificationRegisters still reads
    // as usual.
    EXPECT_EQ(device.Registers.CommunicationRegisters.Address, "");
    EXPECT_EQ(device.Registers.IdentificationRegisters.DeviceIdentifier, "HR_ID");

    // Protection is required. Hiding it refuses the whole read, giving the default device, and the
    // message names the required leaf under it, not the renamed element.
    device = readDocument(withElementRenamed(completeFixture, "Protection", "Other"), &failure);
    EXPECT_TRUE(isDefaultDevice(device));
    EXPECT_EQ(failure, "Device/Protection/DefaultPassword: missing");
}

// Each case replaces register 0's Writable. Names match in any case (EXPRESSION, conditional, if,
// SWITCH), and an unknown or empty element gives the bare "Statement:". A stray leading text node
// also gives "Statement:", while a comment is skipped.
TEST_F(CurrentFormat, StatementElements) {
    const struct {
        // Markup put in place of the fixture's Writable element.
        const char* writable;
        // The describe rendering expected for that markup.
        const char* expected;
    } cases[] = {
        {"<Writable/>", "Statement:"},
        {"<Writable><Other>1</Other></Writable>", "Statement:"},
        {"<Writable><EXPRESSION>X</EXPRESSION></Writable>", "Expression:X"},
        {"<Writable><!-- comment --><Expression>X</Expression></Writable>", "Expression:X"},
        {"<Writable>stray<Expression>X</Expression></Writable>", "Statement:"},
        {"<Writable><Expression> X </Expression></Writable>", "Expression: X "},
        {"<Writable><Expression>a<b/>c</Expression></Writable>", "Expression:ac"},
        {"<Writable><Expression>a &lt; <![CDATA[<b>]]></Expression></Writable>", "Expression:a < <b>"},
        {"<Writable><Conditional/></Writable>", "Conditional:"},
        {"<Writable><conditional><Loop/></conditional></Writable>", "Conditional:"},
        {"<Writable><Conditional><if><Condition>bare</Condition><Then><Expression>1</Expression></Then></if>"
         "</Conditional></Writable>",
         "IfConditional:\n IF bare\n\t THEN 1\n\t ELSE "},
        {"<Writable><Conditional><SWITCH><Selector>S</Selector><Cases><C><Statement/></C><C><Value>9</Value>"
         "</C></Cases></SWITCH></Conditional></Writable>",
         "SwitchConditional:\n SWITCH S\n\t CASE 0 : \n\t CASE 9 : \n\t DEFAULT: "},
    };
    // Expression text keeps its spaces (" X "), joins text around child elements ("a<b/>c" gives
    // "ac"), and decodes entities and CDATA. A Conditional that is empty or holds an unknown child
    // gives "Conditional:". An If without Else renders an empty ELSE.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.writable);
        QString failure;
        const Device device = readDocument(
            withReplaced(completeFixture, "<Writable><Expression>HR_LOCK = 0</Expression></Writable>",
                         entry.writable),
            &failure);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        if (failure.isEmpty()) {
            // A Condition may hold bare text ("bare"). Switch cases count regardless of their
            // element name ("C"): the first, without Value, becomes 0 and the second keeps 9, with
            // an empty default.
            EXPECT_EQ(describe(device.Registers.Registers[0]->Constraints.Access.Writable), entry.expected);
        }
    }
}

// A statement nested N deep: If within If, the innermost an expression.
QByteArray nestedStatement(int depth) {
    // Opening and closing tags are built in step, so every level is balanced.
    QByteArray opening;
    QByteArray closing;
    // The innermost expression counts as one level, so depth 3 gives two If wrappers around
    // <Expression>x</Expression>, and depth 1 gives just the expression.
    for (int level = 1; level < depth; ++level) {
        // Each If has a plain expression condition and an empty Else, so only the depth differs
        // between calls.
        opening += "<Conditional><If><Condition><Expression>c</Expression></Condition><Then>";
        closing += "</Then><Else/></If></Conditional>";
    }
    // Wrapped in Writable so it can stand in for the fixture's Writable passage.
    return "<Writable>" + opening + "<Expression>x</Expression>" + closing + "</Writable>";
}

// Exactly MaxStatementDepth levels still read. One more, or 20000, is refused with the default
// device and a message naming 64, which assumes MaxStatementDepth is 64.
TEST_F(CurrentFormat, StatementNestingIsBounded) {
    const QByteArray passage = "<Writable><Expression>HR_LOCK = 0</Expression></Writable>";
    QString failure;
    const Device deepest =
        readDocument(withReplaced(completeFixture, passage, nestedStatement(MaxStatementDepth)), &failure);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // kindOf reports only the outermost statement's kind.
    EXPECT_EQ(kindOf(deepest.Registers.Registers[0]->Constraints.Access.Writable), "IfConditional");

    // The failure string is reused, so each refused read must overwrite the previous message for
    // the contains check to mean anything.
    for (int depth : {MaxStatementDepth + 1, 20000}) {
        const Device tooDeep =
            readDocument(withReplaced(completeFixture, passage, nestedStatement(depth)), &failure);
        EXPECT_TRUE(isDefaultDevice(tooDeep));
        EXPECT_TRUE(failure.contains("nested more than 64 deep")) << failure.toStdString();
    }
}

// Variants that make the file unreadable, with the reason reported.
TEST_F(CurrentFormat, UnreadableFilesGiveTheDefaultDeviceAndNameThePlace) {
    const struct {
        // Passage of the complete fixture to replace.
        const char* passage;
        // Its replacement; empty deletes the passage.
        const char* replacement;
        // Text the failure must contain; some entries are only the tail of a path.
        const char* failure;
    } cases[] = {
        {"<Device version=\"6\">", "<Device>", "Device: no attribute 'version'"},
        {"<Device version=\"6\">", "<Device version=\"6a\">",
         "Device: attribute 'version' is not an integer: '6a'"},
        {"<Address>16</Address>", "<Address>x</Address>",
         "Device/Registers/PhysicalRegisters/Register[1]/PhysicalInformation/Address: not an integer: 'x'"},
        {"<FirmwareVersion>12</FirmwareVersion>", "", "Device/Identification/FirmwareVersion: missing"},
        {"<Version>2</Version>", "<Version></Version>", "Device/Identification/Version: not an integer: ''"},
        {"<DeviceIdentifier>120</DeviceIdentifier>", "<DeviceIdentifier>0x78</DeviceIdentifier>",
         "Device/Identification/DeviceIdentifier: not an integer: '0x78'"},
        {"<DefaultPassword>1234</DefaultPassword>", "<DefaultPassword/>",
         "Device/Protection/DefaultPassword: empty"},
        {"<Autentication>HR_AUTH</Autentication>", "",
         "Device/Registers/ConfigurationRegisters/ProtectionRegisters/Autentication: missing"},
        {"<AllowsMultipleRead>0</AllowsMultipleRead>", "<AllowsMultipleRead>yes</AllowsMultipleRead>",
         "Device/Communication/SupportedProtocols/ModbusRTU/AllowsMultipleRead: not a boolean: 'yes'"},
        {"<AllowsMultipleWrite>TRUE</AllowsMultipleWrite>", "",
         "Device/Communication/SupportedProtocols/ModbusRTU/AllowsMultipleWrite: missing"},
        {"<DefaultWriteCommand>16</DefaultWriteCommand>",
         "<DefaultWriteCommand>2147483648</DefaultWriteCommand>",
         "DefaultWriteCommand: not an integer: '2147483648'"},
        {"<Value>9600</Value>", "<Value>fast</Value>",
         "Device/Communication/SupportedConfiguration/Serial/BaudRate/Value[1]: not an integer: 'fast'"},
        {"<Value>odd</Value>", "<Value/>",
         "Device/Communication/SupportedConfiguration/Serial/Parity/Value[5]: empty"},
        {"<Code>70</Code>", "<Code>7O</Code>", "SupportedCommands/ModbusRTU/Code[3]: not an integer: '7O'"},
        {"<Part>HR_SERIAL_LOW</Part>", "<Part></Part>", "Composition/Concatenation/Part[2]: empty"},
        {"<Register>HR_OUTPUT</Register>", "<Register/>", "RegistersList/Register[1]: empty"},
        {"<Expression>VALUE / 10</Expression>", "<Expression/>", "TransformationFormulae/Expression: empty"},
        {"<Expression>HR_UNIT = 1</Expression>", "", "LowerLimit/Conditional/If/Condition/*: missing"},
        {"<Selector>HR_LEVEL</Selector>", "<Selector><Expression>HR_LEVEL</Expression></Selector>",
         "Switch/Selector: empty"},
        {"<Value>5</Value>", "<Value> </Value>", "Switch/Cases/Case[1]/Value: empty"},
        {"</Device>", "", "not an XML document"},
    };
    // Every case must give the default device, never a partly filled one. Numbers refuse "0x78",
    // "7O" and 2147483648, which is one past the largest 32-bit signed value and is refused rather
    // than wrapped, unlike the 16-bit fields.
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(entry.passage) + " -> " + entry.replacement);
        QString failure;
        const Device device =
            readDocument(withReplaced(completeFixture, entry.passage, entry.replacement), &failure);
        // Whitespace is trimmed before the empty test, since "<Value> </Value>" counts as empty. A
        // Selector holding only an element has no text and is reported empty.
        EXPECT_TRUE(isDefaultDevice(device));
        // Indexes in paths count from 1 among same-named siblings: Value[5] is the fifth parity
        // word, odd, and Code[3] is the third command.
        EXPECT_TRUE(failure.contains(QString::fromUtf8(entry.failure))) << failure.toStdString();
    }
    // The place is named from the root down when the file gives the path.
    QString failure;
    // 17 is the second register's address, so the path names Register[2].
    readDocument(withReplaced(completeFixture, "<Address>17</Address>", "<Address>x</Address>"), &failure);
    // Compared exactly, which pins the full path from the Device root down to the leaf.
    EXPECT_EQ(failure, "Device/Registers/PhysicalRegisters/Register[2]/PhysicalInformation/Address: not an "
                       "integer: 'x'");
}

// In this fixture comments stand where elements are expected, and each spot reads as if the
// comment were absent. The rule is AddressInterval 1 to 2, the second enumeration entry takes
// position 1, the limits are bare statements and there are no commands.
TEST_F(CurrentFormat, CommentsAreNotNodes) {
    // No failure string is passed, so success is judged only by the content checks below.
    const Device device = readDeviceDescription(descriptionFixturePath("comment_where_element_expected.kdd"));
    ASSERT_EQ(device.Registers.Registers.size(), 1);
    const Register& reg = *device.Registers.Registers[0];
    const auto* interval = dynamic_cast<const AddressInterval*>(reg.SpecialDependency.AfterWriteRules.get());
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->FirstAddress, 1);
    EXPECT_EQ(interval->LastAddress, 2);
    EXPECT_EQ(describe(reg.Constraints.Access.Writable), "Expression:HR_LOCK = 0");
    EXPECT_EQ(describe(reg.Constraints.Range.LowerLimit), "Statement:");
    EXPECT_EQ(describe(reg.Constraints.Range.UpperLimit), "Statement:");
    const auto* enumeration =
        dynamic_cast<const Enumeration*>(reg.VisualFormatting.ComplexRepresentation.get());
    ASSERT_TRUE(enumeration);
    ASSERT_EQ(enumeration->Associations.size(), 2);
    EXPECT_EQ(enumeration->Associations[1]->Value, "1");
    EXPECT_EQ(enumeration->Associations[1]->Representation, "One");
    EXPECT_TRUE(device.Communication.SupportedCommands.isEmpty());
}

// The fixture's entities would grow to gigabytes: refused. Entities within
// the bound are expanded; an external one is never fetched.
TEST_F(CurrentFormat, DocumentTypeEntitiesAreExpandedWithinABoundAndNeverFetched) {
    QString failure;
    Device device =
        readDeviceDescription(descriptionFixturePath("doctype_with_entity_declarations.kdd"), &failure);
    // The unchanged fixture is refused before its entities are built up; the message begins with
    // the file name.
    EXPECT_TRUE(isDefaultDevice(device));
    EXPECT_TRUE(failure.startsWith("doctype_with_entity_declarations.kdd: its entities expand to more than"))
        << failure.toStdString();

    // The bounded variant swaps the reference to lol9 for lol1 and the external entity for lol,
    // leaving only small internal expansions.
    const QByteArray bounded =
        withReplaced(withReplaced(descriptionFixture("doctype_with_entity_declarations.kdd"),
                                  "<ProductName>&lol9;</ProductName>", "<ProductName>&lol1;</ProductName>"),
                     "<ComercialName>&secret;</ComercialName>", "<ComercialName>&lol;</ComercialName>");
    // The failure string still holds the refusal above, so this assertion also requires a
    // successful read to clear it.
    device = readDeviceDescriptionFromMemory(bounded, &failure);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(device.Identification.DeviceIdentifier, 4);
    // lol1 expands to ten copies of lol, so declared entities nest and are expanded in full within
    // the bound.
    EXPECT_EQ(device.About.ProductName, QStringLiteral("lol").repeated(10));
    EXPECT_EQ(device.About.ComercialName, "lol");
    EXPECT_EQ(device.About.Description, "A & B A");

    // Putting the external entity back refuses the whole file, although everything else stays
    // within the bound.
    device = readDeviceDescriptionFromMemory(withReplaced(bounded, "<ComercialName>&lol;</ComercialName>",
                                                          "<ComercialName>&secret;</ComercialName>"),
                                             &failure);
    EXPECT_TRUE(isDefaultDevice(device));
    EXPECT_TRUE(
        failure.startsWith("the entity &secret; is declared as an external file, which is never read"))
        << failure.toStdString();
}

// ---------------------------------------------------------------------------
// Base registers

class BaseRegisters : public DataFolderTest {
protected:
    // Reads the inheritance fixture before each test. A fatal assertion in SetUp stops gtest from
    // running the test body, so no test inspects a refused read.
    void SetUp() override {
        DataFolderTest::SetUp();
        QString failure;
        device = readDeviceDescription(descriptionFixturePath("base_register_inheritance.kdd"), &failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
    // Filled by SetUp and read by every test of this fixture.
    Device device;
};

// EXPECT_EQ on the smart pointers compares identity, so a register that inherits everything holds
// BASE's very objects, not copies. TargetType and Prefix are plain values compared by content.
TEST_F(BaseRegisters, InheritingEverythingSharesTheBaseObjects) {
    const Register& base = registerNamed(device, "BASE");
    const Register& heir = registerNamed(device, "INHERITS_ALL");
    EXPECT_EQ(heir.SpecialDependency.BaseRegister, "BASE");
    EXPECT_EQ(heir.SpecialDependency.AfterWriteRules, base.SpecialDependency.AfterWriteRules);
    EXPECT_EQ(heir.SpecialDependency.BeforeWriteRules, base.SpecialDependency.BeforeWriteRules);
    EXPECT_EQ(heir.Constraints.Access.Writable, base.Constraints.Access.Writable);
    EXPECT_EQ(heir.Constraints.Access.Displayable, base.Constraints.Access.Displayable);
    EXPECT_EQ(heir.Constraints.Access.Dynamic, base.Constraints.Access.Dynamic);
    EXPECT_EQ(heir.Constraints.Range.LowerLimit, base.Constraints.Range.LowerLimit);
    EXPECT_EQ(heir.Constraints.Range.UpperLimit, base.Constraints.Range.UpperLimit);
    const VisualFormatting& baseFormat = base.VisualFormatting;
    EXPECT_EQ(heir.VisualFormatting.ValueTransformation.TransformationFormulae,
              baseFormat.ValueTransformation.TransformationFormulae);
    EXPECT_EQ(heir.VisualFormatting.ComplexRepresentation, baseFormat.ComplexRepresentation);
    EXPECT_EQ(heir.VisualFormatting.TypeConversion.TargetType, "float");
    EXPECT_EQ(heir.VisualFormatting.AffixAppend.Prefix, "<");

    // A change of a shared statement is seen through both registers.
    static_cast<Expression&>(*base.Constraints.Access.Writable).Text = "CHANGED";
    // base is a const reference, but the pointer's target is not const, so the cast above can
    // write through it.
    EXPECT_EQ(statementText(heir.Constraints.Access.Writable), "CHANGED");
}

// Parts given by the register replace only themselves. The lower-case addressinterval element
// still gives an AddressInterval, 10 to 20, while the before-write rule stays shared with BASE.
TEST_F(BaseRegisters, PartsGivenReplaceOnlyThemselves) {
    const Register& base = registerNamed(device, "BASE");
    const Register& heir = registerNamed(device, "INHERITS_PARTLY");
    const auto* interval = dynamic_cast<const AddressInterval*>(heir.SpecialDependency.AfterWriteRules.get());
    ASSERT_TRUE(interval) << "lower-case addressinterval is an address interval";
    EXPECT_EQ(interval->FirstAddress, 10);
    EXPECT_EQ(interval->LastAddress, 20);
    EXPECT_EQ(heir.SpecialDependency.BeforeWriteRules, base.SpecialDependency.BeforeWriteRules);
    // A present "Access" takes its defaults from nowhere but itself.
    EXPECT_EQ(describe(heir.Constraints.Access.Writable), "Expression:OWN_W");
    // Access is given with only Writable, so Displayable and Dynamic take the defaults true and
    // false, not BASE's objects.
    EXPECT_EQ(describe(heir.Constraints.Access.Displayable), "Expression:true");
    EXPECT_EQ(describe(heir.Constraints.Access.Dynamic), "Expression:false");
    EXPECT_EQ(heir.Constraints.Range.LowerLimit, base.Constraints.Range.LowerLimit);
    // VisualFormatting is inherited member by member: the own prefix "[" replaces BASE's, while
    // ReverseFormulae and ComplexRepresentation stay shared.
    EXPECT_EQ(heir.VisualFormatting.AffixAppend.Prefix, "[");
    EXPECT_EQ(heir.VisualFormatting.ValueTransformation.ReverseFormulae,
              base.VisualFormatting.ValueTransformation.ReverseFormulae);
    EXPECT_EQ(heir.VisualFormatting.ComplexRepresentation, base.VisualFormatting.ComplexRepresentation);
    EXPECT_EQ(heir.VisualFormatting.TypeConversion.TargetType, "float");
}

// For each of these three registers the base is not among the registers read so far. The result is
// bare statements and base-class rule objects, not the "Expression:true" defaults a register
// without a base gets.
TEST_F(BaseRegisters, BaseNotYetReadIsAPlainRegister) {
    for (const char* name : {"USES_LATER", "MISSING_BASE", "V_SELF"}) {
        SCOPED_TRACE(name);
        const Register& reg = registerNamed(device, name);
        EXPECT_EQ(describe(reg.Constraints.Access.Writable), "Statement:");
        EXPECT_EQ(describe(reg.Constraints.Access.Dynamic), "Statement:");
        EXPECT_EQ(describe(reg.Constraints.Range.LowerLimit), "Statement:");
        EXPECT_EQ(describe(reg.Constraints.Range.UpperLimit), "Statement:");
        EXPECT_EQ(typeid(*reg.SpecialDependency.AfterWriteRules), typeid(AfterWriteRule));
        EXPECT_EQ(typeid(*reg.SpecialDependency.BeforeWriteRules), typeid(BeforeWriteRule));
        EXPECT_EQ(typeid(*reg.VisualFormatting.ComplexRepresentation), typeid(ComplexRepresentation));
    }
}

// With an empty BaseRegister, the defaults apply: Writable, Displayable and both limits true, and
// Dynamic false.
TEST_F(BaseRegisters, WithoutBaseTheDefaultsApply) {
    for (const char* name : {"LATER", "EMPTY_DEPENDENCY"}) {
        SCOPED_TRACE(name);
        const Register& reg = registerNamed(device, name);
        EXPECT_TRUE(reg.SpecialDependency.BaseRegister.isEmpty());
        EXPECT_EQ(describe(reg.Constraints.Access.Writable), "Expression:true");
        EXPECT_EQ(describe(reg.Constraints.Access.Displayable), "Expression:true");
        EXPECT_EQ(describe(reg.Constraints.Access.Dynamic), "Expression:false");
        EXPECT_EQ(describe(reg.Constraints.Range.LowerLimit), "Expression:true");
        EXPECT_EQ(describe(reg.Constraints.Range.UpperLimit), "Expression:true");
    }
}

// The index argument selects among same-named registers, 1 and 2 here. The first BASE is the one
// shared, and the second keeps its own SECOND_W.
TEST_F(BaseRegisters, FirstOfSameNamedRegistersIsTheBase) {
    EXPECT_EQ(registerNamed(device, "INHERITS_FIRST").Constraints.Access.Writable,
              registerNamed(device, "BASE", 1).Constraints.Access.Writable);
    EXPECT_EQ(describe(registerNamed(device, "BASE", 2).Constraints.Access.Writable), "Expression:SECOND_W");
}

TEST_F(BaseRegisters, CompositionComesOnlyFromAVirtualBase) {
    // The casts are unchecked, so these names must be virtual registers in the fixture.
    const auto& base = static_cast<const VirtualRegister&>(registerNamed(device, "V_BASE"));
    const auto& heir = static_cast<const VirtualRegister&>(registerNamed(device, "V_INHERITS"));
    ASSERT_EQ(heir.Composition.size(), 2);
    // The first part is BASE's own object; the second is the heir's own HR_B.
    EXPECT_EQ(heir.Composition[0], base.Composition[0]);
    EXPECT_EQ(heir.Composition[1]->RegisterIdentifier, "HR_B");
    // A virtual register whose base is physical gets no composition, yet still shares that base's
    // Writable.
    const auto& fromPhysical = static_cast<const VirtualRegister&>(registerNamed(device, "V_FROM_PHYSICAL"));
    EXPECT_TRUE(fromPhysical.Composition.isEmpty());
    EXPECT_EQ(fromPhysical.Constraints.Access.Writable,
              registerNamed(device, "BASE").Constraints.Access.Writable);
}

TEST_F(BaseRegisters, RegistersReadSoFarAreForgottenAfterEachFile) {
    // After each read the registers read so far are forgotten. A lookup miss then returns a blank
    // register, not null, whose information() is null.
    EXPECT_EQ(findReadRegister("BASE")->information(), nullptr);
    // Also after a file that fails half-way through its registers.
    QString failure;
    // Replacing LATER's address with "five" makes the read fail inside the register list. Even
    // then, BASE must not stay findable.
    readDocument(withReplaced(descriptionFixture("base_register_inheritance.kdd"),
                              "<UniqueIdentifier>LATER</UniqueIdentifier><Address>5</Address>",
                              "<UniqueIdentifier>LATER</UniqueIdentifier><Address>five</Address>"),
                 &failure);
    EXPECT_FALSE(failure.isEmpty());
    const Ptr<Register> found = findReadRegister("BASE");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->information(), nullptr);
    // The blank register from a missed lookup has bare statements, not the "Expression:true"
    // defaults.
    EXPECT_EQ(describe(found->Constraints.Access.Writable), "Statement:");
}

} // namespace
