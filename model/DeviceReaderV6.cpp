// The reader of the current description format (every version other than 1
// and 5); version 5 reads through it with a few parts switched off.
//
// A register may name a base register read earlier in the same file; every
// part it leaves out is then taken from the base register as the very same
// objects (statements, rules, representation, composition list).
#include "DescriptionArena.h"
#include "DeviceReader.h"
#include "DeviceReaderParts.h"

#include <array>
#include <charconv>
#include <iterator>

namespace {

// Parts are assembled with every member given, so that no default object is
// made only to be replaced: a description holds hundreds of thousands of them.

const QString trueText = QStringLiteral("true");
// The texts of the default "Access" and "Range" expressions, created once and reused for each
// file's defaults.
const QString falseText = QStringLiteral("false");

// Makes an expression with std::make_shared rather than through the arena; it is used only for the
// defaults held in FileParts.
Ptr<Statement> expressionOf(const QString& text) {
    return std::make_shared<Expression>(text);
}

// A position in a list written in decimal, through the file's pool like
// any other text.
QString positionText(int position, TextPool& texts) {
    // Sixteen characters hold any int in decimal, sign included (at most eleven), so to_chars
    // cannot run out of room here; position 12, for example, yields the two characters "12".
    char digits[16];
    const char* end = std::to_chars(std::begin(digits), std::end(digits), position).ptr;
    // Only the characters to_chars wrote, from digits up to the returned end pointer, go to the
    // pool.
    return texts.text(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// What the registers of one file share besides their base registers: equal
// texts (with the other files of a folder pass, see SharedTextPoolScope), one
// object of each kind that stands for "none" (the empty statement, no rule,
// no complex representation), and the default statements of "Access" and
// "Range". Those are never changed once read, and a description would
// otherwise hold thousands of copies of them. Each default field has its own
// object, so that within one register no two fields share a statement.
struct FileParts {
    // Each text of the file is interned through this pool, so equal texts within a file, or a
    // folder pass, share storage.
    DescriptionTexts texts;
    // These four "none" objects are shared by every register of the file that lacks the part, so
    // code that gets one must not modify it.
    const Ptr<Statement> noStatement = std::make_shared<Statement>();
    const Ptr<BeforeWriteRule> noBeforeWriteRule = std::make_shared<BeforeWriteRule>();
    const Ptr<AfterWriteRule> noAfterWriteRule = std::make_shared<AfterWriteRule>();
    const Ptr<ComplexRepresentation> noRepresentation = std::make_shared<ComplexRepresentation>();
    // Default access is writable and displayable, with dynamic set to false, in the field order
    // Writable, Displayable, Dynamic that readConstraints also uses.
    const Access defaultAccess{expressionOf(trueText), expressionOf(trueText), expressionOf(falseText)};
    // Default range: both the lower and the upper limit are the expression "true".
    const Range defaultRange{expressionOf(trueText), expressionOf(trueText)};

    // The arena of the folder pass, if any (see DescriptionArenaScope).
    DescriptionArena* const arena = DescriptionArenaScope::activeArena();

    // Returns the pool inside texts; the pointer lives only as long as this FileParts.
    TextPool* pool() { return &texts.pool(); }
    // Every description object made through here goes to makeShared with the arena captured when
    // this FileParts was built, which may be none outside a folder pass.
    template <class T, class... Args> Ptr<T> make(Args&&... args) {
        return makeShared<T>(arena, std::forward<Args>(args)...);
    }
};

// A reader is built for a single call to read: its FileParts, and with it the shared "none" and
// default objects, belong to one file only.
class CurrentFormatReader {
public:
    // The dialect is copied, so the caller's object need not outlive the reader.
    explicit CurrentFormatReader(const CurrentFormatDialect& dialect) : dialect_(dialect) {}

    Device read(const DescriptionNode& root);

private:
    DeviceIdentification readIdentification(const DescriptionNode& identification);
    void readRegisters(const DescriptionNode& registers, DeviceRegisters& result);
    Ptr<Register> readPhysicalRegister(const DescriptionNode& entry);
    Ptr<Register> readVirtualRegister(const DescriptionNode& entry);
    SpecialDependency readSpecialDependency(const DescriptionNode& element, Ptr<Register>& base);
    Constraints readConstraints(const DescriptionNode& element, const Register* base);
    VisualFormatting readVisualFormatting(const DescriptionNode& element, const Register* base);
    // Used when neither the register nor its base gives "VisualFormatting": an empty conversion
    // and affix, both formulae the file's empty statement, and no complex representation.
    VisualFormatting defaultVisualFormatting() {
        return VisualFormatting{TypeConversion{}, ValueTransformation{file_.noStatement, file_.noStatement},
                                file_.noRepresentation, AffixAppend{}};
    }

    CurrentFormatDialect dialect_;
    mutable FileParts file_;
};

// ---------------------------------------------------------------------------
// Statements

Ptr<Statement> readStatement(const DescriptionNode& element, FileParts& file, int depth);

// The condition comes from the first child of "Condition", and the then and else branches are read
// one level deeper, so nested conditionals count toward the depth limit.
Ptr<Statement> readIf(const DescriptionNode& element, FileParts& file, int depth) {
    // Normally an element "Expression"; a bare text is taken as well.
    Expression condition(element.container("Condition").firstChildNode().elementText(file.pool()));
    Ptr<Statement> thenStatement = readStatement(element.container("Then"), file, depth + 1);
    Ptr<Statement> elseStatement = readStatement(element.container("Else"), file, depth + 1);
    return file.make<IfConditional>(std::move(condition), std::move(thenStatement), std::move(elseStatement));
}

// The selector is the text of "Selector", each entry of "Cases" becomes one case, and
// "DefaultCase" holds the statement used when no case applies.
Ptr<Statement> readSwitch(const DescriptionNode& element, FileParts& file, int depth) {
    Expression selector(element.container("Selector").elementText(file.pool()));
    PtrList<Case> cases;
    element.container("Cases").forEachEntry([&](const DescriptionNode& entry, int position) {
        const std::optional<DescriptionNode> value = entry.optional("Value");
        // A case without "Value" is keyed by its position written in decimal; an entry at position
        // 3, for example, gets the value "3".
        QString caseValue = value ? value->elementText(file.pool()) : positionText(position, *file.pool());
        cases.append(file.make<Case>(
            Case{std::move(caseValue), readStatement(entry.container("Statement"), file, depth + 1)}));
    });
    // The default case is read like any case body, one level deeper than the switch.
    Ptr<Statement> defaultCase =
        readStatement(element.container("DefaultCase").container("Statement"), file, depth + 1);
    return file.make<SwitchConditional>(std::move(selector), std::move(defaultCase), std::move(cases));
}

// A statement element: its first child node says which statement it holds.
Ptr<Statement> readStatement(const DescriptionNode& element, FileParts& file, int depth) {
    // Depth starts at 1 for a top-level statement, and each If or Switch adds one for its
    // branches, so this bounds the recursion on deeply nested input.
    if (depth > MaxStatementDepth)
        element.fail(QStringLiteral("statements nested more than %1 deep").arg(MaxStatementDepth));
    const DescriptionNode first = element.firstChildNode();
    if (first.nameIsIgnoringCase("Expression"))
        return file.make<Expression>(first.elementText(file.pool()));
    if (first.nameIsIgnoringCase("Conditional")) {
        const DescriptionNode kind = first.firstChildNode();
        if (kind.nameIsIgnoringCase("If"))
            return readIf(kind, file, depth);
        if (kind.nameIsIgnoringCase("Switch"))
            return readSwitch(kind, file, depth);
        // A "Conditional" whose first child is neither If nor Switch yields an empty Conditional
        // object instead of failing.
        return file.make<Conditional>();
    }
    // Any other first child, or none at all, yields the file's shared empty statement.
    return file.noStatement;
}

// The entry point for a top-level statement, starting at depth 1.
Ptr<Statement> readStatement(const DescriptionNode& element, FileParts& file) {
    return readStatement(element, file, 1);
}

// An optional statement element with a default statement when it is absent.
Ptr<Statement> readStatementOr(const DescriptionNode& element, FileParts& file,
                               const Ptr<Statement>& defaultStatement) {
    // When the element is absent, the given default object itself is returned and shared rather
    // than copied.
    return element.exists() ? readStatement(element, file) : defaultStatement;
}

// ---------------------------------------------------------------------------
// Write rules

Ptr<AfterWriteRule> readAfterWriteRule(const DescriptionNode& afterWriteRules, FileParts& file) {
    // Only the first child under ModificationDependency/ClearCachedRegisterValues decides the kind
    // of rule.
    const DescriptionNode rule = afterWriteRules.container("ModificationDependency")
                                     .container("ClearCachedRegisterValues")
                                     .firstChildNode();
    if (rule.nameIsIgnoringCase("RegistersList")) {
        auto list = file.make<RegistersList>();
        // Register names are appended in file order; duplicates are kept.
        rule.forEachEntry([&](const DescriptionNode& entry, int) {
            list->Registers.append(entry.elementText(file.pool()));
        });
        return list;
    }
    if (rule.nameIsIgnoringCase("AddressInterval")) {
        // Both ends of the interval are the integer child "Address" of their containers, passed in
        // the order first, last.
        const qint32 first = rule.container("FirstAddress").integer("Address");
        const qint32 last = rule.container("LastAddress").integer("Address");
        return file.make<AddressInterval>(first, last);
    }
    // Any other first child, or none, gives a plain ClearCachedRegisterValues with no list or
    // interval.
    return file.make<ClearCachedRegisterValues>();
}

Ptr<BeforeWriteRule> readBeforeWriteRule(const DescriptionNode& beforeWriteRules, FileParts& file) {
    // The rule read is a request for confirmation, and its message comes from the child "Message".
    const DescriptionNode confirmation =
        beforeWriteRules.container("PreWriteValidation").container("RequestUserConfirmation");
    return file.make<RequestUserConfirmation>(confirmation.childText("Message", file.pool()));
}

// ---------------------------------------------------------------------------
// Registers

// Reads BaseRegister and the rules from an optional "SpecialDependency".
// `base` becomes the base register (a new plain Register when the named one
// has not been read), or null when none is named.
SpecialDependency CurrentFormatReader::readSpecialDependency(const DescriptionNode& element,
                                                             Ptr<Register>& base) {
    // Cleared first so that the caller sees null whenever no base register is named.
    base = nullptr;
    // An empty or absent element means no base register and the file's "none" rules.
    if (!element.hasChildNodes())
        return SpecialDependency{QString(), file_.noBeforeWriteRule, file_.noAfterWriteRule};
    const auto [baseElement, afterElement, beforeElement] =
        element.containers({"BaseRegister", "AfterWriteRules", "BeforeWriteRules"});
    QString baseRegister = baseElement.childText("UniqueIdentifier", file_.pool());
    // An empty name skips the lookup, leaving base null.
    if (!baseRegister.isEmpty())
        base = findReadRegister(baseRegister);

    // Order of precedence: the register's own "AfterWriteRules", then the base register's rule
    // object itself, then the file's "none" rule.
    Ptr<AfterWriteRule> after;
    if (afterElement.exists())
        after = readAfterWriteRule(afterElement, file_);
    else if (base)
        after = base->SpecialDependency.AfterWriteRules;
    else
        after = file_.noAfterWriteRule;

    // Version 5 has no before-write rules: never read, never inherited.
    Ptr<BeforeWriteRule> before;
    // Both branches test the dialect, so under version 5 a base register's before-write rule is
    // not taken either, and the result is the "none" rule.
    if (dialect_.readsBeforeWriteRules && beforeElement.exists())
        before = readBeforeWriteRule(beforeElement, file_);
    else if (dialect_.readsBeforeWriteRules && base)
        before = base->SpecialDependency.BeforeWriteRules;
    else
        before = file_.noBeforeWriteRule;
    // The fields go in the order name, before-write rule, after-write rule.
    return SpecialDependency{std::move(baseRegister), std::move(before), std::move(after)};
}

Constraints CurrentFormatReader::readConstraints(const DescriptionNode& element, const Register* base) {
    // When "Constraints" is missing, the base register's constraints are copied as a whole, so
    // their statement objects are shared with the base.
    if (!element.exists())
        return base ? base->Constraints : Constraints{file_.defaultAccess, file_.defaultRange};
    // (Lambdas capture no structured bindings: older compilers refuse that.)
    const std::array<DescriptionNode, 2> parts = element.containers({"Access", "Range"});
    // References into the array, which lambdas may capture, unlike structured bindings.
    const DescriptionNode& accessElement = parts[0];
    const DescriptionNode& rangeElement = parts[1];

    // (The elements of a braced list are read in order, left to right.)
    const auto readAccess = [&]() -> Access {
        // A missing "Access" takes the whole access of the base, or else the file's default
        // access.
        if (!accessElement.exists())
            return base ? base->Constraints.Access : file_.defaultAccess;
        // The defaults of a present "Access" never come from the base register.
        const auto [writable, displayable, dynamic] =
            accessElement.containers({"Writable", "Displayable", "Dynamic"});
        // A present "Access" fills its missing children from the file defaults, even when the base
        // differs: if only "Writable" is given, "Displayable" is the default "true" object, not
        // the base's.
        const Access& defaults = file_.defaultAccess;
        return Access{readStatementOr(writable, file_, defaults.Writable),
                      readStatementOr(displayable, file_, defaults.Displayable),
                      readStatementOr(dynamic, file_, defaults.Dynamic)};
    };
    // The same rules hold for "Range", except that a present but empty element yields two empty
    // statements instead of defaults.
    const auto readRange = [&]() -> Range {
        if (!rangeElement.exists())
            return base ? base->Constraints.Range : file_.defaultRange;
        // Without children both limits are empty statements.
        if (!rangeElement.hasChildNodes())
            return Range{file_.noStatement, file_.noStatement};
        // A present "Range" with children reads both limits; a missing limit element goes to
        // readStatement, which yields the empty statement when there is no child.
        const auto [lower, upper] = rangeElement.containers({"LowerLimit", "UpperLimit"});
        return Range{readStatement(lower, file_), readStatement(upper, file_)};
    };
    return Constraints{readAccess(), readRange()};
}

// "Enumeration" is checked first, so an element holding both it and "DecimalFormatting" is read as
// an enumeration.
Ptr<ComplexRepresentation> readComplexRepresentation(const DescriptionNode& element, FileParts& file) {
    if (const std::optional<DescriptionNode> enumeration = element.optional("Enumeration")) {
        PtrList<Association> associations;
        // Each entry becomes one association of a value and its representation text; an entry
        // without "Value" uses its position in decimal.
        enumeration->forEachEntry([&](const DescriptionNode& entry, int position) {
            const std::optional<DescriptionNode> value = entry.optional("Value");
            associations.append(file.make<Association>(
                Association{value ? value->text(file.pool()) : positionText(position, *file.pool()),
                            entry.childText("Representation", file.pool())}));
        });
        return file.make<Enumeration>(std::move(associations));
    }
    if (const std::optional<DescriptionNode> decimal = element.optional("DecimalFormatting")) {
        const std::optional<DescriptionNode> potentiation = decimal->optional("SimplePotentiation");
        // Without "SimplePotentiation" the exponent is an empty text.
        return file.make<DecimalFormatting>(potentiation ? potentiation->childText("Exponent", file.pool())
                                                         : QString());
    }
    // Neither known kind present gives the file's shared "no representation" object.
    return file.noRepresentation;
}

VisualFormatting CurrentFormatReader::readVisualFormatting(const DescriptionNode& element,
                                                           const Register* base) {
    // Without "VisualFormatting" the base's formatting is copied whole, so its objects are shared;
    // without a base, defaults apply.
    if (!element.exists())
        return base ? base->VisualFormatting : defaultVisualFormatting();
    const std::array<DescriptionNode, 4> parts =
        element.containers({"ValueTransformation", "TypeConversion", "ComplexRepresentation", "AffixAppend"});
    const DescriptionNode& transformationElement = parts[0];
    const DescriptionNode& conversionElement = parts[1];
    const DescriptionNode& representationElement = parts[2];
    const DescriptionNode& affixElement = parts[3];

    // Every part left out comes from the base register when one is named.
    const auto readTransformation = [&]() -> ValueTransformation {
        if (!transformationElement.exists())
            return base ? base->VisualFormatting.ValueTransformation
                        : ValueTransformation{file_.noStatement, file_.noStatement};
        const auto [forward, reverse] =
            transformationElement.containers({"TransformationFormulae", "ReverseFormulae"});
        return ValueTransformation{readStatement(forward, file_), readStatement(reverse, file_)};
    };
    // Each of the four parts is decided on its own: a register may give some parts and take the
    // rest from its base.
    ValueTransformation transformation = readTransformation();
    // Stays default-constructed when neither the element nor a base register gives a conversion.
    TypeConversion conversion;
    if (conversionElement.exists()) {
        // A "SourceType" in the file is not read: the source is always "int".
        conversion =
            TypeConversion{QStringLiteral("int"), conversionElement.childText("TargetType", file_.pool())};
    } else if (base) {
        // Copies the base's conversion, including whatever source type the base holds.
        conversion = base->VisualFormatting.TypeConversion;
    }
    // The representation comes from the element, else the base's object itself, else the file's
    // "none" object.
    Ptr<ComplexRepresentation> representation;
    if (representationElement.exists())
        representation = readComplexRepresentation(representationElement, file_);
    else
        representation = base ? base->VisualFormatting.ComplexRepresentation : file_.noRepresentation;
    // Like the conversion, the affix stays default-constructed without an element or base.
    AffixAppend affix;
    if (affixElement.exists()) {
        const auto [prefix, suffix] = affixElement.containers({"Prefix", "Suffix"});
        // Missing "Prefix" or "Suffix" children are read as text like any other element.
        affix = AffixAppend{prefix.text(file_.pool()), suffix.text(file_.pool())};
    } else if (base) {
        affix = base->VisualFormatting.AffixAppend;
    }
    // The constructor takes the conversion before the transformation, unlike the order in which
    // they were read.
    return VisualFormatting{std::move(conversion), std::move(transformation), std::move(representation),
                            std::move(affix)};
}

// The special dependency is read before the constraints and the formatting because it resolves the
// base register those two fall back on.
Ptr<Register> CurrentFormatReader::readPhysicalRegister(const DescriptionNode& entry) {
    const auto [informationElement, dependencyElement, constraintsElement, formattingElement] =
        entry.containers({"PhysicalInformation", "SpecialDependency", "Constraints", "VisualFormatting"});
    const auto [uniqueIdentifier, address, mnemonic, expandedName, description] =
        informationElement.containers(
            {"UniqueIdentifier", "Address", "Mnemonic", "ExpandedName", "Description"});
    QString uniqueIdentifierText = uniqueIdentifier.text(file_.pool());
    // The address is read as an integer and narrowed to 16 bits by toField16.
    const quint16 addressValue = toField16(address.elementInteger());
    auto information = file_.make<PhysicalInformation>(
        std::move(uniqueIdentifierText), mnemonic.text(file_.pool()), expandedName.text(file_.pool()),
        description.text(file_.pool()), addressValue);

    Ptr<Register> base;
    // base is an out parameter set by readSpecialDependency; the raw pointers passed below stay
    // valid because base holds the register for this scope.
    SpecialDependency dependency = readSpecialDependency(dependencyElement, base);
    Constraints constraints = readConstraints(constraintsElement, base.get());
    VisualFormatting formatting = readVisualFormatting(formattingElement, base.get());
    return file_.make<PhysicalRegister>(std::move(dependency), std::move(constraints), std::move(formatting),
                                        std::move(information));
}

// Read in the same order as a physical register, with the composition list between the constraints
// and the formatting.
Ptr<Register> CurrentFormatReader::readVirtualRegister(const DescriptionNode& entry) {
    const auto [informationElement, dependencyElement, constraintsElement, compositionElement,
                formattingElement] = entry.containers({"VirtualInformation", "SpecialDependency",
                                                       "Constraints", "Composition", "VisualFormatting"});
    const auto [uniqueIdentifier, mnemonic, expandedName, description] =
        informationElement.containers({"UniqueIdentifier", "Mnemonic", "ExpandedName", "Description"});
    auto information =
        file_.make<VirtualInformation>(uniqueIdentifier.text(file_.pool()), mnemonic.text(file_.pool()),
                                       expandedName.text(file_.pool()), description.text(file_.pool()));

    Ptr<Register> base;
    SpecialDependency dependency = readSpecialDependency(dependencyElement, base);
    Constraints constraints = readConstraints(constraintsElement, base.get());
    // Stays empty when the element is missing and the base is absent or not a virtual register,
    // for example a physical one.
    PtrList<Concatenation> composition;
    if (compositionElement.exists()) {
        // Each entry of "Concatenation" adds one part, in file order.
        compositionElement.container("Concatenation").forEachEntry([&](const DescriptionNode& part, int) {
            composition.append(file_.make<Concatenation>(Concatenation{part.elementText(file_.pool())}));
        });
    } else if (const auto* virtualBase = dynamic_cast<const VirtualRegister*>(base.get())) {
        // Copying the list shares the base's Concatenation objects rather than duplicating them.
        composition = virtualBase->Composition;
    }
    VisualFormatting formatting = readVisualFormatting(formattingElement, base.get());
    return file_.make<VirtualRegister>(std::move(dependency), std::move(constraints), std::move(formatting),
                                       std::move(information), std::move(composition));
}

// Physical registers are all read before virtual ones, so a virtual register can name any physical
// base, while a physical register naming a virtual one finds it not yet read.
void CurrentFormatReader::readRegisters(const DescriptionNode& registers, DeviceRegisters& result) {
    // Each register joins the registers read so far once it is complete, so
    // it can serve as the base of later ones but never of itself.
    const DescriptionNode physicalRegisters = registers.container("PhysicalRegisters");
    const std::optional<DescriptionNode> virtualRegisters = registers.optional("VirtualRegisters");
    // Reserved for the total count of both lists so that appending does not reallocate.
    result.Registers.reserve(physicalRegisters.entryCount() +
                             (virtualRegisters ? virtualRegisters->entryCount() : 0));
    physicalRegisters.forEachEntry([&](const DescriptionNode& entry, int) {
        Ptr<Register> reg = readPhysicalRegister(entry);
        rememberReadRegister(reg);
        result.Registers.append(std::move(reg));
    });
    if (virtualRegisters) {
        virtualRegisters->forEachEntry([&](const DescriptionNode& entry, int) {
            Ptr<Register> reg = readVirtualRegister(entry);
            rememberReadRegister(reg);
            result.Registers.append(std::move(reg));
        });
    }

    // The configuration registers are plain texts; none of them joins the list of read registers
    // or serves as a base.
    const DescriptionNode configuration = registers.container("ConfigurationRegisters");
    const DescriptionNode identification = configuration.container("IdentificationRegisters");
    TextPool* pool = file_.pool();
    result.IdentificationRegisters.DeviceIdentifier = identification.childText("DeviceIdentifier", pool);
    result.IdentificationRegisters.HardwareVersion = identification.childText("HardwareVersion", pool);
    result.IdentificationRegisters.FirmwareVersion = identification.childText("FirmwareVersion", pool);
    result.CommunicationRegisters.Address =
        configuration.container("CommunicationRegisters").childText("Address", pool);
    const DescriptionNode protection = configuration.container("ProtectionRegisters");
    result.ProtectionRegisters.Autentication = protection.container("Autentication").elementText(pool);
    result.ProtectionRegisters.Personalization = protection.container("Personalization").elementText(pool);
}

// Integer fields go through toField16; only the font name depends on the dialect.
DeviceIdentification CurrentFormatReader::readIdentification(const DescriptionNode& identification) {
    DeviceIdentification result;
    // With the dialect's font reading off (version 5), SpecialFontName keeps its default even when
    // the file has one.
    if (dialect_.readsSpecialFontName)
        if (const std::optional<DescriptionNode> font = identification.optional("SpecialFontName"))
            result.SpecialFontName = font->text();
    result.FirmwareVersion = toField16(identification.integer("FirmwareVersion"));
    // A missing "HardwareVersion" copies the firmware version: firmware 7 with no hardware entry
    // gives hardware version 7.
    result.HardwareVersion = identification.optional("HardwareVersion")
                                 ? toField16(identification.integer("HardwareVersion"))
                                 : result.FirmwareVersion;
    result.Version = toField16(identification.integer("Version"));
    result.DeviceIdentifier = toField16(identification.integer("DeviceIdentifier"));
    return result;
}

// The steps run in this order because the register list must exist while registers are read and is
// dropped once communication is read, and the extension address needs the device identifier read
// first.
Device CurrentFormatReader::read(const DescriptionNode& root) {
    // The scope stays alive for the whole read, covering each lookup of a base register.
    const ReadRegistersScope registersReadSoFar;
    Device device;
    device.Identification = readIdentification(root.container("Identification"));
    device.About = readAbout(root.container("About"));
    device.DefaultPassword = root.container("Protection").container("DefaultPassword").elementText();
    readRegisters(root.container("Registers"), device.Registers);
    // Passing false reads protocol and command entries directly, without the guarded fallbacks.
    device.Communication = readCommunication(root.container("Communication"), dialect_.parityWords, false);
    forgetReadRegisters();
    // Looked up from extensions.ini by device identifier; the result depends on that file, not on
    // the description.
    device.ExtensionAddress = extensionAddressFor(device.Identification.DeviceIdentifier);
    return device;
}

} // namespace

// ---------------------------------------------------------------------------
// Shared with the older readers

About readAbout(const DescriptionNode& about) {
    // Each field is the text of a child of "About".
    About result;
    result.ProductName = about.childText("ProductName");
    result.ComercialName = about.childText("ComercialName");
    result.Description = about.childText("Description");
    return result;
}

// Maps a parity word to a code: 2 for even, 1 for odd, 0 for anything unrecognised, empty text
// included.
qint32 parityCode(std::string_view word, ParityWords parityWords) {
    // The current words are matched exactly and case-sensitively, and the digits "2" and "1" are
    // accepted too; "Even" gives 0.
    if (parityWords == ParityWords::Current) {
        if (word == "2" || word == "par" || word == "even")
            return 2;
        if (word == "1" || word == "impar" || word == "odd")
            return 1;
        return 0;
    }
    // The older words are compared ignoring case, so "EVEN" and "Par" both give 2; digits give 0.
    if (equalsIgnoringCase(word, "par") || equalsIgnoringCase(word, "even"))
        return 2;
    if (equalsIgnoringCase(word, "mpar") || equalsIgnoringCase(word, "odd"))
        return 1;
    return 0;
}

// Builds one serial configuration and one ModbusRTU protocol entry, plus one command per listed
// entry.
Communication readCommunication(const DescriptionNode& communication, ParityWords parityWords,
                                bool guardedEntries) {
    Communication result;

    const DescriptionNode serial = communication.container("SupportedConfiguration").container("Serial");
    auto parameters = std::make_shared<SerialParameters>();
    // Each entry of the named list is read as an integer and appended in file order.
    const auto readIntegers = [&](const char* name, QList<qint32>& into) {
        serial.container(name).forEachEntry(
            [&](const DescriptionNode& entry, int) { into.append(entry.elementInteger()); });
    };
    readIntegers("BaudRate", parameters->BaudRate);
    readIntegers("DataBits", parameters->DataBits);
    readIntegers("StopBits", parameters->StopBits);
    serial.container("Parity").forEachEntry([&](const DescriptionNode& entry, int) {
        // Converted to UTF-8 so the bytes can be compared with the ASCII parity words.
        const QByteArray word = entry.elementText().toUtf8();
        parameters->Parity.append(parityCode(std::string_view(word.constData(), word.size()), parityWords));
    });
    // The serial configuration is the one entry of SupportedConfiguration.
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
    // When entries are guarded, guarded takes the default-constructed parameters from the second
    // lambda in place of the reading's result.
    if (guardedEntries)
        result.SupportedProtocols.append(
            guarded(readProtocol, [] { return std::make_shared<ModbusRTUParameters>(); }));
    else
        result.SupportedProtocols.append(readProtocol());

    communication.container("SupportedCommands")
        .container("ModbusRTU")
        .forEachEntry([&](const DescriptionNode& entry, int) {
            const auto readCode = [&] { return entry.elementInteger(); };
            // In guarded mode the second lambda gives code 0 as the fallback for the entry.
            const qint32 code = guardedEntries ? guarded(readCode, [] { return qint32(0); }) : readCode();
            result.SupportedCommands.append(std::make_shared<ModbusRTUCommand>(code));
        });
    return result;
}

// The reader and its per-file shared objects live only for this call.
Device readCurrentFormat(const DescriptionNode& root, const CurrentFormatDialect& dialect) {
    return CurrentFormatReader(dialect).read(root);
}

// Version 6 passes a default-constructed dialect, whereas readDeviceV5 switches off the font name
// and the before-write rules and picks the older parity words.
Device readDeviceV6(const pugi::xml_node& root) {
    return readCurrentFormat(DescriptionNode(root), {});
}
