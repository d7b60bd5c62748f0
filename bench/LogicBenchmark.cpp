// The register logic on the large bundled model (about 300 registers, every
// value known): one range expression, one value shown with a decimal point
// and a formula, and the logic behind showing a 30-register screen. The
// expression figure is compared with running the same compiled expression
// with its variables already bound, which is the floor for any evaluation.
#include "BenchReport.h"
#include "DeviceReader.h"
#include "ExpressionEvaluator.h"
#include "ExpressionParser.h"
#include "Expressions.h"
#include "InterfaceReader.h"
#include "RegisterValues.h"
#include "Registers.h"
#include "Settings.h"
#include "Statements.h"
#include "ValueFormatting.h"
#include "WriteRules.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Path without an extension; the .kdd and .kid suffixes are appended when reading.
const QString LargeModel = QStringLiteral(VANTREL_DATA_SOURCE_DIR "/descriptors/km800_101");

// These three are filled once by installLargeModel before any benchmark runs and are only read
// afterwards.
Ptr<Expression> rangeExpression;  // an upper limit that names other registers
QString formattedRegister;        // a register with a decimal point and a formula
RegisterIdentificationList screen; // the largest screen of the interface

// Exits the process when the description cannot be read, since every benchmark needs it. Each
// register gets a read value of 7 except HR_DPPO, which gets 1, so every expression has known
// inputs.
void installLargeModel() {
    QString failure;
    const Device device = readDeviceDescription(LargeModel + QStringLiteral(".kdd"), &failure);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "cannot read the large model: %s\n", qPrintable(failure));
        std::exit(1);
    }
    SetCurrentDevice(device);
    for (const Ptr<Register>& reg : device.Registers.Registers) {
        const QString identifier = uniqueIdentifierOf(*reg);
        StoreReadValue(identifier, identifier == QStringLiteral("HR_DPPO") ? 1 : 7);

        auto upper = std::dynamic_pointer_cast<Expression>(reg->Constraints.Range.UpperLimit);
        // Keeps the first upper limit, in description order, whose text names a register, so
        // evaluating it must look up other registers' values.
        if (!rangeExpression && upper && upper->Text.contains(QStringLiteral("HR_")))
            rangeExpression = upper;
        const VisualFormatting& formatting = reg->VisualFormatting;
        // Picks the first register that has both a DecimalFormatting representation and an
        // executable forward formula.
        if (formattedRegister.isEmpty() &&
            std::dynamic_pointer_cast<DecimalFormatting>(formatting.ComplexRepresentation) &&
            IsExecutable(formatting.ValueTransformation.TransformationFormulae))
            formattedRegister = identifier;
    }

    const InterfaceStructure layout = readInterfaceDescription(LargeModel + QStringLiteral(".kid"));
    // Strict greater-than keeps the first of several screens of equal largest size.
    for (const Ptr<Category>& category : layout.Categories)
        for (const Ptr<InterfaceScreen>& candidate : category->Screens)
            if (candidate->Registers.size() > screen.size())
                screen = candidate->Registers;
}

// Evaluates the upper limit with VALUE as 42, the same input the compiled run below binds, so the
// two figures compare the same work apart from binding.
void evaluateRangeExpression(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(EvaluateExpression(*rangeExpression, 42));
}
BENCHMARK(evaluateRangeExpression)->Repetitions(5)->ReportAggregatesOnly(true);

void runCompiledWithoutBinding(benchmark::State& state) {
    // Compiling happens once, outside the loop; only running is timed.
    const CompiledExpression compiled = CompileExpression(rangeExpression->Text);
    std::vector<ExpressionReal> variables;
    // One slot per name use, in the compiled order: VALUE gets 42, every other name 7, the value
    // most registers hold.
    for (const NameUse& use : compiled.names)
        variables.push_back(use.name == QStringLiteral("VALUE") ? 42 : 7);
    // A default-seeded engine, so every run sees the same random sequence.
    std::mt19937 random;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            RoundExpressionResult(compiled, RunExpression(compiled, variables.data(), random)));
}
BENCHMARK(runCompiledWithoutBinding)->Repetitions(5)->ReportAggregatesOnly(true);

void showFormattedValue(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(RegisterValueToText(formattedRegister));
}
BENCHMARK(showFormattedValue)->Repetitions(5)->ReportAggregatesOnly(true);

// What the configuration page decides before it fills a screen's grid.
void screenLogic(benchmark::State& state) {
    // Each iteration repeats the page's decisions: the registers the screen refers to and the
    // inputs of its visibility, then, for each displayable entry, its writability and its text;
    // non-displayable entries skip both.
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReferencedRegisters(screen, true));
        benchmark::DoNotOptimize(VisibilityInputs(screen));
        for (const Ptr<RegisterIdentification>& entry : screen) {
            if (!IsDisplayable(entry->UniqueIdentifier))
                continue;
            benchmark::DoNotOptimize(IsWritable(entry->UniqueIdentifier));
            benchmark::DoNotOptimize(RegisterValueToText(entry->UniqueIdentifier));
        }
    }
}
BENCHMARK(screenLogic)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    installLargeModel();
    std::printf("model: %lld registers; range expression \"%s\"; formatted register %s; screen of %lld "
                "registers\n",
                static_cast<long long>(CurrentDeviceRef().Registers.Registers.size()),
                qPrintable(rangeExpression->Text), qPrintable(formattedRegister),
                static_cast<long long>(screen.size()));

    const RecordingReporter report = runBenchmarks(argc, argv);
    // Repetitions(5) adds /repeats:5 to the names, and ReportAggregatesOnly leaves only the
    // aggregates, reported here as medians.
    const double evaluate = report.secondsPerIteration("evaluateRangeExpression/repeats:5");
    const double compiled = report.secondsPerIteration("runCompiledWithoutBinding/repeats:5");
    const double formatted = report.secondsPerIteration("showFormattedValue/repeats:5");
    const double screenTime = report.secondsPerIteration("screenLogic/repeats:5");
    std::printf("\nEvaluateExpression (range):       %8.3f us median (goal <= 2 us)\n", evaluate * 1e6);
    std::printf("same compiled tree, no binding:   %8.3f us median", compiled * 1e6);
    // The ratio is printed only for a positive compiled time: 1.2 us against 0.4 us prints 3.00.
    if (compiled > 0)
        std::printf(" (evaluation / compiled = %.2f)", evaluate / compiled);
    std::printf("\nRegisterValueToText (decimal):    %8.3f us median (goal <= 5 us)\n", formatted * 1e6);
    std::printf("screen logic (%lld registers):     %8.3f ms median (goal <= 5 ms)\n",
                static_cast<long long>(screen.size()), screenTime * 1e3);
    return 0;
}
