// instrument-sim under load: 50 clients over loopback Modbus TCP for 30 s,
// a quarter of them abusive. Well-behaved clients work as Vantrel does, one
// connection per operation of ten register reads; stalling clients send half
// a request and wait; garbage clients send random bytes; one probe client
// reads one register every 10 ms on a connection of its own. Prints the
// answers per second and the probe's latencies. Goal: the probe is answered
// every time, p99 under 20 ms.
//
// Usage: sim_load_benchmark [--seconds N]
#include "BenchSimulator.h"
#include "CModBusTCP.h"
#include "ExchangeBenchSetup.h"
#include "TcpSocket.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The four counts start 50 client threads in all, 37 + 6 + 6 + 1; the 6 stalling and 6 garbage
// ones, 12 of the 50, are the abusive share.
constexpr int WellBehavedClients = 37;
constexpr int StallingClients = 6;
constexpr int GarbageClients = 6;
constexpr int ProbeClients = 1;
constexpr int ReadsPerOperation = 10;
constexpr auto ProbePeriod = 10ms;
const std::string TimeoutText = "1000";

// Every client thread reads one Target through std::cref without a lock, so main fills every
// field, end included, before the first thread starts.
struct Target {
    std::string host;
    std::string port;
    std::vector<std::uint16_t> addresses;
    Clock::time_point end;
};

// Atomic because every client thread adds to the same counters at once; main reads them only after
// every thread has been joined.
struct Counters {
    std::atomic<long long> answers{0};
    std::atomic<long long> operations{0};
    std::atomic<long long> failedOperations{0};
    std::atomic<long long> abusiveConnections{0};
};

// Each client checks this only between steps, so a thread can outlast the end by the step it is
// in, such as a pending read or a wait of up to 10 s in a stalling client.
bool running(const Target& target) {
    return Clock::now() < target.end;
}

// Connect, ten reads, close: one controller operation.
void wellBehaved(const Target& target, Counters& counters) {
    // Kept across operations, so each thread walks the address list in a cycle; with exactly ten
    // addresses, each operation of ten reads covers every address once.
    std::size_t next = 0;
    while (running(target)) {
        CModBusTCP link;
        // A failed Connect sets failed before the read loop, so no read is tried, yet the
        // operation is still counted, and counted as failed.
        bool failed = link.Connect(target.host, target.port, TimeoutText) != 0;
        for (int i = 0; i < ReadsPerOperation && !failed; ++i) {
            std::int16_t value = 0;
            const std::uint16_t address = target.addresses[next++ % target.addresses.size()];
            failed = link.Transact(CModBusTCP::ModbusTcp, &value, address, 3, 1, 1, 0) != 0;
            if (!failed)
                ++counters.answers;
        }
        // Closed whether or not Connect succeeded, before the operation is counted.
        link.CloseSocket();
        ++counters.operations;
        if (failed)
            ++counters.failedOperations;
    }
}

// Waits until the simulator closes the connection, or the wait or the run ends.
void waitForTheEnd(TcpSocket& socket, const Target& target, std::chrono::milliseconds longest) {
    std::uint8_t scrap[64];
    const auto until = Clock::now() + longest;
    // Each receive is given 50 ms, so the run's end and the limit are checked again after each
    // such wait; the loop has no body because the condition does all the work.
    while (running(target) && Clock::now() < until && !socket.receive(scrap, 50ms).ended) {
    }
}

// Half of a request, then nothing.
void stalling(const Target& target, Counters& counters) {
    const std::uint8_t half[] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01};
    while (running(target)) {
        TcpSocket socket;
        // A refused connection is tried again at once and touches no counter; the port is the
        // decimal text main built from simulator.port().
        if (socket.connect(target.host, static_cast<std::uint16_t>(std::stoi(target.port)), 1s).status !=
            TcpConnectStatus::Connected)
            continue;
        ++counters.abusiveConnections;
        socket.send(half, 1s);
        // Holds each half-sent request for up to 10 s, unless the simulator closes it sooner.
        waitForTheEnd(socket, target, 10s);
    }
}

// main seeds each garbage thread with its own number, 1 to 6, so the threads send different byte
// streams and each run repeats them.
void garbage(const Target& target, Counters& counters, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(64);
    while (running(target)) {
        TcpSocket socket;
        if (socket.connect(target.host, static_cast<std::uint16_t>(std::stoi(target.port)), 1s).status !=
            TcpConnectStatus::Connected)
            continue;
        ++counters.abusiveConnections;
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        socket.send(bytes, 1s);
        // A 200 ms limit, against 10 s for the stalling clients, so garbage clients open new
        // connections far more often.
        waitForTheEnd(socket, target, 200ms);
    }
}

// Written only by the probe thread and read by main after the join; requests minus answered gives
// the probes that failed to connect or to read.
struct ProbeResults {
    long long requests = 0;
    long long answered = 0;
    std::vector<double> exchangeMs;    // request sent to answer taken
    std::vector<double> withConnectMs; // connection made, then the exchange
};

void probe(const Target& target, Counters& counters, ProbeResults& results) {
    while (running(target)) {
        const auto started = Clock::now();
        CModBusTCP link;
        // Counted before the connect, so a refused connection counts as an unanswered request.
        ++results.requests;
        if (link.Connect(target.host, target.port, TimeoutText) == 0) {
            std::int16_t value = 0;
            // Taken after the connect, so exchangeMs leaves the connection out while
            // withConnectMs, measured from started, takes it in.
            const auto sent = Clock::now();
            if (link.Transact(CModBusTCP::ModbusTcp, &value, target.addresses.front(), 3, 1, 1, 0) == 0) {
                const auto answered = Clock::now();
                ++results.answered;
                // The probe's answers also go into the shared total, so the answers per second
                // include them.
                ++counters.answers;
                results.exchangeMs.push_back(
                    std::chrono::duration<double, std::milli>(answered - sent).count());
                results.withConnectMs.push_back(
                    std::chrono::duration<double, std::milli>(answered - started).count());
            }
        }
        link.CloseSocket();
        // Cycles start every 10 ms, the period counted from each start: a cycle that takes 3 ms
        // sleeps 7 ms, and one that takes 15 ms starts the next at once.
        std::this_thread::sleep_until(started + ProbePeriod);
    }
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int seconds = 30;
    // Only a --seconds followed by a value is read; a later one wins, and atoi's 0 for a
    // non-number is raised to 1 second.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, std::atoi(argv[i + 1]));

    if (!prepareController())
        return 1;
    const QList<ExchangedRegister> registers = exchangedRegisters(ReadsPerOperation);
    if (registers.size() < ReadsPerOperation) {
        std::fprintf(stderr, "the description has too few registers to read\n");
        return 1;
    }
    // Port 0 leaves the port open; the port the simulator actually uses is taken from
    // simulator.port().
    BenchSimulator simulator({QStringLiteral("--description"), benchmarkDescriptionFile(),
                              QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
    if (!simulator.started())
        return 1;

    Target target;
    target.host = simulator.host().toStdString();
    target.port = std::to_string(simulator.port());
    for (const ExchangedRegister& reg : registers)
        target.addresses.push_back(reg.address);
    Counters counters;
    ProbeResults probeResults;

    const auto start = Clock::now();
    target.end = start + std::chrono::seconds(seconds);
    std::vector<std::thread> clients;
    for (int i = 0; i < WellBehavedClients; ++i)
        clients.emplace_back(wellBehaved, std::cref(target), std::ref(counters));
    for (int i = 0; i < StallingClients; ++i)
        clients.emplace_back(stalling, std::cref(target), std::ref(counters));
    for (int i = 0; i < GarbageClients; ++i)
        clients.emplace_back(garbage, std::cref(target), std::ref(counters), static_cast<unsigned>(i + 1));
    for (int i = 0; i < ProbeClients; ++i)
        clients.emplace_back(probe, std::cref(target), std::ref(counters), std::ref(probeResults));
    for (std::thread& client : clients)
        client.join();
    // Measured after every join, so it can exceed the requested seconds; it is the divisor for the
    // answers per second.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    // Requires at least one request, so a run in which the probe never sent anything does not
    // count as met.
    const bool everyProbeAnswered =
        probeResults.requests > 0 && probeResults.answered == probeResults.requests;
    // The goal is checked against the exchange alone, without the connection time.
    const double p99 = percentile(probeResults.exchangeMs, 0.99);
    std::printf(
        "instrument-sim --tcp under load: %d clients for %.1f s (%d well-behaved, %d stalling half-way, "
        "%d sending garbage, %d probe)\n",
        WellBehavedClients + StallingClients + GarbageClients + ProbeClients, elapsed, WellBehavedClients,
        StallingClients, GarbageClients, ProbeClients);
    std::printf("answers:   %lld in all, %.0f per second\n", counters.answers.load(),
                static_cast<double>(counters.answers.load()) / elapsed);
    std::printf("well-behaved operations (connect, %d reads, close): %lld, of which %lld failed\n",
                ReadsPerOperation, counters.operations.load(), counters.failedOperations.load());
    std::printf("abusive connections made: %lld\n", counters.abusiveConnections.load());
    std::printf("probe:     %lld requests, %lld answered\n", probeResults.requests, probeResults.answered);
    std::printf("probe exchange (request to answer): p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                percentile(probeResults.exchangeMs, 0.5), p99, percentile(probeResults.exchangeMs, 1.0));
    std::printf("probe with its connection made:     p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                percentile(probeResults.withConnectMs, 0.5), percentile(probeResults.withConnectMs, 0.99),
                percentile(probeResults.withConnectMs, 1.0));
    std::printf("goal: the probe answered every time: %s; p99 under 20 ms: %s\n",
                everyProbeAnswered ? "met" : "NOT met", p99 < 20.0 ? "met" : "NOT met");
    return 0;
}
