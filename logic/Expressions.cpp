#include "Expressions.h"

#include "ExpressionEvaluator.h"
#include "ExpressionParser.h"
#include "RegisterIndex.h"
#include "RegisterValues.h"

#include <QHash>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

// Each distinct text is parsed once and kept compiled; the compiled form
// names its variables, which are resolved against the current device's
// bindings again whenever those change. Every evaluation therefore sees
// exactly the bindings of the current device and the current values, with
// the same failures as if every register were bound anew.

namespace {

using Real = ExpressionReal;

enum class VariableKind : unsigned char { Unknown, Value, True, False, Pi, Zero, Register };

struct VariableBinding {
    VariableKind kind = VariableKind::Unknown;
    QString identifier; // of the register, as written
};

struct CachedExpression {
    CompiledExpression compiled;
    quint64 boundGeneration = 0;
    std::vector<VariableBinding> bindings;
    int firstUnknown = -1;
    int valueSlot = -1; // the variable VALUE, when the text reads it
    // The variables' values as of the given generation of the current
    // values; VALUE is filled in on every evaluation.
    std::vector<Real> values;
    quint64 valuesGeneration = 0;
    bool hasValues = false;
};

// A description has a few thousand distinct texts at most; the bound only
// keeps odd inputs from growing the cache without end.
constexpr qsizetype MaxCachedExpressions = 8192;
constexpr qsizetype MaxCachedTextLength = 1024;

QHash<QString, std::shared_ptr<CachedExpression>> cache;

std::mt19937 randomNumbers(
    static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));

VariableKind predefinedKind(const QString& name) {
    if (name == u"VALUE")
        return VariableKind::Value;
    if (name == u"TRUE")
        return VariableKind::True;
    if (name == u"FALSE")
        return VariableKind::False;
    if (name == u"PI")
        return VariableKind::Pi;
    if (name == u"X" || name == u"Y")
        return VariableKind::Zero;
    return VariableKind::Unknown;
}

void bind(CachedExpression& entry, const RegisterIndex& index) {
    const std::vector<NameUse>& names = entry.compiled.names;
    entry.bindings.assign(names.size(), VariableBinding());
    entry.firstUnknown = -1;
    entry.valueSlot = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        VariableBinding& binding = entry.bindings[i];
        auto found = index.variables.constFind(names[i].name);
        if (found != index.variables.cend()) {
            binding.kind = VariableKind::Register;
            binding.identifier = *found;
        } else {
            binding.kind = predefinedKind(names[i].name);
            if (binding.kind == VariableKind::Value)
                entry.valueSlot = int(i);
            if (binding.kind == VariableKind::Unknown && entry.firstUnknown < 0)
                entry.firstUnknown = int(i);
        }
    }
    entry.boundGeneration = index.generation;
    entry.hasValues = false;
}

void fetchValues(CachedExpression& entry) {
    entry.values.resize(entry.bindings.size());
    for (size_t i = 0; i < entry.bindings.size(); ++i) {
        const VariableBinding& binding = entry.bindings[i];
        switch (binding.kind) {
        case VariableKind::True:
            entry.values[i] = 1;
            break;
        case VariableKind::Pi:
            entry.values[i] = 3.141592653589793238462643383279502884L;
            break;
        case VariableKind::Register:
            entry.values[i] = static_cast<Real>(GetRegisterValue(binding.identifier));
            break;
        default:
            entry.values[i] = 0;
            break;
        }
    }
    entry.valuesGeneration = CurrentValuesGeneration();
    entry.hasValues = true;
}

std::shared_ptr<CachedExpression> compiledFor(const QString& text) {
    auto found = cache.constFind(text);
    if (found != cache.cend())
        return *found;
    auto entry = std::make_shared<CachedExpression>();
    entry->compiled = CompileExpression(text);
    if (text.size() <= MaxCachedTextLength) {
        if (cache.size() >= MaxCachedExpressions)
            cache.clear();
        cache.insert(text, entry);
    }
    return entry;
}

} // namespace

qint64 EvaluateExpression(const Expression& expression, qint64 value) {
    // Registers are bound before the text is parsed: an identifier that
    // cannot be bound fails every evaluation, whatever the text.
    const RegisterIndex& index = CurrentRegisterIndex();
    if (!index.bindingError.isEmpty())
        throw ExpressionError(index.bindingError);

    const std::shared_ptr<CachedExpression> entry = compiledFor(expression.Text);
    if (entry->boundGeneration != index.generation)
        bind(*entry, index);
    const CompiledExpression& compiled = entry->compiled;
    if (entry->firstUnknown >= 0)
        throw ExpressionError(FailureMessage(compiled, compiled.names[size_t(entry->firstUnknown)].context));
    if (!compiled.error.isEmpty())
        throw ExpressionError(compiled.error);

    if (!entry->hasValues || entry->valuesGeneration != CurrentValuesGeneration())
        fetchValues(*entry);
    if (entry->valueSlot >= 0)
        entry->values[size_t(entry->valueSlot)] = static_cast<float>(value);

    return RoundExpressionResult(compiled, RunExpression(compiled, entry->values.data(), randomNumbers));
}

void SeedExpressionRandom(quint32 seed) {
    randomNumbers.seed(seed);
}
