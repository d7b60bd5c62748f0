// instrument-sim: behaves like a Kelda instrument on a serial port, a
// pseudo-terminal or a TCP server, for tests, demonstrations and description
// authors. See --help and sim/README.md.
#include "FileChangeWatch.h"
#include "InstrumentBus.h"
#include "RegisterValuesFile.h"
#include "ReportOutput.h"
#include "SimulatorOptions.h"
#include "SimulatorServer.h"
#include "SimulatorSetup.h"
#include "VersionOption.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// How often --watch looks at the description file.
constexpr std::chrono::milliseconds WatchPeriod(250);
// How long the report lines still waiting at the end are offered to a reader.
constexpr std::chrono::milliseconds FinalReportPatience(500);

// A self-pipe: the signal handler writes to end 1, and server.run waits on end 0 to stop.
int stopPipe[2] = {-1, -1};

// The handler only writes one byte, which is async-signal-safe. The write end is non-blocking, so
// a full pipe drops the byte instead of stalling the handler, and the result is ignored.
void requestStop(int) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
}

bool installStopSignals() {
    // O_CLOEXEC keeps child processes from inheriting the pipe.
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    // With SIGPIPE ignored, writing to a peer or stdout reader that has gone away returns an error
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

} // namespace

// Exit status is 0 for --version and --help, 2 for unusable options, and 1 for setup, serving or
// dump failures.
int main(int argc, char** argv) {
    if (answerVersionOption(argc, argv, "instrument-sim"))
        return 0;
    const ParsedSimulatorOptions parsed =
        parseSimulatorOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.helpWanted) {
        std::fputs(simulatorUsage().c_str(), stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "instrument-sim: %s\n(see instrument-sim --help)\n", parsed.error.c_str());
        return 2;
    }
    // The main instrument is taken from the bus before setup, so the remaining overrides apply to
    // it.
    const SimulatorOptions options = withMainInstrumentFromBus(parsed.options);

    if (!installStopSignals()) {
        std::perror("instrument-sim: cannot set up signal handling");
        return 1;
    }
    if (options.exitWithParent) {
        // The parent is recorded before the request so a change of parent afterwards can be
        // detected.
        const pid_t parent = ::getppid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) // the parent ended before the request took effect
            return 0;
    }

    // Looked at before the description is read, so that a change made while
    // it is read is not missed.
    FileChangeWatch watch(options.descriptionFile);
    // Notes are printed even when setup fails, since they may explain the failure.
    SimulatorSetup setup = setUpInstrument(options);
    for (const std::string& note : setup.notes)
        std::fprintf(stderr, "instrument-sim: %s\n", note.c_str());
    if (!setup.instrument) {
        std::fprintf(stderr, "instrument-sim: %s\n", setup.error.c_str());
        return 1;
    }

    // Bus members are built only after the main instrument succeeded.
    BusInstrumentsSetup busSetup = setUpBusInstruments(options);
    if (!busSetup.error.empty()) {
        std::fprintf(stderr, "instrument-sim: %s\n", busSetup.error.c_str());
        return 1;
    }

    int status = 0;
    {
        ReportOutput report(STDOUT_FILENO);
        SimulatorServer server(*setup.instrument, options.faults, report);
        if (const std::string error = server.open(options); !error.empty()) {
            std::fprintf(stderr, "instrument-sim: %s\n", error.c_str());
            return 1;
        }
        InstrumentBus bus;
        // A bus is assembled only for extra instruments, a line setting or a gateway; otherwise no
        // responder is set here.
        if (!options.busInstruments.empty() || options.line || options.gateway) {
            bus.add(*setup.instrument);
            for (const auto& member : busSetup.instruments)
                bus.add(*member);
            bus.setGateway(options.gateway);
            if (options.line) {
                const int terminal = server.terminalFd();
                // The terminal descriptor is captured by value, so the callback reads the line
                // settings of the server's terminal.
                bus.setLine(*options.line, [terminal] { return observeLineSettings(terminal); });
            }
            // Requests are answered by the bus, which routes them by address. Events of
            // instruments other than the main one are reported with their address.
            server.setResponder([&bus, &report](Framing framing, std::span<const std::uint8_t> request) {
                ModbusBytes answer = bus.answer(framing, request);
                for (const auto& [address, event] : bus.takeOtherEvents())
                    report.line("instrument " + std::to_string(address) + ": " + formatEvent(event));
                return answer;
            });
        }
        // The endpoint is the first report line written.
        report.line(server.endpoint());
        if (options.watchDescription) {
            // A failed reload keeps the previous description, so a half-edited file does not stop
            // serving.
            server.setPeriodicTask(WatchPeriod, [&] {
                if (!watch.changed())
                    return;
                if (const std::string error = reloadDescription(*setup.instrument, options); !error.empty()) {
                    std::fprintf(stderr, "instrument-sim: %s; still serving the last description read\n",
                                 error.c_str());
                    return;
                }
                report.line("reloaded");
            });
        }
        // This blocks until the stop pipe becomes readable or serving fails.
        if (const std::string error = server.run(stopPipe[0]); !error.empty()) {
            std::fprintf(stderr, "instrument-sim: %s\n", error.c_str());
            status = 1;
        }
        // Pending report lines get a bounded time to reach a slow reader before the report output
        // is destroyed.
        report.drain(FinalReportPatience);
    }
    if (!options.dumpFile.empty()) {
        if (const std::string error = writeRegisterDump(*setup.instrument, options.dumpFile);
            !error.empty()) {
            std::fprintf(stderr, "instrument-sim: %s\n", error.c_str());
            status = 1;
        }
    }
    return status;
}
