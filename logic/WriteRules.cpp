/*
 * Carries out the rules a register description attaches to a write, and finds which registers its
 * formulas mention. A before-write rule may ask the user and veto the write. An after-write rule
 * marks other registers' values as unknown, by list or by address range. ReferencedRegisters and
 * VisibilityInputs work by plain substring search of expression texts for the current device's
 * register identifiers.
 */
#include "WriteRules.h"

#include "ConfirmationHook.h"
#include "RegisterValues.h"
#include "Registers.h"
#include "Settings.h"
#include "Statements.h"
#include "Translation.h"

#include <algorithm>
#include <limits>

namespace {

void appendStatementTexts(QStringList& texts, const Ptr<Statement>& statement) {
    texts.append(ExpressionTexts(statement));
}

// Physical register addresses are unsigned 16-bit; interval ends outside
// that range name no register.
constexpr qint64 LowestAddress = 0;
constexpr qint64 HighestAddress = std::numeric_limits<quint16>::max();

void forgetAddressInterval(const AddressInterval& interval) {
    // Clamping to 0..65535 keeps the quint16 cast from wrapping: an interval -5..2 visits 0, 1 and
    // 2, and one whose FirstAddress exceeds its LastAddress visits nothing.
    const qint64 first = std::max<qint64>(interval.FirstAddress, LowestAddress);
    const qint64 last = std::min<qint64>(interval.LastAddress, HighestAddress);
    for (qint64 address = first; address <= last; ++address) {
        // An address whose register has no information is passed over.
        const RegisterInformation* information = FindPhysicalRegister(quint16(address))->information();
        if (information)
            SetRegisterValue(information->UniqueIdentifier, UnknownValue);
    }
}

} // namespace

bool RunBeforeWriteRule(const BeforeWriteRule& rule) {
    // Only RequestUserConfirmation can refuse: its message is translated and the hook's answer
    // becomes the result; every other rule lets the write go on.
    if (const auto* confirmation = dynamic_cast<const RequestUserConfirmation*>(&rule))
        return AskConfirmation(TranslateKnownText(confirmation->Message));
    return true;
}

bool RunBeforeWriteRule(const Ptr<BeforeWriteRule>& rule) {
    // An absent rule allows the write.
    return !rule || RunBeforeWriteRule(*rule);
}

bool RunAfterWriteRule(const AfterWriteRule& rule) {
    if (const auto* list = dynamic_cast<const RegistersList*>(&rule)) {
        // Each listed identifier is set to UnknownValue as given, with no lookup in the
        // description.
        for (const QString& uniqueIdentifier : list->Registers)
            SetRegisterValue(uniqueIdentifier, UnknownValue);
    } else if (const auto* interval = dynamic_cast<const AddressInterval*>(&rule)) {
        forgetAddressInterval(*interval);
    }
    // After-write rules stop nothing, so the result is true in every case.
    return true;
}

bool RunAfterWriteRule(const Ptr<AfterWriteRule>& rule) {
    return !rule || RunAfterWriteRule(*rule);
}

QStringList RegisterExpressionTexts(const QString& uniqueIdentifier) {
    const Ptr<Register> found = FindRegister(uniqueIdentifier);
    const Register& reg = *found;
    QStringList texts;
    // Gathers the texts of every formula-bearing part in a fixed order; for a virtual register
    // each component's expression text and its identifier both go in, so a component counts as
    // referenced by name.
    appendStatementTexts(texts, reg.Constraints.Access.Writable);
    appendStatementTexts(texts, reg.Constraints.Access.Displayable);
    appendStatementTexts(texts, reg.Constraints.Range.LowerLimit);
    appendStatementTexts(texts, reg.Constraints.Range.UpperLimit);
    appendStatementTexts(texts, reg.VisualFormatting.ValueTransformation.TransformationFormulae);
    appendStatementTexts(texts, reg.VisualFormatting.ValueTransformation.ReverseFormulae);
    if (const auto* decimal =
            dynamic_cast<const DecimalFormatting*>(reg.VisualFormatting.ComplexRepresentation.get()))
        texts.append(decimal->Exponent);
    if (const auto* virtualRegister = dynamic_cast<const VirtualRegister*>(&reg)) {
        for (const auto& concatenation : virtualRegister->Composition) {
            texts.append(concatenation->Expression.Text);
            texts.append(concatenation->RegisterIdentifier);
        }
    }
    return texts;
}

QStringList ReferencedRegisters(const QString& uniqueIdentifier) {
    const PtrList<Register>& registers = CurrentDeviceRef().Registers.Registers;
    QStringList referenced;
    // The search is case-sensitive and finds substrings, so an identifier that is part of a longer
    // name, such as T1 within T10, also counts; the result follows text order, then device order.
    for (const QString& text : RegisterExpressionTexts(uniqueIdentifier)) {
        for (const auto& candidate : registers) {
            const RegisterInformation* information = candidate ? candidate->information() : nullptr;
            if (!information)
                continue;
            const QString& candidateIdentifier = information->UniqueIdentifier;
            // An empty identifier occurs nowhere.
            if (candidateIdentifier.isEmpty() || candidateIdentifier == uniqueIdentifier)
                continue;
            if (text.contains(candidateIdentifier) && !referenced.contains(candidateIdentifier))
                referenced.append(candidateIdentifier);
        }
    }
    return referenced;
}

RegisterIdentificationList ReferencedRegisters(const RegisterIdentificationList& registers,
                                               bool leaveOutListed) {
    const QStringList listed = IdentifiersOf(registers);
    QStringList found;
    for (const QString& listedIdentifier : listed) {
        for (const QString& referenced : ReferencedRegisters(listedIdentifier)) {
            // Duplicates are judged without regard to case, keeping the first spelling found,
            // although the search that found them is case-sensitive.
            if (found.contains(referenced, Qt::CaseInsensitive))
                continue;
            // With leaveOutListed, registers that are themselves in the list are dropped, leaving
            // only inputs from outside it.
            if (leaveOutListed && listed.contains(referenced, Qt::CaseInsensitive))
                continue;
            found.append(referenced);
        }
    }
    return IdentificationsOf(found);
}

RegisterIdentificationList VisibilityInputs(const RegisterIdentificationList& registers) {
    QString visibilityTexts;
    for (const auto& reg : CurrentDeviceRef().Registers.Registers) {
        if (reg)
            visibilityTexts += statementText(reg->Constraints.Access.Displayable);
        // One newline per register, null ones included, keeps the end of one register's text and
        // the start of the next from forming an identifier together.
        visibilityTexts += u'\n';
    }
    RegisterIdentificationList inputs;
    for (const auto& reg : registers)
        if (reg && !reg->UniqueIdentifier.isEmpty() && visibilityTexts.contains(reg->UniqueIdentifier))
            inputs.append(reg);
    return inputs;
}
