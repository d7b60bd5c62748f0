#include "RegisterIndex.h"

#include "ExpressionParser.h"
#include "Settings.h"

namespace {

RegisterIndex index;

bool sameList(const PtrList<Register>& a, const PtrList<Register>& b) {
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
}

// Why a register identifier cannot name a variable; empty when it can.
QString bindingFailure(const QString& name) {
    if (name.size() > MaxExpressionNameLength)
        return name + QStringLiteral(" is too long. Maximum variable or function name length is ") +
               QString::number(MaxExpressionNameLength) + QStringLiteral(".");
    if (!IsExpressionName(name))
        return name + QStringLiteral(" is not a valid variable name.");
    return {};
}

void rebuild(const PtrList<Register>& registers) {
    const quint64 generation = index.generation + 1;
    index = RegisterIndex();
    index.registers = registers;
    index.generation = generation;
    for (const Ptr<Register>& reg : registers) {
        const RegisterInformation* information = reg ? reg->information() : nullptr;
        if (!information)
            continue;
        const QString& identifier = information->UniqueIdentifier;
        if (!index.byIdentifier.contains(identifier))
            index.byIdentifier.insert(identifier, reg);
        if (const auto* physical = dynamic_cast<const PhysicalRegister*>(reg.get());
            physical && physical->Information && !index.byAddress.contains(physical->Information->Address))
            index.byAddress.insert(physical->Information->Address, reg);

        // Registers are bound in list order: the first one that cannot be
        // bound stops every evaluation; a later register replaces an earlier
        // one of the same upper-cased name.
        const QString name = identifier.toUpper();
        if (index.bindingError.isEmpty())
            index.bindingError = bindingFailure(name);
        index.variables.insert(name, identifier);
    }
}

} // namespace

const RegisterIndex& CurrentRegisterIndex() {
    const PtrList<Register>& registers = CurrentDeviceRef().Registers.Registers;
    if (index.generation == 0 || !sameList(index.registers, registers))
        rebuild(registers);
    return index;
}
