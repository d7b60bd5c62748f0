// The instrument search over a full address range (1 to 247) at one line
// setting, against instrument-sim playing a bus of three bundled models on
// a pseudo-terminal at that setting: the time the search takes against the
// sum of the time-outs it scheduled for its probes (goal: within 1.15×),
// at 9600 and at 115200 baud. Almost every address is silent, so the time is
// the probes' waits; the overhead per probe (request, port calls, judging)
// is what the ratio shows. The same on a line where nobody in the range
// answers, where every probe waits its whole time-out and no early answer
// makes up for the overhead. Also: what a full address scan schedules at each
// rate of the table with the default turnaround allowance (goal: under 30 s
// at 9600 baud), and a Modbus TCP gateway scanned over 247 units, which
// answers at once for the units it has no instrument at.
#include "BenchSimulator.h"
#include "BusScan.h"
#include "Catalogue.h"
#include "DataPaths.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double RatioGoal = 1.15;
constexpr double FullScanAt9600GoalSeconds = 30.0;
constexpr int Runs = 3;

QList<int> everyAddress() {
    QList<int> addresses;
    for (int address = 1; address <= 247; ++address)
        addresses.append(address);
    return addresses;
}

double seconds(std::chrono::microseconds time) {
    return std::chrono::duration<double>(time).count();
}

struct Run {
    double seconds = 0;
    double scheduledSeconds = 0;
    std::size_t found = 0;
    std::size_t probes = 0;
};

Run timeScan(const ScanRequest& request, const IdentificationPlan& plan) {
    const std::unique_ptr<ScanProber> prober = MakeScanProber(request.target);
    const std::atomic<bool> cancel = false;
    QElapsedTimer elapsed;
    elapsed.start();
    const ScanOutcome outcome = RunBusScan(request, plan, *prober, {}, cancel);
    Run run;
    run.seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    run.scheduledSeconds = seconds(outcome.scheduled);
    run.found = outcome.found.size();
    run.probes = outcome.probes;
    if (outcome.end != ScanEnd::Finished)
        std::printf("  the search did not finish: %s\n", outcome.failure.c_str());
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Full scans at one baud rate, 8N1, of the bus of three instruments, or of
// a line whose only instrument lies outside the range (every probe then
// waits its whole time-out); the median ratio.
double serialScans(int baudRate, bool bus, const IdentificationPlan& plan) {
    const QString line = QStringLiteral("%1,none,1").arg(baudRate);
    BenchSimulator sim(bus ? QStringList{"--pty", "--line", line, "--instrument", "800@7", "--instrument",
                                         "220@31", "--instrument", "110@200"}
                           : QStringList{"--pty", "--line", line, "--instrument", "800@250"});
    if (!sim.started())
        return 0;
    ScanRequest request;
    request.target.serialPort = sim.endpoint().toStdString();
    request.addresses = everyAddress();
    request.lineSettings = {{baudRate, ParityCodeNone, 1}};
    request.full = true;
    std::vector<double> ratios;
    for (int i = 0; i < Runs; ++i) {
        const Run run = timeScan(request, plan);
        ratios.push_back(run.seconds / run.scheduledSeconds);
        std::printf(
            "  %6d baud, %s, run %d: %.2f s for %zu probes, %.2f s scheduled, ratio %.3f, %zu found\n",
            baudRate, bus ? "bus of three" : "nobody answers", i + 1, run.seconds, run.probes,
            run.scheduledSeconds, ratios.back(), run.found);
    }
    return median(ratios);
}

} // namespace

int main() {
    DataPaths::setDataDirectory(VANTREL_OUTPUT_DIR);
    loadCatalogue();
    const IdentificationPlan plan = PlanIdentification(listDevices());
    if (plan.candidates.empty()) {
        std::fprintf(stderr, "the bundled catalogue is missing\n");
        return 1;
    }

    std::printf("bus_scan_benchmark: full address scans (1 to 247), default turnaround allowance %lld ms\n\n",
                static_cast<long long>(DefaultTurnaroundAllowance.count()));
    std::printf("scheduled for a full address scan, 8N1 (nobody answering):\n");
    ScanRequest planned;
    planned.addresses = everyAddress();
    for (const int rate : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
        planned.lineSettings = {{rate, ParityCodeNone, 1}};
        std::printf("  %6d baud: %.1f s\n", rate, seconds(ScheduledScanTime(planned, plan)));
    }
    planned.lineSettings = {{9600, ParityCodeNone, 1}};
    const double at9600 = seconds(ScheduledScanTime(planned, plan));
    planned.lineSettings = {{9600, ParityCodeEven, 2}};
    const double at9600Longest = seconds(ScheduledScanTime(planned, plan));
    std::printf("  at 9600 baud with parity and two stop bits: %.1f s\n", at9600Longest);
    std::printf("goal: under %.0f s at 9600 baud: %s\n\n", FullScanAt9600GoalSeconds,
                std::max(at9600, at9600Longest) < FullScanAt9600GoalSeconds ? "met" : "NOT met");

    std::printf("time taken against the time-outs scheduled (%d runs each):\n", Runs);
    std::vector<double> ratios;
    for (const bool bus : {true, false}) {
        for (const int rate : {9600, 115200}) {
            ratios.push_back(serialScans(rate, bus, plan));
            std::printf("  median ratio at %d baud, %s: %.3f\n", rate,
                        bus ? "bus of three" : "nobody answers", ratios.back());
        }
    }
    const double worst = *std::max_element(ratios.begin(), ratios.end());
    const bool allRan = *std::min_element(ratios.begin(), ratios.end()) > 0;
    std::printf("worst median ratio %.3f; goal within %.2f: %s\n\n", worst, RatioGoal,
                allRan && worst <= RatioGoal ? "met" : "NOT met");

    BenchSimulator gateway(
        {"--tcp", "127.0.0.1:0", "--gateway", "--instrument", "800@1", "--instrument", "110@5"});
    if (!gateway.started())
        return 1;
    ScanRequest tcp;
    tcp.target = {ScanTarget::Kind::ModbusTcp,
                  {},
                  gateway.host().toStdString(),
                  static_cast<std::uint16_t>(gateway.port())};
    tcp.addresses = everyAddress();
    tcp.full = true;
    std::vector<double> gatewaySeconds;
    for (int i = 0; i < Runs; ++i) {
        const Run run = timeScan(tcp, plan);
        gatewaySeconds.push_back(run.seconds);
        std::printf("gateway, run %d: 247 units in %.3f s (%.1f s scheduled), %zu found\n", i + 1,
                    run.seconds, run.scheduledSeconds, run.found);
    }
    std::printf("gateway: median %.3f s for 247 units\n", median(gatewaySeconds));
    return 0;
}
