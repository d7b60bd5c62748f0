/*
 * Finds which other registers a register's shown text depends on. It scans the value formula and
 * decimal exponent texts for names the current register index binds, then adds a virtual
 * register's components. UnknownTextInputs filters that list through the current register values.
 */
#include "TextInputs.h"

#include "RegisterIndex.h"
#include "RegisterValues.h"
#include "Registers.h"
#include "Statements.h"

namespace {

bool startsName(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool continuesName(QChar c) {
    return startsName(c) || (c >= u'0' && c <= u'9');
}

// The registers an expression text binds by name.
void appendNamedRegisters(const QString& text, const RegisterIndex& index, QStringList& found) {
    // A small tokenizer: a name starts with an ASCII letter or underscore and continues with
    // letters, digits and underscores; the lookup key is upper-cased, so "temp" and "TEMP" bind
    // alike.
    for (qsizetype i = 0; i < text.size();) {
        if (!startsName(text[i])) {
            // A number such as 1.5E3 holds no name.
            const bool inNumber = text[i].isDigit() || text[i] == u'.';
            ++i;
            while (inNumber && i < text.size() && continuesName(text[i]))
                ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && continuesName(text[i]))
            ++i;
        const auto bound = index.variables.constFind(text.mid(start, i - start).toUpper());
        // A name bound to a register already found adds nothing, so the first occurrence fixes the
        // order.
        if (bound != index.variables.constEnd() && !found.contains(bound.value()))
            found.append(bound.value());
    }
}

} // namespace

QStringList TextInputs(const QString& uniqueIdentifier) {
    const Ptr<Register> found = FindRegister(uniqueIdentifier);
    const VisualFormatting& formatting = found->VisualFormatting;
    const RegisterIndex& index = CurrentRegisterIndex();
    QStringList inputs;
    for (const QString& text : ExpressionTexts(formatting.ValueTransformation.TransformationFormulae))
        appendNamedRegisters(text, index, inputs);
    if (const auto* decimal = dynamic_cast<const DecimalFormatting*>(formatting.ComplexRepresentation.get()))
        appendNamedRegisters(decimal->Exponent, index, inputs);
    if (const auto* virtualRegister = dynamic_cast<const VirtualRegister*>(found.get())) {
        for (const auto& concatenation : virtualRegister->Composition)
            if (concatenation && !inputs.contains(concatenation->RegisterIdentifier))
                inputs.append(concatenation->RegisterIdentifier);
    }
    // A formula or composition that names the register itself would otherwise list it as its own
    // input.
    inputs.removeAll(uniqueIdentifier);
    return inputs;
}

QStringList UnknownTextInputs(const QString& uniqueIdentifier) {
    QStringList unknown;
    for (const QString& input : TextInputs(uniqueIdentifier))
        if (GetRegisterValue(input) == UnknownValue)
            unknown.append(input);
    return unknown;
}
