// One register read over Modbus RTU at 115200 baud, against the simulated
// KM-800 on a pseudo-terminal: one exchange of the serial link with the port
// held open, and ReadRegisters of one and of ten registers (opening and
// closing the port, as every controller operation does). A pseudo-terminal carries the
// bytes at once whatever the baud rate, so what is measured is the link's own
// waiting: the wait before RTS drops and the silence that ends an answer.
// The time the same frames would take on a real line is printed beside it.
#include "BenchReport.h"
#include "BenchSimulator.h"
#include "CModBusRTU.h"
#include "CommunicationController.h"
#include "ExchangeBenchSetup.h"
#include "Settings.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int BaudRateIndex = 7; // 115200
constexpr int TimeoutMs = 3000;
// 8N1: a start bit, eight data bits and a stop bit per character.
constexpr int BitsPerCharacter = 10;
constexpr int RequestBytes = 8; // address, function, start, count, CRC
constexpr int AnswerBytes = 7;  // address, function, byte count, one value, CRC

QList<ExchangedRegister> registers;
std::string portPath;

void rtuLinkTransact(benchmark::State& state) {
    CModBusRTU link;
    if (link.Open(portPath, BaudRateIndex, TimeoutMs, 0, 2, 3) != 0) {
        state.SkipWithError("Open failed");
        return;
    }
    const std::uint32_t functionCode = static_cast<std::uint32_t>(CurrentReadFunctionCode());
    qsizetype next = 0;
    for (auto _ : state) {
        std::int16_t value = 0;
        if (link.Transact(1, functionCode, registers[next].address, 1, &value) != 0) {
            state.SkipWithError("Transact failed");
            break;
        }
        benchmark::DoNotOptimize(value);
        next = (next + 1) % registers.size();
    }
    link.Close();
}
BENCHMARK(rtuLinkTransact)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void controllerReadOneRegister(benchmark::State& state) {
    const RegisterIdentificationList one = identificationsOf({registers.first()});
    for (auto _ : state) {
        if (ReadRegisters(one) != ReadDone) {
            state.SkipWithError("ReadRegisters failed");
            break;
        }
    }
}
BENCHMARK(controllerReadOneRegister)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void controllerReadTenRegisters(benchmark::State& state) {
    const RegisterIdentificationList ten = identificationsOf(registers.mid(0, 10));
    for (auto _ : state) {
        if (ReadRegisters(ten) != ReadDone) {
            state.SkipWithError("ReadRegisters failed");
            break;
        }
    }
}
BENCHMARK(controllerReadTenRegisters)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (!prepareController())
        return 1;
    registers = exchangedRegisters(10);
    if (registers.size() < 10) {
        std::fprintf(stderr, "the description has too few registers to read\n");
        return 1;
    }

    BenchSimulator simulator(
        {QStringLiteral("--description"), benchmarkDescriptionFile(), QStringLiteral("--pty")});
    if (!simulator.started())
        return 1;
    portPath = simulator.endpoint().toStdString();

    ParametersCommunication settings;
    settings.ConnectionType = 0;
    portPath.copy(settings.Port.data(), settings.Port.size() - 1);
    settings.BaudRateIndex = BaudRateIndex;
    settings.DataBitsCode = 3;
    settings.ParitySetting = 2;
    settings.StopBitsCode = 0;
    settings.TimeoutMs = TimeoutMs;
    settings.ModbusAddress = 1;
    SetCommunicationSettings(settings);
    if (ReadRegisters(identificationsOf(registers)) != ReadDone) {
        std::fprintf(stderr, "ReadRegisters cannot read the simulator on %s\n", portPath.c_str());
        return 1;
    }

    const int baudRate = RtuBaudRateFromIndex(BaudRateIndex);
    const RtuTimeouts timeouts = RtuTimeoutsForBaudRate(baudRate, TimeoutMs);
    const double characterMs = 1e3 * BitsPerCharacter / baudRate;
    const double onWireMs = (RequestBytes + AnswerBytes) * characterMs;
    const double rtsHoldMs = static_cast<double>(timeouts.waitBeforeRtsDrops.count());
    const double silenceMs = static_cast<double>(timeouts.intervalBetweenBytes.count());
    std::printf("instrument-sim on %s, %d baud; link waits: %.0f ms before RTS drops, %.0f ms of silence "
                "ends an answer\n",
                portPath.c_str(), baudRate, rtsHoldMs, silenceMs);

    // Repetitions interleaved in random order, so that a change in the
    // machine's load weighs on every figure alike.
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    const RecordingReporter report = runBenchmarks(static_cast<int>(arguments.size()), arguments.data());
    const std::string link = "rtuLinkTransact/repeats:5/real_time";
    const std::string one = "controllerReadOneRegister/repeats:5/real_time";
    const std::string ten = "controllerReadTenRegisters/repeats:5/real_time";
    std::printf("\non the wire at %d baud: request %d + answer %d bytes = %.2f ms\n", baudRate, RequestBytes,
                AnswerBytes, onWireMs);
    std::printf("expected on a pseudo-terminal (no wire time): RTS hold + silence = %.2f ms\n",
                rtsHoldMs + silenceMs);
    std::printf("expected on a real line: wire + RTS hold + silence = %.2f ms\n",
                onWireMs + rtsHoldMs + silenceMs);
    std::printf("medians:                                     real    processor\n");
    std::printf("CModBusRTU::Transact, one register:       %7.3f ms %7.3f ms\n",
                report.secondsPerIteration(link) * 1e3, report.cpuSecondsPerIteration(link) * 1e3);
    std::printf("ReadRegisters, one register (open/close): %7.3f ms %7.3f ms\n",
                report.secondsPerIteration(one) * 1e3, report.cpuSecondsPerIteration(one) * 1e3);
    std::printf("ReadRegisters, ten registers, per register: %5.3f ms %7.3f ms\n",
                report.secondsPerIteration(ten) * 1e2, report.cpuSecondsPerIteration(ten) * 1e2);
    return 0;
}
