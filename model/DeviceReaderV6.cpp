// The reader of the current description format (every version other than 1
// and 5); version 5 reads through it with a few parts switched off.
//
// A register may name a base register read earlier in the same file; every
// part it leaves out is then taken from the base register as the very same
// objects (statements, rules, representation, composition list).
#include "DeviceReader.h"
#include "DeviceReaderParts.h"

namespace {

Ptr<Statement> expressionOf(const char* text) { return std::make_shared<Expression>(QString::fromLatin1(text)); }

Access defaultAccess() {
    Access access;
    access.Writable = expressionOf("true");
    access.Displayable = expressionOf("true");
    access.Dynamic = expressionOf("false");
    return access;
}

Range defaultRange() {
    Range range;
    range.LowerLimit = expressionOf("true");
    range.UpperLimit = expressionOf("true");
    return range;
}

class CurrentFormatReader {
public:
    explicit CurrentFormatReader(const CurrentFormatDialect& dialect) : dialect_(dialect) {}

    Device read(const DescriptionNode& root);

private:
    DeviceIdentification readIdentification(const DescriptionNode& identification) const;
    void readRegisters(const DescriptionNode& registers, DeviceRegisters& result) const;
    Ptr<Register> readPhysicalRegister(const DescriptionNode& entry) const;
    Ptr<Register> readVirtualRegister(const DescriptionNode& entry) const;
    Ptr<Register> readSpecialDependency(const DescriptionNode& entry, SpecialDependency& dependency) const;
    Constraints readConstraints(const DescriptionNode& entry, const Register* base) const;
    VisualFormatting readVisualFormatting(const DescriptionNode& entry, const Register* base) const;

    CurrentFormatDialect dialect_;
};

// ---------------------------------------------------------------------------
// Statements

Ptr<Statement> readStatement(const DescriptionNode& element, int depth);

Ptr<Statement> readIf(const DescriptionNode& element, int depth) {
    auto result = std::make_shared<IfConditional>();
    // Normally an element "Expression"; a bare text is taken as well.
    result->Condition = Expression(element.container("Condition").firstChildNode().elementText());
    result->Then = readStatement(element.container("Then"), depth + 1);
    result->Else = readStatement(element.container("Else"), depth + 1);
    return result;
}

Ptr<Statement> readSwitch(const DescriptionNode& element, int depth) {
    auto result = std::make_shared<SwitchConditional>();
    result->Selector = Expression(element.container("Selector").elementText());
    element.container("Cases").forEachEntry([&](const DescriptionNode& entry, int position) {
        auto branch = std::make_shared<Case>();
        if (const std::optional<DescriptionNode> value = entry.optional("Value"))
            branch->Value = value->elementText();
        else
            branch->Value = QString::number(position);
        branch->Statement = readStatement(entry.container("Statement"), depth + 1);
        result->Cases.append(branch);
    });
    result->DefaultCase = readStatement(element.container("DefaultCase").container("Statement"), depth + 1);
    return result;
}

// A statement element: its first child node says which statement it holds.
Ptr<Statement> readStatement(const DescriptionNode& element, int depth) {
    if (depth > MaxStatementDepth)
        element.fail(QStringLiteral("statements nested more than %1 deep").arg(MaxStatementDepth));
    const DescriptionNode first = element.firstChildNode();
    if (first.nameIsIgnoringCase("Expression"))
        return std::make_shared<Expression>(first.elementText());
    if (first.nameIsIgnoringCase("Conditional")) {
        const DescriptionNode kind = first.firstChildNode();
        if (kind.nameIsIgnoringCase("If"))
            return readIf(kind, depth);
        if (kind.nameIsIgnoringCase("Switch"))
            return readSwitch(kind, depth);
        return std::make_shared<Conditional>();
    }
    return std::make_shared<Statement>();
}

Ptr<Statement> readStatement(const DescriptionNode& element) { return readStatement(element, 1); }

// An optional statement element with a default expression when it is absent.
Ptr<Statement> readStatementOr(const DescriptionNode& parent, const char* name, const char* defaultExpression) {
    if (const std::optional<DescriptionNode> element = parent.optional(name))
        return readStatement(*element);
    return expressionOf(defaultExpression);
}

// ---------------------------------------------------------------------------
// Write rules

Ptr<AfterWriteRule> readAfterWriteRule(const DescriptionNode& afterWriteRules) {
    const DescriptionNode rule =
        afterWriteRules.container("ModificationDependency").container("ClearCachedRegisterValues").firstChildNode();
    if (rule.nameIsIgnoringCase("RegistersList")) {
        auto list = std::make_shared<RegistersList>();
        rule.forEachEntry([&](const DescriptionNode& entry, int) { list->Registers.append(entry.elementText()); });
        return list;
    }
    if (rule.nameIsIgnoringCase("AddressInterval")) {
        const qint32 first = rule.container("FirstAddress").integer("Address");
        const qint32 last = rule.container("LastAddress").integer("Address");
        return std::make_shared<AddressInterval>(first, last);
    }
    return std::make_shared<ClearCachedRegisterValues>();
}

Ptr<BeforeWriteRule> readBeforeWriteRule(const DescriptionNode& beforeWriteRules) {
    const DescriptionNode confirmation =
        beforeWriteRules.container("PreWriteValidation").container("RequestUserConfirmation");
    return std::make_shared<RequestUserConfirmation>(confirmation.childText("Message"));
}

// ---------------------------------------------------------------------------
// Registers

// Fixes BaseRegister and the rules; returns the base register (a new plain
// Register when the named one has not been read), or null when none is named.
Ptr<Register> CurrentFormatReader::readSpecialDependency(const DescriptionNode& entry,
                                                         SpecialDependency& dependency) const {
    const std::optional<DescriptionNode> element = entry.optional("SpecialDependency");
    if (!element || !element->hasChildNodes())
        return nullptr;
    if (const std::optional<DescriptionNode> baseRegister = element->optional("BaseRegister"))
        dependency.BaseRegister = baseRegister->childText("UniqueIdentifier");
    Ptr<Register> base = dependency.BaseRegister.isEmpty() ? nullptr : findReadRegister(dependency.BaseRegister);

    if (const std::optional<DescriptionNode> after = element->optional("AfterWriteRules"))
        dependency.AfterWriteRules = readAfterWriteRule(*after);
    else if (base)
        dependency.AfterWriteRules = base->SpecialDependency.AfterWriteRules;

    // Version 5 has no before-write rules: never read, never inherited.
    if (dialect_.readsBeforeWriteRules) {
        if (const std::optional<DescriptionNode> before = element->optional("BeforeWriteRules"))
            dependency.BeforeWriteRules = readBeforeWriteRule(*before);
        else if (base)
            dependency.BeforeWriteRules = base->SpecialDependency.BeforeWriteRules;
    }
    return base;
}

Constraints CurrentFormatReader::readConstraints(const DescriptionNode& entry, const Register* base) const {
    const std::optional<DescriptionNode> element = entry.optional("Constraints");
    if (!element)
        return base ? base->Constraints : Constraints{defaultAccess(), defaultRange()};

    Constraints constraints;
    if (const std::optional<DescriptionNode> access = element->optional("Access")) {
        // The defaults of a present "Access" never come from the base register.
        constraints.Access.Writable = readStatementOr(*access, "Writable", "true");
        constraints.Access.Displayable = readStatementOr(*access, "Displayable", "true");
        constraints.Access.Dynamic = readStatementOr(*access, "Dynamic", "false");
    } else {
        constraints.Access = base ? base->Constraints.Access : defaultAccess();
    }

    if (const std::optional<DescriptionNode> range = element->optional("Range")) {
        // Without children both limits stay empty statements.
        if (range->hasChildNodes()) {
            constraints.Range.LowerLimit = readStatement(range->container("LowerLimit"));
            constraints.Range.UpperLimit = readStatement(range->container("UpperLimit"));
        }
    } else {
        constraints.Range = base ? base->Constraints.Range : defaultRange();
    }
    return constraints;
}

Ptr<ComplexRepresentation> readComplexRepresentation(const DescriptionNode& element) {
    if (const std::optional<DescriptionNode> enumeration = element.optional("Enumeration")) {
        auto result = std::make_shared<Enumeration>();
        enumeration->forEachEntry([&](const DescriptionNode& entry, int position) {
            auto association = std::make_shared<Association>();
            if (const std::optional<DescriptionNode> value = entry.optional("Value"))
                association->Value = value->text();
            else
                association->Value = QString::number(position);
            association->Representation = entry.childText("Representation");
            result->Associations.append(association);
        });
        return result;
    }
    if (const std::optional<DescriptionNode> decimal = element.optional("DecimalFormatting")) {
        auto result = std::make_shared<DecimalFormatting>();
        if (const std::optional<DescriptionNode> potentiation = decimal->optional("SimplePotentiation"))
            result->Exponent = potentiation->childText("Exponent");
        return result;
    }
    return std::make_shared<ComplexRepresentation>();
}

VisualFormatting CurrentFormatReader::readVisualFormatting(const DescriptionNode& entry, const Register* base) const {
    // Every part left out comes from the base register when one is named.
    VisualFormatting formatting = base ? base->VisualFormatting : VisualFormatting{};
    const std::optional<DescriptionNode> element = entry.optional("VisualFormatting");
    if (!element)
        return formatting;

    if (const std::optional<DescriptionNode> transformation = element->optional("ValueTransformation")) {
        formatting.ValueTransformation.TransformationFormulae =
            readStatement(transformation->container("TransformationFormulae"));
        formatting.ValueTransformation.ReverseFormulae = readStatement(transformation->container("ReverseFormulae"));
    }
    if (const std::optional<DescriptionNode> conversion = element->optional("TypeConversion")) {
        // A "SourceType" in the file is not read: the source is always "int".
        formatting.TypeConversion.SourceType = QStringLiteral("int");
        formatting.TypeConversion.TargetType = conversion->childText("TargetType");
    }
    if (const std::optional<DescriptionNode> representation = element->optional("ComplexRepresentation"))
        formatting.ComplexRepresentation = readComplexRepresentation(*representation);
    if (const std::optional<DescriptionNode> affix = element->optional("AffixAppend")) {
        formatting.AffixAppend.Prefix = affix->childText("Prefix");
        formatting.AffixAppend.Suffix = affix->childText("Suffix");
    }
    return formatting;
}

Ptr<Register> CurrentFormatReader::readPhysicalRegister(const DescriptionNode& entry) const {
    auto reg = std::make_shared<PhysicalRegister>();
    const DescriptionNode information = entry.container("PhysicalInformation");
    reg->Information->UniqueIdentifier = information.childText("UniqueIdentifier");
    reg->Information->Address = toField16(information.integer("Address"));
    reg->Information->Mnemonic = information.childText("Mnemonic");
    reg->Information->ExpandedName = information.childText("ExpandedName");
    reg->Information->Description = information.childText("Description");

    const Ptr<Register> base = readSpecialDependency(entry, reg->SpecialDependency);
    reg->Constraints = readConstraints(entry, base.get());
    reg->VisualFormatting = readVisualFormatting(entry, base.get());
    return reg;
}

Ptr<Register> CurrentFormatReader::readVirtualRegister(const DescriptionNode& entry) const {
    auto reg = std::make_shared<VirtualRegister>();
    const DescriptionNode information = entry.container("VirtualInformation");
    reg->Information->UniqueIdentifier = information.childText("UniqueIdentifier");
    reg->Information->Mnemonic = information.childText("Mnemonic");
    reg->Information->ExpandedName = information.childText("ExpandedName");
    reg->Information->Description = information.childText("Description");

    const Ptr<Register> base = readSpecialDependency(entry, reg->SpecialDependency);
    reg->Constraints = readConstraints(entry, base.get());
    if (const std::optional<DescriptionNode> composition = entry.optional("Composition")) {
        composition->container("Concatenation").forEachEntry([&](const DescriptionNode& part, int) {
            auto concatenation = std::make_shared<Concatenation>();
            concatenation->RegisterIdentifier = part.elementText();
            reg->Composition.append(concatenation);
        });
    } else if (const auto* virtualBase = dynamic_cast<const VirtualRegister*>(base.get())) {
        reg->Composition = virtualBase->Composition;
    }
    reg->VisualFormatting = readVisualFormatting(entry, base.get());
    return reg;
}

void CurrentFormatReader::readRegisters(const DescriptionNode& registers, DeviceRegisters& result) const {
    // Each register joins the registers read so far once it is complete, so
    // it can serve as the base of later ones but never of itself.
    registers.container("PhysicalRegisters").forEachEntry([&](const DescriptionNode& entry, int) {
        Ptr<Register> reg = readPhysicalRegister(entry);
        rememberReadRegister(reg);
        result.Registers.append(std::move(reg));
    });
    if (const std::optional<DescriptionNode> virtualRegisters = registers.optional("VirtualRegisters")) {
        virtualRegisters->forEachEntry([&](const DescriptionNode& entry, int) {
            Ptr<Register> reg = readVirtualRegister(entry);
            rememberReadRegister(reg);
            result.Registers.append(std::move(reg));
        });
    }

    const DescriptionNode configuration = registers.container("ConfigurationRegisters");
    const DescriptionNode identification = configuration.container("IdentificationRegisters");
    result.IdentificationRegisters.DeviceIdentifier = identification.childText("DeviceIdentifier");
    result.IdentificationRegisters.HardwareVersion = identification.childText("HardwareVersion");
    result.IdentificationRegisters.FirmwareVersion = identification.childText("FirmwareVersion");
    result.CommunicationRegisters.Address = configuration.container("CommunicationRegisters").childText("Address");
    const DescriptionNode protection = configuration.container("ProtectionRegisters");
    result.ProtectionRegisters.Autentication = protection.container("Autentication").elementText();
    result.ProtectionRegisters.Personalization = protection.container("Personalization").elementText();
}

DeviceIdentification CurrentFormatReader::readIdentification(const DescriptionNode& identification) const {
    DeviceIdentification result;
    if (dialect_.readsSpecialFontName)
        if (const std::optional<DescriptionNode> font = identification.optional("SpecialFontName"))
            result.SpecialFontName = font->text();
    result.FirmwareVersion = toField16(identification.integer("FirmwareVersion"));
    result.HardwareVersion = identification.optional("HardwareVersion")
                                 ? toField16(identification.integer("HardwareVersion"))
                                 : result.FirmwareVersion;
    result.Version = toField16(identification.integer("Version"));
    result.DeviceIdentifier = toField16(identification.integer("DeviceIdentifier"));
    return result;
}

Device CurrentFormatReader::read(const DescriptionNode& root) {
    const ReadRegistersScope registersReadSoFar;
    Device device;
    device.Identification = readIdentification(root.container("Identification"));
    device.About = readAbout(root.container("About"));
    device.DefaultPassword = root.container("Protection").container("DefaultPassword").elementText();
    readRegisters(root.container("Registers"), device.Registers);
    device.Communication = readCommunication(root.container("Communication"), dialect_.parityWords, false);
    forgetReadRegisters();
    device.ExtensionAddress = extensionAddressFor(device.Identification.DeviceIdentifier);
    return device;
}

} // namespace

// ---------------------------------------------------------------------------
// Shared with the older readers

About readAbout(const DescriptionNode& about) {
    About result;
    result.ProductName = about.childText("ProductName");
    result.ComercialName = about.childText("ComercialName");
    result.Description = about.childText("Description");
    return result;
}

qint32 parityCode(std::string_view word, ParityWords parityWords) {
    if (parityWords == ParityWords::Current) {
        if (word == "2" || word == "par" || word == "even")
            return 2;
        if (word == "1" || word == "impar" || word == "odd")
            return 1;
        return 0;
    }
    if (equalsIgnoringCase(word, "par") || equalsIgnoringCase(word, "even"))
        return 2;
    if (equalsIgnoringCase(word, "mpar") || equalsIgnoringCase(word, "odd"))
        return 1;
    return 0;
}

Communication readCommunication(const DescriptionNode& communication, ParityWords parityWords,
                                bool guardedEntries) {
    Communication result;

    const DescriptionNode serial = communication.container("SupportedConfiguration").container("Serial");
    auto parameters = std::make_shared<SerialParameters>();
    const auto readIntegers = [&](const char* name, QList<qint32>& into) {
        serial.container(name).forEachEntry(
            [&](const DescriptionNode& entry, int) { into.append(entry.elementInteger()); });
    };
    readIntegers("BaudRate", parameters->BaudRate);
    readIntegers("DataBits", parameters->DataBits);
    readIntegers("StopBits", parameters->StopBits);
    serial.container("Parity").forEachEntry([&](const DescriptionNode& entry, int) {
        const QByteArray word = entry.elementText().toUtf8();
        parameters->Parity.append(parityCode(std::string_view(word.constData(), word.size()), parityWords));
    });
    result.SupportedConfiguration.append(parameters);

    const DescriptionNode modbus = communication.container("SupportedProtocols").container("ModbusRTU");
    const auto readProtocol = [&] {
        auto protocol = std::make_shared<ModbusRTUParameters>();
        protocol->AllowsMultipleWrite = modbus.boolean("AllowsMultipleWrite");
        protocol->AllowsMultipleRead = modbus.boolean("AllowsMultipleRead");
        protocol->DefaultWriteCommand = modbus.integer("DefaultWriteCommand");
        protocol->DefaultReadCommand = modbus.integer("DefaultReadCommand");
        return protocol;
    };
    if (guardedEntries)
        result.SupportedProtocols.append(guarded(readProtocol, [] { return std::make_shared<ModbusRTUParameters>(); }));
    else
        result.SupportedProtocols.append(readProtocol());

    communication.container("SupportedCommands").container("ModbusRTU").forEachEntry([&](const DescriptionNode& entry,
                                                                                          int) {
        const auto readCode = [&] { return entry.elementInteger(); };
        const qint32 code = guardedEntries ? guarded(readCode, [] { return qint32(0); }) : readCode();
        result.SupportedCommands.append(std::make_shared<ModbusRTUCommand>(code));
    });
    return result;
}

Device readCurrentFormat(const DescriptionNode& root, const CurrentFormatDialect& dialect) {
    return CurrentFormatReader(dialect).read(root);
}

Device readDeviceV6(const pugi::xml_node& root) { return readCurrentFormat(DescriptionNode(root), {}); }
