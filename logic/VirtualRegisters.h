// Virtual registers: a virtual register's value is the decimal digits of its
// components in groups of four, the first component in the least
// significant group. Components (12, 2019) make 20190012.
#pragma once

#include "RegisterIdentifications.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <initializer_list>

// Sets the current value of a virtual register from its components' current
// values; nothing for a physical register or an empty composition. While a
// component's value is unknown the composed value is unknown too.
void ComposeVirtualValue(const QString& uniqueIdentifier);

// The components of the virtual registers of the list, in list order and
// component order; physical registers contribute nothing.
RegisterIdentificationList VirtualComponents(const RegisterIdentificationList& registers);
RegisterIdentificationList VirtualComponents(const QStringList& uniqueIdentifiers);
// Settles VirtualComponents({"A", "B"}) between the two lists above.
inline RegisterIdentificationList VirtualComponents(std::initializer_list<QString> uniqueIdentifiers) {
    return VirtualComponents(QStringList(uniqueIdentifiers));
}

// One value per component of each virtual register of the list, in the order
// of VirtualComponents, split from the virtual registers' values (`values`
// has one entry per register of the list, in the same order).
QList<qint64> SplitVirtualValue(const RegisterIdentificationList& registers, const QList<qint64>& values);
QList<qint64> SplitVirtualValue(const QStringList& uniqueIdentifiers, const QList<qint64>& values);
inline QList<qint64> SplitVirtualValue(std::initializer_list<QString> uniqueIdentifiers,
                                       const QList<qint64>& values) {
    return SplitVirtualValue(QStringList(uniqueIdentifiers), values);
}
