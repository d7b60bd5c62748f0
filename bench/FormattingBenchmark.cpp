// Converts one register value of a 300-register device to its shown text and
// back, with a formula, a decimal point taken from another register and a
// suffix, the way every grid cell of the configuration page is filled.
#include "BenchReport.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "ValueFormatting.h"

#include <cstdio>

namespace {

constexpr int RegisterCount = 300;

// Builds HR_R0 to HR_R299 at addresses equal to their index, all with the same formula, decimal
// source and suffix, makes them the current device, then stores each register's read value as its
// index.
void installDevice() {
    Device device;
    for (int index = 0; index < RegisterCount; ++index) {
        auto reg = std::make_shared<PhysicalRegister>();
        const QString identifier = QStringLiteral("HR_R%1").arg(index);
        reg->Information =
            std::make_shared<PhysicalInformation>(identifier, identifier, "", "", quint16(index));
        reg->VisualFormatting.TypeConversion = TypeConversion{"int", "int"};
        // The forward formula reads HR_R1, so each conversion also looks up another register: for
        // HR_R150, 150 * 2 + 1 = 301 before the decimal point is applied.
        reg->VisualFormatting.ValueTransformation.TransformationFormulae =
            std::make_shared<Expression>("VALUE * 2 + HR_R1");
        // The reverse formula undoes the forward one, so text made from a value can be parsed back
        // to it.
        reg->VisualFormatting.ValueTransformation.ReverseFormulae =
            std::make_shared<Expression>("(VALUE - HR_R1) / 2");
        // The decimal point is taken from HR_R2's value, which every register depends on.
        reg->VisualFormatting.ComplexRepresentation = std::make_shared<DecimalFormatting>("HR_R2");
        reg->VisualFormatting.AffixAppend = AffixAppend{"", " °C"};
        device.Registers.Registers.append(reg);
    }
    SetCurrentDevice(device);
    for (int index = 0; index < RegisterCount; ++index)
        StoreReadValue(QStringLiteral("HR_R%1").arg(index), index);
    // HR_R2 is also set through SetRegisterValue, to the same 2 its read value already holds.
    SetRegisterValue("HR_R2", 2);
}

void valueToText(benchmark::State& state) {
    const QString identifier = QStringLiteral("HR_R150");
    for (auto _ : state)
        benchmark::DoNotOptimize(RegisterValueToText(identifier));
}
BENCHMARK(valueToText);

void textToValue(benchmark::State& state) {
    const QString identifier = QStringLiteral("HR_R150");
    // The text is produced once, before timing, so only parsing is measured and the input is a
    // real shown value.
    const QString text = RegisterValueToText(identifier);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextToRegisterValue(identifier, text));
}
BENCHMARK(textToValue);

} // namespace

int main(int argc, char** argv) {
    installDevice();
    // Prints the shown text once, so the formatting can be checked by eye before the timings.
    std::printf("HR_R150 shows as \"%s\"\n", qPrintable(RegisterValueToText("HR_R150")));
    const RecordingReporter report = runBenchmarks(argc, argv);
    // secondsPerIteration is scaled by 1e6 to print microseconds per conversion.
    std::printf("\nvalue to text:  %8.2f us (goal <= 5 us)\n",
                report.secondsPerIteration("valueToText") * 1e6);
    std::printf("text to value:  %8.2f us\n", report.secondsPerIteration("textToValue") * 1e6);
    return 0;
}
