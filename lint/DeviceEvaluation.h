// Evaluating a description's statements as Vantrel does, for the checks
// that try values: the description becomes the register logic's current
// device for the life of the scope, with chosen values in the tables.
#pragma once

#include "DeviceModel.h"

#include <QList>
#include <QtGlobal>

#include <optional>

class DeviceEvaluationScope {
public:
    explicit DeviceEvaluationScope(const Device& device);
    ~DeviceEvaluationScope();
    DeviceEvaluationScope(const DeviceEvaluationScope&) = delete;
    DeviceEvaluationScope& operator=(const DeviceEvaluationScope&) = delete;

    // Every register's current value; UnknownValue forgets them all.
    void setAllValues(qint64 value);

private:
    const Device& device_;
    Device previous_;
};

// Whether evaluations of the description mean what its author wrote: every
// register identifier can be bound as an expression variable (else every
// evaluation fails) and none replaces VALUE. When not, the checks that try
// values leave the description to the identifier errors.
bool evaluationsMeaningful(const Device& device);

// Whether `value` satisfies the register's limits, as the range check of a
// write decides it; nothing when a limit fails to evaluate.
std::optional<bool> inRange(const Register& reg, qint64 value);

// Values worth trying against a register's range: the numbers its limits
// are written with, their neighbours and negatives, and a few common ones.
QList<qint64> candidateValues(const Register& reg);

// Registers are 16-bit on the instrument; expressions see VALUE in single
// precision, exact up to this magnitude.
inline constexpr qint64 ExactValueLimit = 16777216;
