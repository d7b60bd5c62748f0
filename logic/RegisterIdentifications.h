// Lists of registers named by their UniqueIdentifier, as the interface
// description's screens hold them, and conversions to and from plain lists
// of identifiers.
#pragma once

#include "InterfaceModel.h"

#include <QStringList>

using RegisterIdentificationList = PtrList<RegisterIdentification>;

inline RegisterIdentificationList IdentificationsOf(const QStringList& uniqueIdentifiers) {
    RegisterIdentificationList list;
    list.reserve(uniqueIdentifiers.size());
    for (const QString& uniqueIdentifier : uniqueIdentifiers)
        list.append(std::make_shared<RegisterIdentification>(RegisterIdentification{uniqueIdentifier}));
    return list;
}

inline QStringList IdentifiersOf(const RegisterIdentificationList& registers) {
    QStringList identifiers;
    identifiers.reserve(registers.size());
    for (const auto& reg : registers)
        identifiers.append(reg ? reg->UniqueIdentifier : QString());
    return identifiers;
}
