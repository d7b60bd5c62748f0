// The register value tables: one signed 64-bit value per register of the
// connected instrument, keyed by the register's UniqueIdentifier (compared
// exactly). CurrentValues holds what the program believes a register holds
// (read, typed, loaded or composed); ReadValues what was last read from the
// instrument. Window thread only.
#pragma once

#include <QString>
#include <QtGlobal>

#include <limits>
#include <map>

// "No value known". Absent keys read as this; storing it keeps the key.
inline constexpr qint64 UnknownValue = std::numeric_limits<qint64>::max();

using RegisterValueTable = std::map<QString, qint64>;

void ResetRegisterValues();
void SetRegisterValue(const QString& uniqueIdentifier, qint64 value);
// Records a value read from (or written to) the instrument in both tables.
void StoreReadValue(const QString& uniqueIdentifier, qint64 value);
qint64 GetRegisterValue(const QString& uniqueIdentifier);
qint64 GetReadValue(const QString& uniqueIdentifier);

const RegisterValueTable& CurrentValues();
const RegisterValueTable& ReadValues();

// Bumped on every change of CurrentValues, so that callers may cache what
// they derived from the values (for example expression bindings).
quint64 CurrentValuesGeneration();
