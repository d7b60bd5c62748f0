/*
 * Composes and splits virtual register values, whose decimal digits are their components' numbers
 * in four-digit groups. ComposeVirtualValue reads the components' current values and stores the
 * composed number. VirtualComponents and SplitVirtualValue go the other way: they list the
 * components and cut the virtual values into one number per component in the same order. Registers
 * are resolved through FindRegister, so an unknown identifier is treated as non-virtual and
 * skipped.
 */
#include "VirtualRegisters.h"

#include "NumberText.h"
#include "RegisterValues.h"
#include "Registers.h"
#include "ValueFormatting.h"

#include <stdexcept>

namespace {

constexpr qsizetype GroupWidth = 4;

// The value a component contributes: its shown number when its type
// conversion prints a decimal, else its raw value.
qint64 componentNumber(const QString& componentIdentifier, qint64 value) {
    // A BCD component shows its nibbles as decimal digits, so raw 0x12 contributes 12; when the
    // shown text is not an integer, such as hexadecimal with letters, the raw value is used.
    const QString text = ConvertToText(FindRegister(componentIdentifier)->VisualFormatting, value);
    return TryTextToInteger(text).value_or(value);
}

} // namespace

void ComposeVirtualValue(const QString& uniqueIdentifier) {
    const Ptr<Register> reg = FindRegister(uniqueIdentifier);
    const auto* virtualRegister = dynamic_cast<const VirtualRegister*>(reg.get());
    if (!virtualRegister || virtualRegister->Composition.isEmpty())
        return;
    const PtrList<Concatenation>& composition = virtualRegister->Composition;
    QString digits;
    // Walks from the last component to the first so that the first component's group ends up
    // rightmost: components (12, 2019) append "2019" then "0012", giving 20190012.
    for (qsizetype index = composition.size() - 1; index >= 0; --index) {
        const QString& componentIdentifier = composition[index]->RegisterIdentifier;
        const qint64 value = GetRegisterValue(componentIdentifier);
        // An unknown component would add the nineteen digits of the marker
        // and overflow the composed number.
        if (value == UnknownValue) {
            SetRegisterValue(uniqueIdentifier, UnknownValue);
            return;
        }
        // rightJustified only pads, so a number with more than four digits keeps them all and
        // shifts every group appended before it one place further left.
        digits += DecimalDigits(componentNumber(componentIdentifier, value)).rightJustified(GroupWidth, u'0');
    }
    SetRegisterValue(uniqueIdentifier, TextToInteger(digits));
}

RegisterIdentificationList VirtualComponents(const RegisterIdentificationList& registers) {
    RegisterIdentificationList components;
    for (const auto& reg : registers) {
        if (!reg)
            continue;
        const Ptr<Register> found = FindRegister(reg->UniqueIdentifier);
        const auto* virtualRegister = dynamic_cast<const VirtualRegister*>(found.get());
        if (!virtualRegister)
            continue;
        for (const auto& concatenation : virtualRegister->Composition)
            components.append(std::make_shared<RegisterIdentification>(
                RegisterIdentification{concatenation->RegisterIdentifier}));
    }
    return components;
}

RegisterIdentificationList VirtualComponents(const QStringList& uniqueIdentifiers) {
    return VirtualComponents(IdentificationsOf(uniqueIdentifiers));
}

QList<qint64> SplitVirtualValue(const RegisterIdentificationList& registers, const QList<qint64>& values) {
    if (values.size() != registers.size())
        throw std::invalid_argument("SplitVirtualValue needs one value per register");
    QList<qint64> componentValues;
    for (qsizetype index = 0; index < registers.size(); ++index) {
        // A null or non-virtual entry is skipped along with its value, which keeps the output
        // aligned with VirtualComponents.
        if (!registers[index])
            continue;
        const Ptr<Register> found = FindRegister(registers[index]->UniqueIdentifier);
        const auto* virtualRegister = dynamic_cast<const VirtualRegister*>(found.get());
        if (!virtualRegister)
            continue;
        const qsizetype count = virtualRegister->Composition.size();
        const qint64 whole =
            ConvertFromText(virtualRegister->VisualFormatting, QString::number(values[index]));
        // Padding to four digits per component lets a short value fill every group: 20190012 with
        // two components splits into 12 and 2019, and 12 pads to 00000012, giving 12 and 0.
        const QString digits = DecimalDigits(whole).rightJustified(GroupWidth * count, u'0');
        // Groups are cut from the left; digits beyond the last group are
        // ignored. The last group belongs to the first component.
        for (qsizetype component = 0; component < count; ++component)
            componentValues.append(
                TextToInteger(digits.mid(GroupWidth * (count - 1 - component), GroupWidth)));
    }
    return componentValues;
}

QList<qint64> SplitVirtualValue(const QStringList& uniqueIdentifiers, const QList<qint64>& values) {
    return SplitVirtualValue(IdentificationsOf(uniqueIdentifiers), values);
}
