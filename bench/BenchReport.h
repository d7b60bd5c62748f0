// Helpers shared by the benchmark programs: a reporter that remembers the
// measured times so that a program can print ratios after the run, and the
// peak resident size of the process.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Real time per iteration in seconds of the named benchmark (its first
    // run, or the median aggregate when repetitions were asked for).
    double secondsPerIteration(const std::string& name) const;
    // The same for the processor time of the benchmark's thread, which other
    // programs on a busy machine disturb far less than the real time.
    double cpuSecondsPerIteration(const std::string& name) const;

private:
    std::map<std::string, double> seconds_;
    std::map<std::string, double> cpuSeconds_;
};

// Peak resident set size of this process in MiB.
double peakResidentMiB();

// Runs the benchmarks of this program with the recording reporter.
RecordingReporter runBenchmarks(int argc, char** argv);
