// The reader of version 1 descriptions. Most elements carry their own
// integer attribute "version", which must be there (it selects a variant
// where the layout has one); physical and virtual registers come mixed in one
// list; registers have no base register and get no default statements.
//
// Some parts are guarded: a failure inside them (a missing element, a bad
// number, a bad version attribute) gives a fallback value instead of making
// the whole file unreadable. Those are marked below with `guarded`.
#include "DeviceReader.h"
#include "DeviceReaderParts.h"

namespace {

// Each call makes a new plain Statement, so no two fallbacks ever share one object.
Ptr<Statement> emptyStatement() {
    return std::make_shared<Statement>();
}

// An expression whose text cannot be read has empty text.
QString expressionText(const DescriptionNode& element) {
    // Only a DescriptionReadError is turned into empty text; any other exception passes on to the
    // caller.
    return guarded([&] { return element.elementText(); }, [] { return QString(); });
}

// A container that must carry a version attribute.
DescriptionNode versioned(const DescriptionNode& parent, const char* name) {
    DescriptionNode element = parent.container(name);
    // The value is discarded. The call is made so that an element without a readable version
    // attribute fails here, even where the layout does not depend on the version.
    element.versionAttribute();
    return element;
}

// ---------------------------------------------------------------------------
// Statements

Ptr<Statement> readStatement(const DescriptionNode& element, int depth);

Ptr<Statement> readIf(const DescriptionNode& element, int depth) {
    auto result = std::make_shared<IfConditional>();
    // Unlike the selector of a Switch, the condition is the text of the first child of
    // "Condition", not of "Condition" itself. Then and Else are both required and are read one
    // level deeper.
    result->Condition = Expression(expressionText(versioned(element, "Condition").firstChildNode()));
    result->Then = readStatement(versioned(element, "Then"), depth + 1);
    result->Else = readStatement(versioned(element, "Else"), depth + 1);
    return result;
}

Ptr<Statement> readSwitch(const DescriptionNode& element, int depth) {
    auto result = std::make_shared<SwitchConditional>();
    result->Selector = Expression(expressionText(versioned(element, "Selector")));
    // Each case entry must carry its own version attribute. A failure in a case's Value is not
    // caught in readSwitch, so it reaches the guard of the enclosing readStatement and empties the
    // whole switch. A failure inside a case's own statement is guarded and empties only that
    // branch.
    versioned(element, "Cases").forEachEntry([&](const DescriptionNode& entry, int) {
        entry.versionAttribute();
        auto branch = std::make_shared<Case>();
        // No default by position here: the value is required.
        branch->Value = versioned(entry, "Value").elementText();
        branch->Statement = readStatement(entry.container("Statement"), depth + 1);
        result->Cases.append(branch);
    });
    // The default branch is the "Statement" child of a required, versioned "DefaultCase". It is
    // read at the same depth as the case branches.
    result->DefaultCase = readStatement(versioned(element, "DefaultCase").container("Statement"), depth + 1);
    return result;
}

// A statement element in the version 1 form, guarded as a whole: any failure
// inside gives an empty statement.
Ptr<Statement> readStatement(const DescriptionNode& element, int depth) {
    return guarded(
        [&]() -> Ptr<Statement> {
            // Depth is 1 for a top-level statement and grows by one for each If or Switch branch.
            // For example, a Switch inside an If's Then has its case statements at depth 3.
            if (depth > MaxStatementDepth)
                element.fail(QStringLiteral("statements nested more than %1 deep").arg(MaxStatementDepth));
            const DescriptionNode first = element.firstChildNode();
            // The first child names the kind of statement. Its name is compared ignoring case, and
            // it must carry a version attribute.
            first.versionAttribute();
            if (first.nameIsIgnoringCase("Expression"))
                return std::make_shared<Expression>(expressionText(first));
            if (first.nameIsIgnoringCase("Conditional")) {
                const DescriptionNode kind = first.firstChildNode();
                kind.versionAttribute();
                if (kind.nameIsIgnoringCase("If"))
                    return readIf(kind, depth);
                if (kind.nameIsIgnoringCase("Switch"))
                    return readSwitch(kind, depth);
                // A Conditional that is neither If nor Switch gives a plain Conditional, not an
                // empty Statement.
                return std::make_shared<Conditional>();
            }
            // Any other first child gives an empty statement, the same as a failure.
            return emptyStatement();
        },
        emptyStatement);
}

Ptr<Statement> readStatement(const DescriptionNode& element) {
    // The entry point for the statements of register parts, starting the depth count at 1.
    return readStatement(element, 1);
}

// ---------------------------------------------------------------------------
// Register parts

struct InformationFields {
    // Holds what both kinds of register take from "Information". Only a physical register uses
    // Address.
    QString UniqueIdentifier;
    QString Mnemonic;
    QString ExpandedName;
    QString Description;
    quint16 Address = 0;
};

// Guarded: on failure all texts are empty and the address is 0.
InformationFields readInformation(const DescriptionNode& information) {
    // The fallback is a fresh struct, so a failure discards every field already read, not only the
    // one that failed.
    return guarded(
        [&] {
            const qint32 version = information.versionAttribute();
            InformationFields fields;
            fields.UniqueIdentifier = information.childText("UniqueIdentifier");
            // In Information version 1 the mnemonic is stored under "InternalName". Every other
            // version uses "Mnemonic".
            fields.Mnemonic = information.childText(version == 1 ? "InternalName" : "Mnemonic");
            fields.ExpandedName = information.childText("ExpandedName");
            fields.Description = information.childText("Description");
            fields.Address = toField16(information.integer("Address"));
            return fields;
        },
        [] { return InformationFields{}; });
}

// Dynamic comes from "Information": none at all for its version 1, else the
// expression of its child "Dynamic". Guarded: on failure an empty statement.
Ptr<Statement> readDynamic(const DescriptionNode& information) {
    return guarded(
        [&]() -> Ptr<Statement> {
            // Version 1 gives a null Dynamic, which differs from the empty statement given on
            // failure.
            if (information.versionAttribute() == 1)
                return nullptr;
            // The text is wrapped as an Expression directly, without going through readStatement.
            return std::make_shared<Expression>(information.childText("Dynamic"));
        },
        emptyStatement);
}

Ptr<AfterWriteRule> readAfterWriteRule(const DescriptionNode& specialDependency) {
    // These three required containers are read outside the guard. A failure here is caught by no
    // enclosing reader in this file and makes the whole file unreadable.
    const DescriptionNode clearCached =
        versioned(versioned(versioned(specialDependency, "AfterWriteRules"), "ModificationDependency"),
                  "ClearCachedRegisterValues");
    return guarded(
        [&]() -> Ptr<AfterWriteRule> {
            const DescriptionNode rule = clearCached.firstChildNode();
            rule.versionAttribute();
            if (rule.nameIsIgnoringCase("RegistersList")) {
                auto list = std::make_shared<RegistersList>();
                // Each entry's text is a register name, kept in file order.
                rule.forEachEntry(
                    [&](const DescriptionNode& entry, int) { list->Registers.append(entry.elementText()); });
                return list;
            }
            if (rule.nameIsIgnoringCase("AddressInterval")) {
                // Each limit is read from its own versioned container. The order of the two reads
                // follows the constructor's arguments.
                const qint32 first = versioned(rule, "FirstAddress").integer("Address");
                const qint32 last = versioned(rule, "LastAddress").integer("Address");
                return std::make_shared<AddressInterval>(first, last);
            }
            // An unknown rule name gives the same value as a failure: a plain
            // ClearCachedRegisterValues.
            return std::make_shared<ClearCachedRegisterValues>();
        },
        [] { return std::make_shared<ClearCachedRegisterValues>(); });
}

void readConstraints(const DescriptionNode& entry, const DescriptionNode& information, Register& reg) {
    // "Constraints" and "Access" are required and unguarded. Writable and Displayable are guarded
    // one by one through readStatement.
    const DescriptionNode constraints = versioned(entry, "Constraints");

    const DescriptionNode access = versioned(constraints, "Access");
    reg.Constraints.Access.Writable = readStatement(access.container("Writable"));
    reg.Constraints.Access.Displayable = readStatement(access.container("Displayable"));
    // In this version Dynamic is taken from "Information" and not from "Access".
    reg.Constraints.Access.Dynamic = readDynamic(information);

    // Absent, or present without children: both limits stay empty statements.
    if (const std::optional<DescriptionNode> range = constraints.optional("Range")) {
        // "Range" must carry a version attribute even when it has no children.
        range->versionAttribute();
        if (range->hasChildNodes()) {
            // The versioned containers are evaluated before readStatement's guard. A missing limit
            // therefore fails the file, while a bad statement inside it only gives an empty
            // statement.
            reg.Constraints.Range.LowerLimit = readStatement(versioned(*range, "LowerLimit"));
            reg.Constraints.Range.UpperLimit = readStatement(versioned(*range, "UpperLimit"));
        }
    }

    // No base register and never a before-write rule in this version.
    reg.SpecialDependency.AfterWriteRules = readAfterWriteRule(constraints.container("SpecialDependency"));
}

// Guarded: on failure both types are empty.
TypeConversion readTypeConversion(const DescriptionNode& element) {
    return guarded(
        [&] {
            TypeConversion conversion;
            // Only version 1 names its source type. Every other version fixes it to "int".
            if (element.versionAttribute() == 1) {
                conversion.SourceType = element.childText("SourceType");
            } else {
                conversion.SourceType = QStringLiteral("int");
            }
            conversion.TargetType = element.childText("TargetType");
            return conversion;
        },
        [] { return TypeConversion{}; });
}

// Reads "ComplexRepresentation"; a version 1 element also carries the type
// conversion, which then replaces `conversion` (absent inside: emptied).
Ptr<ComplexRepresentation> readComplexRepresentation(const DescriptionNode& element,
                                                     TypeConversion& conversion) {
    // A version 1 element replaces whatever conversion the caller has read so far. For example,
    // with visual formatting at layout 2 holding an outer conversion, a version 1 representation
    // without an inner "TypeConversion" leaves the conversion empty.
    if (element.versionAttribute() == 1) {
        const std::optional<DescriptionNode> inner = element.optional("TypeConversion");
        conversion = inner ? readTypeConversion(*inner) : TypeConversion{};
    }
    // Enumeration is tried first. When both Enumeration and DecimalFormatting are present, only
    // the enumeration is read.
    if (const std::optional<DescriptionNode> enumeration = element.optional("Enumeration")) {
        enumeration->versionAttribute();
        auto result = std::make_shared<Enumeration>();
        // A bad entry still adds an empty Association, so the positions of the others are kept.
        enumeration->forEachEntry([&](const DescriptionNode& entry, int) {
            // Guarded per entry; a missing "Value" is empty, not the position.
            result->Associations.append(guarded(
                [&] {
                    entry.versionAttribute();
                    return std::make_shared<Association>(
                        Association{entry.childText("Value"), entry.childText("Representation")});
                },
                [] { return std::make_shared<Association>(); }));
        });
        return result;
    }
    if (const std::optional<DescriptionNode> decimal = element.optional("DecimalFormatting")) {
        decimal->versionAttribute();
        auto result = std::make_shared<DecimalFormatting>();
        // Without "SimplePotentiation" the exponent keeps its default.
        if (const std::optional<DescriptionNode> potentiation = decimal->optional("SimplePotentiation")) {
            potentiation->versionAttribute();
            result->Exponent = potentiation->childText("Exponent");
        }
        return result;
    }
    // A representation with neither kind gives the plain base type.
    return std::make_shared<ComplexRepresentation>();
}

// Layout 1, or (any other version) the same plus an outer "TypeConversion".
VisualFormatting readVisualFormatting(const DescriptionNode& entry) {
    VisualFormatting formatting;
    const std::optional<DescriptionNode> element = entry.optional("VisualFormatting");
    // When the element is absent, the formatting keeps its defaults, including an empty type
    // conversion.
    if (!element)
        return formatting;
    const qint32 layout = element->versionAttribute();

    TypeConversion conversion;
    // The outer conversion exists only in layouts other than 1. Layout 1 carries it inside
    // ComplexRepresentation instead.
    if (layout != 1)
        if (const std::optional<DescriptionNode> outer = element->optional("TypeConversion"))
            conversion = readTypeConversion(*outer);

    if (const std::optional<DescriptionNode> transformation = element->optional("ValueTransformation")) {
        transformation->versionAttribute();
        // As with Range, the formula containers are required outside any guard, so a missing one
        // fails the file.
        formatting.ValueTransformation.TransformationFormulae =
            readStatement(versioned(*transformation, "TransformationFormulae"));
        formatting.ValueTransformation.ReverseFormulae =
            readStatement(versioned(*transformation, "ReverseFormulae"));
    }
    if (const std::optional<DescriptionNode> representation = element->optional("ComplexRepresentation"))
        formatting.ComplexRepresentation = readComplexRepresentation(*representation, conversion);
    if (const std::optional<DescriptionNode> affix = element->optional("AffixAppend")) {
        // Guarded as a whole. A bad affix leaves both prefix and suffix empty.
        formatting.AffixAppend = guarded(
            [&] {
                affix->versionAttribute();
                return AffixAppend{affix->childText("Prefix"), affix->childText("Suffix")};
            },
            [] { return AffixAppend{}; });
    }
    // Assigned last, after ComplexRepresentation had its chance to replace the outer conversion.
    formatting.TypeConversion = conversion;
    return formatting;
}

// ---------------------------------------------------------------------------
// Registers

Ptr<Register> readPhysicalRegister(const DescriptionNode& entry) {
    auto reg = std::make_shared<PhysicalRegister>();
    // "Information" itself is required outside any guard. Only its contents fall back to defaults.
    const DescriptionNode information = entry.container("Information");
    const InformationFields fields = readInformation(information);
    reg->Information = std::make_shared<PhysicalInformation>(
        fields.UniqueIdentifier, fields.Mnemonic, fields.ExpandedName, fields.Description, fields.Address);
    // Constraints need the Information node as well as the entry, because Dynamic comes from
    // there.
    readConstraints(entry, information, *reg);
    reg->VisualFormatting = readVisualFormatting(entry);
    return reg;
}

Ptr<Register> readVirtualRegister(const DescriptionNode& entry) {
    auto reg = std::make_shared<VirtualRegister>();
    const DescriptionNode information = entry.container("Information");
    // The address is read (and must be readable) but a virtual register has none.
    const InformationFields fields = readInformation(information);
    // Unlike a physical register, the address read above is dropped here.
    reg->Information = std::make_shared<VirtualInformation>(fields.UniqueIdentifier, fields.Mnemonic,
                                                            fields.ExpandedName, fields.Description);
    readConstraints(entry, information, *reg);
    reg->VisualFormatting = readVisualFormatting(entry);
    if (const std::optional<DescriptionNode> transformation = entry.optional("VirtualTransformation")) {
        transformation->versionAttribute();
        // Once VirtualTransformation is present, "Concatenation" is required. Each part, in file
        // order, adds one Concatenation whose text names a register.
        versioned(*transformation, "Concatenation").forEachEntry([&](const DescriptionNode& part, int) {
            part.versionAttribute();
            auto concatenation = std::make_shared<Concatenation>();
            concatenation->RegisterIdentifier = part.elementText();
            reg->Composition.append(concatenation);
        });
    }
    return reg;
}

DeviceIdentification readIdentification(const DescriptionNode& root) {
    // Guarded as a whole. One unreadable number gives a default identification, and its default
    // DeviceIdentifier then selects the extension address.
    return guarded(
        [&] {
            const DescriptionNode identification = versioned(root, "Identification");
            DeviceIdentification result;
            result.FirmwareVersion = toField16(identification.integer("FirmwareVersion"));
            result.HardwareVersion = toField16(identification.integer("HardwareVersion"));
            result.Version = toField16(identification.integer("Version"));
            result.DeviceIdentifier = toField16(identification.integer("DeviceIdentifier"));
            return result;
        },
        [] { return DeviceIdentification{}; });
}

void readRegisters(const DescriptionNode& root, DeviceRegisters& result) {
    // "Registers" is required and unguarded. A failure while reading one register entry is not
    // contained and makes the file unreadable.
    const DescriptionNode registers = versioned(root, "Registers");
    // One list, physical (entry version 1) and virtual registers mixed, kept
    // in file order.
    registers.container("RegistersDescriptions").forEachEntry([&](const DescriptionNode& entry, int) {
        // Entry version 1 means a physical register. Any other version, such as 2, gives a virtual
        // one.
        result.Registers.append(entry.versionAttribute() == 1 ? readPhysicalRegister(entry)
                                                              : readVirtualRegister(entry));
    });

    // "ConfigurationRegisters" is required outside the guards. The identification and
    // communication blocks below fall back to defaults independently.
    const DescriptionNode configuration = registers.container("ConfigurationRegisters");
    result.IdentificationRegisters = guarded(
        [&] {
            const DescriptionNode identification = configuration.container("IdentificationRegisters");
            return IdentificationRegisters{identification.childText("DeviceIdentifier"),
                                           identification.childText("HardwareVersion"),
                                           identification.childText("FirmwareVersion")};
        },
        [] { return IdentificationRegisters{}; });
    result.CommunicationRegisters = guarded(
        [&] {
            return CommunicationRegisters{
                configuration.container("CommunicationRegisters").childText("Address")};
        },
        [] { return CommunicationRegisters{}; });
    // Not in the file: these two are the same for every version 1 instrument.
    result.ProtectionRegisters.Autentication = QStringLiteral("HR_PASS");
    result.ProtectionRegisters.Personalization = QStringLiteral("HR_PASC");
}

} // namespace

Device readDeviceV1(const pugi::xml_node& rootNode) {
    const DescriptionNode root(rootNode);
    Device device;
    // Read first, because the extension address at the end needs its DeviceIdentifier.
    device.Identification = readIdentification(root);
    device.About = guarded(
        [&] {
            // The version check on "About" is inside the guard, so a missing or unversioned
            // "About" gives default texts.
            const DescriptionNode about = versioned(root, "About");
            return readAbout(about);
        },
        [] { return About{}; });
    // No protection block in this version: the password is fixed.
    device.DefaultPassword = QStringLiteral("7350");
    // Registers come before Communication. A failure in either is not caught here and leaves the
    // default Device to the caller.
    readRegisters(root, device.Registers);
    // The "Communication" container and its version are required outside the guarded entries that
    // readCommunication applies.
    device.Communication = readCommunication(versioned(root, "Communication"), ParityWords::Older, true);
    // Looked up by identifier in extensions.ini. While an ExtensionsIniSession is alive, the
    // answer comes from its single reading of that file.
    device.ExtensionAddress = extensionAddressFor(device.Identification.DeviceIdentifier);
    return device;
}
