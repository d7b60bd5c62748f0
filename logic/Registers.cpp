/*
 * Looks registers up in the current device's shared index, by identifier or by address, and hands
 * back a freshly made default register on a miss instead of an empty pointer.
 */
#include "Registers.h"

#include "RegisterIndex.h"

Ptr<Register> FindRegister(const QString& uniqueIdentifier) {
    const RegisterIndex& index = CurrentRegisterIndex();
    auto found = index.byIdentifier.constFind(uniqueIdentifier);
    return found != index.byIdentifier.cend() ? *found : std::make_shared<Register>();
}

Ptr<Register> FindPhysicalRegister(quint16 address) {
    const RegisterIndex& index = CurrentRegisterIndex();
    auto found = index.byAddress.constFind(address);
    return found != index.byAddress.cend() ? *found : std::make_shared<Register>();
}
