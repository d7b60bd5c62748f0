// In-memory form of a device description: the instrument's identification,
// its registers with their statements, formatting and write rules, and its
// supported communication settings.
//
// Plain classes with public fields. Objects below a Device are held through
// shared pointers and form a shared graph: a register that inherits from a
// base register points at the very same statement, rule and representation
// objects, and copies share pointed-to objects and lists (QList copies are
// implicitly shared, so copying a Device is cheap). Descriptions are built
// once and never modified afterwards.
//
// Which kind of statement, rule or representation an object is, is decided
// by its dynamic type; an instance of a plain base class means "none".
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

template <class T> using Ptr = std::shared_ptr<T>;
template <class T> using PtrList = QList<std::shared_ptr<T>>;

inline const QString DefaultSpecialFontName = QStringLiteral("LiquidCrystalKelda");

// ---------------------------------------------------------------------------
// Identification

struct DeviceIdentification {
    quint16 DeviceIdentifier = 0;
    quint16 Version = 0;
    quint16 HardwareVersion = 0;
    quint16 FirmwareVersion = 0;
    QString SpecialFontName = DefaultSpecialFontName;

    // Orders by model number alone, so every identification of one model
    // groups together and equal keys keep their insertion order.
    friend bool operator<(const DeviceIdentification& a, const DeviceIdentification& b) {
        return a.DeviceIdentifier < b.DeviceIdentifier;
    }

    // The four numbers agree; the font name never takes part in matching.
    bool sameNumbers(const DeviceIdentification& other) const {
        return DeviceIdentifier == other.DeviceIdentifier && Version == other.Version &&
               HardwareVersion == other.HardwareVersion && FirmwareVersion == other.FirmwareVersion;
    }
};

struct About {
    QString ProductName;
    QString ComercialName;
    QString Description;
};

// ---------------------------------------------------------------------------
// Statements

struct Statement {
    Statement() = default;
    Statement(const Statement&) = default;
    Statement& operator=(const Statement&) = default;
    virtual ~Statement() = default;
    // Printable form of the statement; empty for the empty statement.
    virtual QString text() const { return {}; }
};

struct Expression : Statement {
    QString Text;

    Expression() = default;
    explicit Expression(QString text) : Text(std::move(text)) {}
    QString text() const override { return Text; }
};

struct Conditional : Statement {};

struct IfConditional : Conditional {
    ::Expression Condition;
    Ptr<Statement> Then = std::make_shared<Statement>();
    Ptr<Statement> Else = std::make_shared<Statement>();

    IfConditional() = default;
    IfConditional(::Expression condition, Ptr<Statement> thenStatement, Ptr<Statement> elseStatement)
        : Condition(std::move(condition)), Then(std::move(thenStatement)), Else(std::move(elseStatement)) {}
    QString text() const override;
};

struct Case {
    QString Value;
    Ptr<::Statement> Statement = std::make_shared<::Statement>();
};

struct SwitchConditional : Conditional {
    ::Expression Selector;
    Ptr<Statement> DefaultCase = std::make_shared<Statement>();
    PtrList<Case> Cases;

    SwitchConditional() = default;
    SwitchConditional(::Expression selector, Ptr<Statement> defaultCase, PtrList<Case> cases)
        : Selector(std::move(selector)), DefaultCase(std::move(defaultCase)), Cases(std::move(cases)) {}
    QString text() const override;
};

// Text of a statement that may be missing (only the Dynamic statement of old
// descriptions can be): a missing statement prints like an empty one.
inline QString statementText(const Ptr<Statement>& statement) { return statement ? statement->text() : QString(); }

// ---------------------------------------------------------------------------
// Write rules

struct AfterWriteRule {
    AfterWriteRule() = default;
    AfterWriteRule(const AfterWriteRule&) = default;
    AfterWriteRule& operator=(const AfterWriteRule&) = default;
    virtual ~AfterWriteRule() = default;
};
struct ModificationDependency : AfterWriteRule {};
// Discards cached values after a write; the plain form names no registers.
struct ClearCachedRegisterValues : ModificationDependency {};
struct RegistersList : ClearCachedRegisterValues {
    QStringList Registers;

    RegistersList() = default;
    explicit RegistersList(QStringList registers) : Registers(std::move(registers)) {}
};
struct AddressInterval : ClearCachedRegisterValues {
    qint32 FirstAddress = 0;
    qint32 LastAddress = 0;

    AddressInterval() = default;
    AddressInterval(qint32 first, qint32 last) : FirstAddress(first), LastAddress(last) {}
};

struct BeforeWriteRule {
    BeforeWriteRule() = default;
    BeforeWriteRule(const BeforeWriteRule&) = default;
    BeforeWriteRule& operator=(const BeforeWriteRule&) = default;
    virtual ~BeforeWriteRule() = default;
};
struct PreWriteValidation : BeforeWriteRule {};
struct RequestUserConfirmation : PreWriteValidation {
    QString Message;

    RequestUserConfirmation() = default;
    explicit RequestUserConfirmation(QString message) : Message(std::move(message)) {}
};

// ---------------------------------------------------------------------------
// Register parts

struct SpecialDependency {
    QString BaseRegister;
    Ptr<BeforeWriteRule> BeforeWriteRules = std::make_shared<BeforeWriteRule>();
    Ptr<AfterWriteRule> AfterWriteRules = std::make_shared<AfterWriteRule>();
};

struct Access {
    Ptr<Statement> Writable = std::make_shared<Statement>();
    Ptr<Statement> Displayable = std::make_shared<Statement>();
    // Null only in version 1 descriptions; treated like an empty statement.
    Ptr<Statement> Dynamic = std::make_shared<Statement>();
};

struct Range {
    Ptr<Statement> LowerLimit = std::make_shared<Statement>();
    Ptr<Statement> UpperLimit = std::make_shared<Statement>();
};

struct Constraints {
    ::Access Access;
    ::Range Range;
};

struct TypeConversion {
    QString SourceType;
    QString TargetType;
};

struct ValueTransformation {
    Ptr<Statement> TransformationFormulae = std::make_shared<Statement>();
    Ptr<Statement> ReverseFormulae = std::make_shared<Statement>();
};

struct ComplexRepresentation {
    ComplexRepresentation() = default;
    ComplexRepresentation(const ComplexRepresentation&) = default;
    ComplexRepresentation& operator=(const ComplexRepresentation&) = default;
    virtual ~ComplexRepresentation() = default;
};

struct Association {
    QString Value;
    QString Representation;
};

struct Enumeration : ComplexRepresentation {
    PtrList<Association> Associations;

    Enumeration() = default;
    explicit Enumeration(PtrList<Association> associations) : Associations(std::move(associations)) {}
};

// Power-of-ten scaling ("SimplePotentiation"); the exponent is an expression.
struct DecimalFormatting : ComplexRepresentation {
    QString Exponent;

    DecimalFormatting() = default;
    explicit DecimalFormatting(QString exponent) : Exponent(std::move(exponent)) {}
};

struct AffixAppend {
    QString Prefix;
    QString Suffix;
};

struct VisualFormatting {
    ::TypeConversion TypeConversion;
    ::ValueTransformation ValueTransformation;
    Ptr<::ComplexRepresentation> ComplexRepresentation = std::make_shared<::ComplexRepresentation>();
    ::AffixAppend AffixAppend;
};

// ---------------------------------------------------------------------------
// Registers

struct RegisterInformation {
    QString UniqueIdentifier;
    QString Mnemonic;
    QString ExpandedName;
    QString Description;

    RegisterInformation() = default;
    RegisterInformation(QString uniqueIdentifier, QString mnemonic, QString expandedName, QString description)
        : UniqueIdentifier(std::move(uniqueIdentifier)), Mnemonic(std::move(mnemonic)),
          ExpandedName(std::move(expandedName)), Description(std::move(description)) {}
    RegisterInformation(const RegisterInformation&) = default;
    RegisterInformation& operator=(const RegisterInformation&) = default;
    virtual ~RegisterInformation() = default;
};

struct PhysicalInformation : RegisterInformation {
    quint16 Address = 0;

    PhysicalInformation() = default;
    PhysicalInformation(QString uniqueIdentifier, QString mnemonic, QString expandedName, QString description,
                        quint16 address)
        : RegisterInformation(std::move(uniqueIdentifier), std::move(mnemonic), std::move(expandedName),
                              std::move(description)),
          Address(address) {}
};

struct VirtualInformation : RegisterInformation {
    using RegisterInformation::RegisterInformation;
};

// One contribution to a virtual register's value.
struct Concatenation {
    QString RegisterIdentifier;
    ::Expression Expression{QStringLiteral("VALUE")};
};

struct Register {
    ::SpecialDependency SpecialDependency;
    ::Constraints Constraints;
    ::VisualFormatting VisualFormatting;

    Register() = default;
    Register(::SpecialDependency dependency, ::Constraints constraints, ::VisualFormatting formatting)
        : SpecialDependency(std::move(dependency)), Constraints(std::move(constraints)),
          VisualFormatting(std::move(formatting)) {}
    Register(const Register&) = default;
    Register& operator=(const Register&) = default;
    virtual ~Register() = default;

    // The register's names and (for a physical register) its address; null
    // for the plain register that stands in for a missing one.
    virtual RegisterInformation* information() const { return nullptr; }
};

struct PhysicalRegister : Register {
    Ptr<PhysicalInformation> Information = std::make_shared<PhysicalInformation>();

    PhysicalRegister() = default;
    PhysicalRegister(::SpecialDependency dependency, ::Constraints constraints, ::VisualFormatting formatting,
                     Ptr<PhysicalInformation> information)
        : Register(std::move(dependency), std::move(constraints), std::move(formatting)),
          Information(std::move(information)) {}
    RegisterInformation* information() const override { return Information.get(); }
};

struct VirtualRegister : Register {
    Ptr<VirtualInformation> Information = std::make_shared<VirtualInformation>();
    PtrList<Concatenation> Composition;

    VirtualRegister() = default;
    VirtualRegister(::SpecialDependency dependency, ::Constraints constraints, ::VisualFormatting formatting,
                    Ptr<VirtualInformation> information, PtrList<Concatenation> composition)
        : Register(std::move(dependency), std::move(constraints), std::move(formatting)),
          Information(std::move(information)), Composition(std::move(composition)) {}
    RegisterInformation* information() const override { return Information.get(); }
};

// UniqueIdentifier of a register, empty for a register without information.
inline QString uniqueIdentifierOf(const Register& reg) {
    const RegisterInformation* info = reg.information();
    return info ? info->UniqueIdentifier : QString();
}

// ---------------------------------------------------------------------------
// Register sets

struct IdentificationRegisters {
    QString DeviceIdentifier;
    QString HardwareVersion;
    QString FirmwareVersion;
};

struct CommunicationRegisters {
    QString Address;
};

struct ProtectionRegisters {
    QString Autentication;
    QString Personalization;
};

struct DeviceRegisters {
    // All physical registers in file order, then all virtual registers.
    PtrList<Register> Registers;
    ::IdentificationRegisters IdentificationRegisters;
    ::CommunicationRegisters CommunicationRegisters;
    ::ProtectionRegisters ProtectionRegisters;
};

// ---------------------------------------------------------------------------
// Communication

struct CommunicationParameters {};

struct SerialParameters : CommunicationParameters {
    QList<qint32> BaudRate;
    QList<qint32> DataBits;
    QList<qint32> Parity; // 1 odd, 2 even, 0 none
    QList<qint32> StopBits;

    SerialParameters() = default;
    SerialParameters(QList<qint32> baudRate, QList<qint32> dataBits, QList<qint32> parity, QList<qint32> stopBits)
        : BaudRate(std::move(baudRate)), DataBits(std::move(dataBits)), Parity(std::move(parity)),
          StopBits(std::move(stopBits)) {}
};

struct ProtocolParameters {
    ProtocolParameters() = default;
    ProtocolParameters(const ProtocolParameters&) = default;
    ProtocolParameters& operator=(const ProtocolParameters&) = default;
    virtual ~ProtocolParameters() = default;
};

struct ModbusRTUParameters : ProtocolParameters {
    qint32 DefaultReadCommand = 0;
    qint32 DefaultWriteCommand = 0;
    bool AllowsMultipleRead = false;
    bool AllowsMultipleWrite = false;

    ModbusRTUParameters() = default;
    ModbusRTUParameters(qint32 readCommand, qint32 writeCommand, bool multipleRead, bool multipleWrite)
        : DefaultReadCommand(readCommand), DefaultWriteCommand(writeCommand), AllowsMultipleRead(multipleRead),
          AllowsMultipleWrite(multipleWrite) {}
};

struct Command {};

struct ModbusRTUCommand : Command {
    qint32 Code = 0;

    ModbusRTUCommand() = default;
    explicit ModbusRTUCommand(qint32 code) : Code(code) {}
};

struct Communication {
    PtrList<SerialParameters> SupportedConfiguration;
    PtrList<ProtocolParameters> SupportedProtocols;
    PtrList<Command> SupportedCommands;
};

// ---------------------------------------------------------------------------
// Device

struct Device {
    DeviceIdentification Identification;
    ::About About;
    qint32 ExtensionAddress = -1;
    QString DefaultPassword;
    DeviceRegisters Registers;
    ::Communication Communication;
};
