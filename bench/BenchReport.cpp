/*
 * Records the times of the benchmark runs as the console reporter prints them, so a program can
 * look them up after the run. ReportRuns keeps the real and processor seconds per iteration of
 * each error-free run under the run's name. secondsPerIteration and cpuSecondsPerIteration read
 * those maps, and runBenchmarks performs a whole run with a fresh reporter and returns it for such
 * lookups.
 */
#include "BenchReport.h"

#include <ProcessMemory.h>

void RecordingReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // A run that failed or was skipped is never stored, so looking up its name later gives 0.
        if (run.error_occurred)
            continue;
        // The adjusted time is in the run's own unit, and dividing by that unit's multiplier gives
        // seconds; for example, 12.5 in milliseconds becomes 0.0125 s.
        const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        const double cpuSeconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        const std::string name = run.run_name.str();
        // A median aggregate overwrites whatever the name holds, while a plain run is stored only
        // if nothing is there yet, so later repetitions never replace the first.
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median") {
                seconds_[name] = seconds;
                cpuSeconds_[name] = cpuSeconds;
            }
        } else if (!seconds_.count(name)) {
            seconds_[name] = seconds;
            cpuSeconds_[name] = cpuSeconds;
        }
    }
}

double RecordingReporter::secondsPerIteration(const std::string& name) const {
    auto found = seconds_.find(name);
    return found == seconds_.end() ? 0.0 : found->second;
}

double RecordingReporter::cpuSecondsPerIteration(const std::string& name) const {
    auto found = cpuSeconds_.find(name);
    return found == cpuSeconds_.end() ? 0.0 : found->second;
}

double peakResidentMiB() {
    return static_cast<double>(ProcessMemory::peakResidentBytes()) / (1024.0 * 1024.0);
}

RecordingReporter runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter;
}
