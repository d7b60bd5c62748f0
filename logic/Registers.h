// Finding the registers of the current device description.
#pragma once

#include "DeviceModel.h"

#include <QString>
#include <QtGlobal>

// The first register of the current device whose UniqueIdentifier equals the
// text exactly (case-sensitive); otherwise a newly made default register
// (no information, plain statements), on which every check says "no".
Ptr<Register> FindRegister(const QString& uniqueIdentifier);

// The first physical register of the current device at that address;
// otherwise a newly made default register.
Ptr<Register> FindPhysicalRegister(quint16 address);
