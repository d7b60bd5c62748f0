/*
 * Turns parsed device and interface descriptions into JSON objects for printing. deviceToJson and
 * interfaceToJson walk the model from the top down and hand each register, communication block and
 * category to a helper in the anonymous namespace. Those helpers call the four public converters
 * for statements, representations and write rules. Each converter chooses the output shape by
 * testing the dynamic type with dynamic_cast, and a null pointer or an unrecognised kind becomes
 * JSON null. Most lists keep a null entry as null, so array positions match list positions;
 * screens, switch cases, enumeration associations and categories drop null entries instead.
 */
#include "JsonDescription.h"

#include <QJsonArray>

namespace {

// Copies the strings in order; an empty list gives an empty array. Used for the register names of
// a RegistersList rule.
QJsonArray textArray(const QStringList& texts) {
    QJsonArray array;
    for (const QString& text : texts)
        array.append(text);
    return array;
}

// Holds the allowed values of one serial parameter; each of the four serial fields gets its own
// array.
QJsonArray numberArray(const QList<qint32>& numbers) {
    QJsonArray array;
    for (qint32 number : numbers)
        array.append(number);
    return array;
}

// Writes only the UniqueIdentifier of each referenced register, not the register itself. A null
// entry is written as null, so the third identifier in the array is still the third register in
// the list.
QJsonArray registerIdentifiers(const PtrList<RegisterIdentification>& registers) {
    QJsonArray array;
    for (const auto& reg : registers)
        array.append(reg ? QJsonValue(reg->UniqueIdentifier) : QJsonValue());
    return array;
}

// Holds the four identification fields that both descriptions share. deviceToJson adds
// specialFontName to this object afterwards; interfaceToJson uses it as it is.
QJsonObject identificationToJson(const DeviceIdentification& identification) {
    return {{"deviceIdentifier", identification.DeviceIdentifier},
            {"version", identification.Version},
            {"hardwareVersion", identification.HardwareVersion},
            {"firmwareVersion", identification.FirmwareVersion}};
}

// "kind" is "physical", "virtual" or null when the register is neither subclass. "address" is
// added only for physical registers and "composition" only for virtual ones, so the set of keys
// depends on the kind.
QJsonObject registerToJson(const Register& reg) {
    QJsonObject json;
    const auto* physical = dynamic_cast<const PhysicalRegister*>(&reg);
    const auto* virtualRegister = dynamic_cast<const VirtualRegister*>(&reg);
    json["kind"] = physical ? QJsonValue("physical") : virtualRegister ? QJsonValue("virtual") : QJsonValue();

    // When information() returns null, the names come from a default-constructed
    // RegisterInformation. The four name keys are then still present, holding default values
    // rather than being left out.
    const RegisterInformation* information = reg.information();
    const RegisterInformation none;
    const RegisterInformation& names = information ? *information : none;
    json["uniqueIdentifier"] = names.UniqueIdentifier;
    json["mnemonic"] = names.Mnemonic;
    json["expandedName"] = names.ExpandedName;
    json["description"] = names.Description;
    // An address of 0 here can also mean that the physical register has no Information at all.
    if (physical)
        json["address"] = physical->Information ? physical->Information->Address : 0;

    // The special dependency is always written: the base register as it is stored, and each rule
    // through its kind converter, which gives null for none.
    json["baseRegister"] = reg.SpecialDependency.BaseRegister;
    json["beforeWrite"] = beforeWriteRuleToJson(reg.SpecialDependency.BeforeWriteRules);
    json["afterWrite"] = afterWriteRuleToJson(reg.SpecialDependency.AfterWriteRules);

    const Access& access = reg.Constraints.Access;
    json["writable"] = statementToJson(access.Writable);
    json["displayable"] = statementToJson(access.Displayable);
    json["dynamic"] = statementToJson(access.Dynamic);
    json["lowerLimit"] = statementToJson(reg.Constraints.Range.LowerLimit);
    json["upperLimit"] = statementToJson(reg.Constraints.Range.UpperLimit);

    const VisualFormatting& formatting = reg.VisualFormatting;
    json["transformation"] = statementToJson(formatting.ValueTransformation.TransformationFormulae);
    json["reverse"] = statementToJson(formatting.ValueTransformation.ReverseFormulae);
    json["sourceType"] = formatting.TypeConversion.SourceType;
    json["targetType"] = formatting.TypeConversion.TargetType;
    json["representation"] = representationToJson(formatting.ComplexRepresentation);
    json["prefix"] = formatting.AffixAppend.Prefix;
    json["suffix"] = formatting.AffixAppend.Suffix;

    // Each part contributes its RegisterIdentifier; a null part stays null in its position.
    if (virtualRegister) {
        QJsonArray composition;
        for (const auto& part : virtualRegister->Composition)
            composition.append(part ? QJsonValue(part->RegisterIdentifier) : QJsonValue());
        json["composition"] = composition;
    }
    return json;
}

// Produces three parallel arrays. Each serial configuration becomes an object of value lists; each
// protocol becomes its Modbus RTU settings; each command becomes its code.
QJsonObject communicationToJson(const Communication& communication) {
    QJsonArray serial;
    for (const auto& parameters : communication.SupportedConfiguration) {
        if (!parameters) {
            serial.append(QJsonValue());
            continue;
        }
        serial.append(QJsonObject{{"baudRate", numberArray(parameters->BaudRate)},
                                  {"dataBits", numberArray(parameters->DataBits)},
                                  {"parity", numberArray(parameters->Parity)},
                                  {"stopBits", numberArray(parameters->StopBits)}});
    }

    QJsonArray protocols;
    for (const auto& protocol : communication.SupportedProtocols) {
        // A protocol that is not ModbusRTUParameters, or a null one, becomes null, so the
        // protocols array keeps one entry per supported protocol.
        const auto* modbus = dynamic_cast<const ModbusRTUParameters*>(protocol.get());
        if (!modbus) {
            protocols.append(QJsonValue());
            continue;
        }
        protocols.append(QJsonObject{{"defaultReadCommand", modbus->DefaultReadCommand},
                                     {"defaultWriteCommand", modbus->DefaultWriteCommand},
                                     {"allowsMultipleRead", modbus->AllowsMultipleRead},
                                     {"allowsMultipleWrite", modbus->AllowsMultipleWrite}});
    }

    // Command has no virtual operations to ask its kind; the readers put
    // nothing but ModbusRTUCommand into this list.
    QJsonArray commands;
    for (const auto& command : communication.SupportedCommands)
        commands.append(command ? QJsonValue(static_cast<const ModbusRTUCommand*>(command.get())->Code)
                                : QJsonValue());

    return {{"serial", serial}, {"protocols", protocols}, {"commands", commands}};
}

// A null screen is skipped rather than written as null, so "screens" can be shorter than the
// category's list. Registers inside a screen are written by identifier only.
QJsonObject categoryToJson(const Category& category) {
    QJsonArray screens;
    for (const auto& screen : category.Screens) {
        if (!screen)
            continue;
        screens.append(QJsonObject{{"uniqueIdentifier", screen->ScreenInformation.UniqueIdentifier},
                                   {"expandedName", screen->ScreenInformation.ExpandedName},
                                   {"description", screen->ScreenInformation.Description},
                                   {"registers", registerIdentifiers(screen->Registers)}});
    }
    return {{"uniqueIdentifier", category.CategoryInformation.UniqueIdentifier},
            {"expandedName", category.CategoryInformation.ExpandedName},
            {"description", category.CategoryInformation.Description},
            {"screens", screens}};
}

} // namespace

// Most-derived kinds are asked first: an IfConditional is also a Conditional.
QJsonValue statementToJson(const Ptr<Statement>& statement) {
    // Recurses through then, else, case and default statements, so the JSON nesting follows the
    // statement tree. A missing branch ends as null through the final return.
    const Statement* plain = statement.get();
    if (const auto* ifConditional = dynamic_cast<const IfConditional*>(plain)) {
        return QJsonObject{{"if", ifConditional->Condition.Text},
                           {"then", statementToJson(ifConditional->Then)},
                           {"else", statementToJson(ifConditional->Else)}};
    }
    if (const auto* switchConditional = dynamic_cast<const SwitchConditional*>(plain)) {
        QJsonArray cases;
        for (const auto& entry : switchConditional->Cases) {
            if (entry)
                cases.append(
                    QJsonObject{{"value", entry->Value}, {"statement", statementToJson(entry->Statement)}});
        }
        return QJsonObject{{"switch", switchConditional->Selector.Text},
                           {"cases", cases},
                           {"default", statementToJson(switchConditional->DefaultCase)}};
    }
    // A Conditional of any other kind writes only its key, with a null value and no content.
    if (dynamic_cast<const Conditional*>(plain))
        return QJsonObject{{"conditional", QJsonValue()}};
    // Checked after all the conditional kinds, so a plain expression is written only as its text.
    if (const auto* expression = dynamic_cast<const Expression*>(plain))
        return QJsonObject{{"expression", expression->Text}};
    return QJsonValue(); // the empty statement, or none at all
}

// An enumeration becomes a list of two-element arrays [value, representation], one per non-null
// association in order. Decimal formatting becomes its exponent. Anything else, including none,
// becomes null.
QJsonValue representationToJson(const Ptr<ComplexRepresentation>& representation) {
    if (const auto* enumeration = dynamic_cast<const Enumeration*>(representation.get())) {
        QJsonArray associations;
        for (const auto& association : enumeration->Associations) {
            if (association)
                associations.append(QJsonArray{association->Value, association->Representation});
        }
        return QJsonObject{{"enumeration", associations}};
    }
    if (const auto* decimal = dynamic_cast<const DecimalFormatting*>(representation.get()))
        return QJsonObject{{"decimal", decimal->Exponent}};
    return QJsonValue();
}

// A confirmation rule carries its message; a PreWriteValidation writes only its kind, with none of
// its content.
QJsonValue beforeWriteRuleToJson(const Ptr<BeforeWriteRule>& rule) {
    if (const auto* confirmation = dynamic_cast<const RequestUserConfirmation*>(rule.get()))
        return QJsonObject{{"kind", "confirmation"}, {"message", confirmation->Message}};
    if (dynamic_cast<const PreWriteValidation*>(rule.get()))
        return QJsonObject{{"kind", "preWriteValidation"}};
    return QJsonValue();
}

// Only the registers-list and address-interval rules carry data: the names, or the first and last
// address. The other two kinds write their kind alone.
QJsonValue afterWriteRuleToJson(const Ptr<AfterWriteRule>& rule) {
    if (const auto* list = dynamic_cast<const RegistersList*>(rule.get()))
        return QJsonObject{{"kind", "registersList"}, {"registers", textArray(list->Registers)}};
    if (const auto* interval = dynamic_cast<const AddressInterval*>(rule.get()))
        return QJsonObject{
            {"kind", "addressInterval"}, {"first", interval->FirstAddress}, {"last", interval->LastAddress}};
    if (dynamic_cast<const ClearCachedRegisterValues*>(rule.get()))
        return QJsonObject{{"kind", "clearCached"}};
    if (dynamic_cast<const ModificationDependency*>(rule.get()))
        return QJsonObject{{"kind", "modificationDependency"}};
    return QJsonValue();
}

// The registers keep their order and null entries, so an identifier can be matched to its position
// in the description. The identification, protection and communication register sets are written
// as they are stored.
QJsonObject deviceToJson(const Device& device) {
    QJsonObject identification = identificationToJson(device.Identification);
    identification["specialFontName"] = device.Identification.SpecialFontName;

    const DeviceRegisters& sets = device.Registers;
    QJsonArray registers;
    for (const auto& reg : sets.Registers)
        registers.append(reg ? QJsonValue(registerToJson(*reg)) : QJsonValue());

    return {
        {"identification", identification},
        {"about", QJsonObject{{"productName", device.About.ProductName},
                              {"comercialName", device.About.ComercialName},
                              {"description", device.About.Description}}},
        {"defaultPassword", device.DefaultPassword},
        {"extensionAddress", device.ExtensionAddress},
        {"identificationRegisters",
         QJsonObject{{"deviceIdentifier", sets.IdentificationRegisters.DeviceIdentifier},
                     {"hardwareVersion", sets.IdentificationRegisters.HardwareVersion},
                     {"firmwareVersion", sets.IdentificationRegisters.FirmwareVersion}}},
        {"communicationRegisters", QJsonObject{{"address", sets.CommunicationRegisters.Address}}},
        {"protectionRegisters", QJsonObject{{"autentication", sets.ProtectionRegisters.Autentication},
                                            {"personalization", sets.ProtectionRegisters.Personalization}}},
        {"communication", communicationToJson(device.Communication)},
        {"registers", registers},
    };
}

// Null categories are dropped, but a null entry in "order" stays null. Monitoring registers are
// written by identifier only, next to the refresh interval.
QJsonObject interfaceToJson(const InterfaceStructure& structure) {
    QJsonArray categories;
    for (const auto& category : structure.Categories) {
        if (category)
            categories.append(categoryToJson(*category));
    }
    QJsonArray order;
    for (const auto& entry : structure.Order)
        order.append(entry ? QJsonValue(entry->UniqueIdentifier) : QJsonValue());

    return {{"version", structure.Identification.Version},
            {"identification", identificationToJson(structure.Identification.DeviceIdentification)},
            {"categories", categories},
            {"order", order},
            {"monitoring", QJsonObject{{"refreshInterval", structure.Monitoring.RefreshInterval},
                                       {"registers", registerIdentifiers(structure.Monitoring.Registers)}}}};
}
