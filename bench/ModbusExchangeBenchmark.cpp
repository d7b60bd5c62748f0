// Reading 100 registers of the simulated KM-800 over Modbus TCP on the
// loopback interface, one register per request as the controller reads
// registers that are not read in multiple: through ReadRegisters (settings,
// log lines, link and value tables), through the TCP link alone, and through
// libmodbus's modbus_read_registers against the same simulator, as the
// figure a mature client reaches on the same path. Every operation connects,
// reads the 100 registers and closes, as ReadRegisters does.
#include "BenchReport.h"
#include "BenchSimulator.h"
#include "CModBusTCP.h"
#include "CommunicationController.h"
#include "ExchangeBenchSetup.h"
#include "RegisterValues.h"
#include "Settings.h"

#include <QCoreApplication>

#include <modbus.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// One hundred registers per operation; main stops before starting the simulator when the
// description has fewer to exchange.
constexpr qsizetype RegisterCount = 100;
// Shared by both clients: CModBusTCP takes it as a string of milliseconds, libmodbus as seconds
// plus microseconds.
constexpr int TimeoutMs = 3000;
// Medians of this many runs of each benchmark: loopback figures scatter on a
// busy machine.
constexpr int Repeats = 9;

// Filled once in main before the benchmarks run and read by all three, so every client reads the
// same registers at the same addresses.
QList<ExchangedRegister> registers;
RegisterIdentificationList readList;
std::string simulatorHost;
int simulatorPort = 0;

void controllerReadRegisters(benchmark::State& state) {
    for (auto _ : state) {
        // Any result other than ReadDone marks the benchmark skipped and ends its loop.
        if (ReadRegisters(readList) != ReadDone) {
            state.SkipWithError("ReadRegisters failed");
            break;
        }
    }
    // A user counter reported with the results, giving the registers read per operation.
    state.counters["registers"] = static_cast<double>(registers.size());
}
BENCHMARK(controllerReadRegisters)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(Repeats)
    ->ReportAggregatesOnly(true);

// Each iteration opens a fresh link, reads the registers one request at a time and closes it, the
// connect-read-close shape of ReadRegisters.
void tcpLinkTransact(benchmark::State& state) {
    const std::string port = std::to_string(simulatorPort);
    const std::string timeout = std::to_string(TimeoutMs);
    // Fetched once before timing, so the lookup is not part of the measurement.
    const int functionCode = CurrentReadFunctionCode();
    for (auto _ : state) {
        CModBusTCP link;
        if (link.Connect(simulatorHost, port, timeout) != 0) {
            state.SkipWithError("Connect failed");
            break;
        }
        bool failed = false;
        for (const ExchangedRegister& reg : registers) {
            std::int16_t value = 0;
            // Reads one register at reg.address with the controller's read function code; any
            // non-zero return counts as a failure.
            failed = link.Transact(CModBusTCP::ModbusTcp, &value, reg.address,
                                   static_cast<std::uint16_t>(functionCode), 1, 1, 0) != 0;
            if (failed)
                break;
            benchmark::DoNotOptimize(value);
        }
        // The socket is closed even after a failed read, before the benchmark is marked skipped.
        link.CloseSocket();
        if (failed) {
            state.SkipWithError("Transact failed");
            break;
        }
    }
}
BENCHMARK(tcpLinkTransact)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(Repeats)
    ->ReportAggregatesOnly(true);

// Closes the connection, then frees the context, whenever a ModbusContext is destroyed, including
// on the early returns of connectLibmodbus.
struct ModbusContextDeleter {
    void operator()(modbus_t* context) const {
        modbus_close(context);
        modbus_free(context);
    }
};
using ModbusContext = std::unique_ptr<modbus_t, ModbusContextDeleter>;

// A connected libmodbus client of the simulator; null (with the reason on
// stderr) when it could not connect.
ModbusContext connectLibmodbus() {
    ModbusContext context(modbus_new_tcp(simulatorHost.c_str(), simulatorPort));
    if (!context)
        return nullptr;
    modbus_set_slave(context.get(), 1);
    // 3000 ms splits into 3 s from the integer division and 0 us from the remainder times 1000.
    modbus_set_response_timeout(context.get(), TimeoutMs / 1000, (TimeoutMs % 1000) * 1000);
    if (modbus_connect(context.get()) != 0) {
        std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
        // Returning null destroys the unconnected context through the deleter.
        return nullptr;
    }
    return context;
}

void libmodbusReadRegisters(benchmark::State& state) {
    for (auto _ : state) {
        // No explicit close: the deleter closes and frees the context at the end of each
        // iteration.
        ModbusContext context = connectLibmodbus();
        if (!context) {
            state.SkipWithError("modbus_connect failed");
            break;
        }
        bool failed = false;
        for (const ExchangedRegister& reg : registers) {
            std::uint16_t value = 0;
            // modbus_read_registers returns the number of registers read, so anything but 1 is a
            // failure.
            failed = modbus_read_registers(context.get(), reg.address, 1, &value) != 1;
            if (failed)
                break;
            benchmark::DoNotOptimize(value);
        }
        if (failed) {
            state.SkipWithError("modbus_read_registers failed");
            break;
        }
    }
}
BENCHMARK(libmodbusReadRegisters)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(Repeats)
    ->ReportAggregatesOnly(true);

// Both clients must see the same instrument: libmodbus's values are compared
// with what ReadRegisters stored.
bool sameValuesThroughBothClients() {
    // Stored values are cleared first, so a match cannot come from values left by an earlier read.
    ResetRegisterValues();
    if (ReadRegisters(readList) != ReadDone)
        return false;
    ModbusContext context = connectLibmodbus();
    if (!context)
        return false;
    for (const ExchangedRegister& reg : registers) {
        std::uint16_t value = 0;
        if (modbus_read_registers(context.get(), reg.address, 1, &value) != 1 ||
            GetReadValue(reg.uniqueIdentifier) != static_cast<std::int16_t>(value)) {
            std::fprintf(stderr, "%s at %u: libmodbus read %d, ReadRegisters stored %lld\n",
                         qPrintable(reg.uniqueIdentifier), reg.address, static_cast<std::int16_t>(value),
                         static_cast<long long>(GetReadValue(reg.uniqueIdentifier)));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (!prepareController())
        return 1;
    // registers must be filled before readList is derived from it; the size check follows so that
    // a short list ends the program before the simulator starts.
    registers = exchangedRegisters(RegisterCount);
    readList = identificationsOf(registers);
    if (registers.size() < RegisterCount) {
        std::fprintf(stderr, "the description has only %lld registers to read\n",
                     static_cast<long long>(registers.size()));
        return 1;
    }

    // Port 0 lets the simulator take a free port; host and port are read back from it afterwards.
    BenchSimulator simulator({QStringLiteral("--description"), benchmarkDescriptionFile(),
                              QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
    if (!simulator.started())
        return 1;
    simulatorHost = simulator.host().toStdString();
    simulatorPort = simulator.port();

    ParametersCommunication settings;
    // These values point the controller's read path at the simulator; ReadRegisters uses them in
    // the check below and in the benchmark.
    settings.ConnectionType = 1;
    settings.TcpProtocol = 0;
    settings.IpUrl = simulatorHost.c_str();
    settings.TcpPort = simulatorPort;
    settings.TimeoutMs = TimeoutMs;
    settings.ModbusAddress = 1;
    SetCommunicationSettings(settings);
    // The check runs once before timing; disagreement or a failed read ends the program with
    // status 1.
    if (!sameValuesThroughBothClients()) {
        std::fprintf(stderr, "the two clients disagree or cannot read the simulator\n");
        return 1;
    }
    std::printf("instrument-sim at %s; %lld registers, function %d, one per request, one connection per "
                "operation\n",
                qPrintable(simulator.endpoint()), static_cast<long long>(registers.size()),
                CurrentReadFunctionCode());

    // The repetitions of the three clients run interleaved in random order,
    // so that a change in the machine's load weighs on all three alike.
    std::vector<char*> arguments(argv, argv + argc);
    // The flag goes right after the program name, ahead of any flags the user gave; the array
    // stays in scope until runBenchmarks returns.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    const RecordingReporter report = runBenchmarks(static_cast<int>(arguments.size()), arguments.data());

    // Turns seconds per operation into microseconds per register: 0.005 s × 1e6 / 100 = 50 us.
    const double perRegister = 1e6 / static_cast<double>(registers.size());
    struct Client {
        const char* title;
        std::string benchmark;
        double real = 0;
        double cpu = 0;
    };
    Client clients[] = {{"ReadRegisters (controller)", "controllerReadRegisters"},
                        {"CModBusTCP::Transact (link)", "tcpLinkTransact"},
                        {"libmodbus modbus_read_registers", "libmodbusReadRegisters"}};
    std::printf("\nper register, medians:                real      processor\n");
    for (Client& client : clients) {
        // Repetitions and UseRealTime shape the reported names, for example
        // controllerReadRegisters/repeats:9/real_time.
        const std::string name = client.benchmark + "/repeats:" + std::to_string(Repeats) + "/real_time";
        client.real = report.secondsPerIteration(name) * perRegister;
        client.cpu = report.cpuSecondsPerIteration(name) * perRegister;
        std::printf("%-33s %8.1f us %8.1f us\n", client.title, client.real, client.cpu);
    }
    const Client& controller = clients[0];
    const Client& link = clients[1];
    const Client& libmodbus = clients[2];
    // The ratios are printed only when both libmodbus times are positive, so neither division is
    // by zero.
    if (libmodbus.real > 0 && libmodbus.cpu > 0)
        std::printf(
            "controller / libmodbus = %.2f (processor %.2f), link / libmodbus = %.2f (processor %.2f); "
            "goal <= 1.2\n",
            controller.real / libmodbus.real, controller.cpu / libmodbus.cpu, link.real / libmodbus.real,
            link.cpu / libmodbus.cpu);
    std::printf("log lines written: %lld\n", loggedLines());
    return 0;
}
