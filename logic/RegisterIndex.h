// Look-up tables derived from the register list of the current device: the
// first register per UniqueIdentifier, the first physical register per
// address, and the variables that expressions bind. They are rebuilt when
// the current device's register list changes (descriptions are never
// modified once built, so a list that is the very same list holds the very
// same registers). Internal to the register logic.
#pragma once

#include "DeviceModel.h"

#include <QHash>
#include <QString>

struct RegisterIndex {
    // Kept so that the list's storage stays alive: a list with the same
    // storage is then certainly the same list.
    PtrList<Register> registers;
    QHash<QString, Ptr<Register>> byIdentifier;
    QHash<quint16, Ptr<Register>> byAddress;
    // Variable name (upper-cased identifier) -> identifier as written of the
    // last register bound under that name.
    QHash<QString, QString> variables;
    // The message of the first identifier that cannot be bound; empty when
    // every identifier can.
    QString bindingError;
    // Changes whenever the tables are rebuilt.
    quint64 generation = 0;
};

// The tables for the current device, rebuilt first when needed.
const RegisterIndex& CurrentRegisterIndex();
