// The value a register of the simulated instrument starts with when nothing
// else gives one: 0, moved into the register's range when its limits are
// simple bounds on VALUE ("VALUE >= 1", "VALUE <= -5", "VALUE = 800").
// Limits of any other form (conditionals, expressions over other registers)
// are not evaluated and leave 0.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct Register;

// The bound a limit expression sets on VALUE: lowest and highest value it
// lets through, or nothing when the text is not of the simple form.
struct ValueBounds {
    std::optional<std::int64_t> lowest;
    std::optional<std::int64_t> highest;
};
std::optional<ValueBounds> simpleValueBounds(const QString& expressionText);

// The starting value of a register, as a raw 16-bit word.
std::uint16_t startingValue(const Register& reg);
