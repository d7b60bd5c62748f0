#include "RegisterIndex.h"

#include "ExpressionParser.h"
#include "Settings.h"

namespace {

RegisterIndex tables;

bool sameList(const PtrList<Register>& a, const PtrList<Register>& b) {
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
}

// Why a register identifier cannot name a variable; empty when it can. The
// message quotes the name as it is bound, that is upper-cased; the length
// is checked first.
QString bindingFailure(const QString& name) {
    if (name.size() > MaxExpressionNameLength)
        return name + QStringLiteral(" is too long. Maximum variable or function name length is ") +
               QString::number(MaxExpressionNameLength) + QStringLiteral(".");
    if (!IsExpressionName(name))
        return name + QStringLiteral(" is not a valid variable name.");
    return {};
}

void rebuild(const PtrList<Register>& registers) {
    const quint64 generation = tables.generation + 1;
    tables = RegisterIndex();
    tables.registers = registers;
    tables.generation = generation;
    for (const Ptr<Register>& reg : registers) {
        const RegisterInformation* information = reg ? reg->information() : nullptr;
        if (!information)
            continue;
        const QString& identifier = information->UniqueIdentifier;
        if (!tables.byIdentifier.contains(identifier))
            tables.byIdentifier.insert(identifier, reg);
        if (const auto* physical = dynamic_cast<const PhysicalRegister*>(reg.get());
            physical && physical->Information && !tables.byAddress.contains(physical->Information->Address))
            tables.byAddress.insert(physical->Information->Address, reg);

        // Registers are bound in list order: the first one that cannot be
        // bound stops every evaluation; a later register replaces an earlier
        // one of the same upper-cased name.
        const QString name = identifier.toUpper();
        if (tables.bindingError.isEmpty())
            tables.bindingError = bindingFailure(name);
        tables.variables.insert(name, identifier);
    }
}

} // namespace

const RegisterIndex& CurrentRegisterIndex() {
    const PtrList<Register>& registers = CurrentDeviceRef().Registers.Registers;
    if (tables.generation == 0 || !sameList(tables.registers, registers))
        rebuild(registers);
    return tables;
}
