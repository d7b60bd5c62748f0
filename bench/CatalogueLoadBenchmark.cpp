// Loads a generated catalogue of 500 description pairs of about 300
// registers each, and compares the full load with what pugixml alone takes
// to parse the same files.
#include "BenchReport.h"
#include "Catalogue.h"
#include "DataPaths.h"
#include "GeneratedCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <cstdio>

namespace {

// Set in main before the benchmarks run. It is the folder the generated pairs are written to.
QString descriptorsFolder;

void loadWholeCatalogue(benchmark::State& state) {
    for (auto _ : state) {
        // Releasing the previous load is not part of a start-up.
        state.PauseTiming();
        resetCatalogueForTesting();
        state.ResumeTiming();
        loadCatalogue();
        benchmark::DoNotOptimize(listDevices().size());
    }
    state.counters["devices"] = static_cast<double>(listDevices().size());
}
// These settings form the name "loadWholeCatalogue/iterations:3/repeats:3" that main looks up.
BENCHMARK(loadWholeCatalogue)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void parseWithPugixmlOnly(benchmark::State& state) {
    // The file list is built once, outside the timed loop, sorted by name and covering both
    // extensions. Each file gets a fresh document, so only reading and parsing are measured.
    const QStringList files = QDir(descriptorsFolder).entryList({"*.kdd", "*.kid"}, QDir::Files, QDir::Name);
    for (auto _ : state) {
        for (const QString& file : files) {
            pugi::xml_document document;
            benchmark::DoNotOptimize(document.load_file(qPrintable(descriptorsFolder + '/' + file)));
        }
    }
}
BENCHMARK(parseWithPugixmlOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The temporary folder and the generated files in it are removed when main returns.
    QTemporaryDir dataFolder;
    descriptorsFolder = dataFolder.path() + QStringLiteral("/descriptors");
    // The returned size in bytes is printed in MiB, dividing by 1048576.
    const qint64 bytes = writeGeneratedCatalogue(descriptorsFolder);
    // The data directory is the temporary folder itself, whose descriptors subfolder holds the
    // generated pairs.
    DataPaths::setDataDirectory(dataFolder.path().toStdString());
    std::printf("generated 500 description pairs of 300 registers: %.1f MiB\n", bytes / 1048576.0);

    const RecordingReporter report = runBenchmarks(argc, argv);
    const double load = report.secondsPerIteration("loadWholeCatalogue/iterations:3/repeats:3");
    const double parse = report.secondsPerIteration("parseWithPugixmlOnly/iterations:3/repeats:3");
    std::printf("\nfull catalogue load:   %8.1f ms (goal < 1000 ms)\n", load * 1e3);
    std::printf("pugixml parse only:    %8.1f ms\n", parse * 1e3);
    // The ratio is printed only when a parse time was recorded, which avoids dividing by the 0
    // that a filtered-out or failed run gives.
    if (parse > 0)
        std::printf("ratio load / parse:    %8.2f (goal <= 3)\n", load / parse);
    std::printf("peak resident size:    %8.1f MiB (goal < 300 MiB)\n", peakResidentMiB());
    return 0;
}
