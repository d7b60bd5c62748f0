/*
 * Keeps both value tables and one generation counter at file level. Every change to the current
 * table, a reset included, increments the counter, and lookups return UnknownValue for absent
 * keys.
 */
#include "RegisterValues.h"

namespace {

RegisterValueTable currentValues;
RegisterValueTable readValues;
quint64 generation = 0;

qint64 lookUp(const RegisterValueTable& table, const QString& uniqueIdentifier) {
    auto found = table.find(uniqueIdentifier);
    return found == table.end() ? UnknownValue : found->second;
}

} // namespace

void ResetRegisterValues() {
    currentValues.clear();
    readValues.clear();
    ++generation;
}

void SetRegisterValue(const QString& uniqueIdentifier, qint64 value) {
    currentValues.insert_or_assign(uniqueIdentifier, value);
    ++generation;
}

void StoreReadValue(const QString& uniqueIdentifier, qint64 value) {
    readValues.insert_or_assign(uniqueIdentifier, value);
    // Going through SetRegisterValue keeps the tables in step and bumps the generation once.
    SetRegisterValue(uniqueIdentifier, value);
}

qint64 GetRegisterValue(const QString& uniqueIdentifier) { return lookUp(currentValues, uniqueIdentifier); }

qint64 GetReadValue(const QString& uniqueIdentifier) { return lookUp(readValues, uniqueIdentifier); }

const RegisterValueTable& CurrentValues() { return currentValues; }

const RegisterValueTable& ReadValues() { return readValues; }

quint64 CurrentValuesGeneration() { return generation; }
