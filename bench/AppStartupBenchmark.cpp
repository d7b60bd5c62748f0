// Vantrel's window: start-up to the first shown start page with the bundled
// data and with a generated catalogue of 500 description pairs, and the
// recognition of a simulated instrument over loopback TCP, measured beyond
// the 100 ms pauses its status line takes by design.
#include "BenchReport.h"
#include "BenchSimulator.h"
#include "Catalogue.h"
#include "DataPaths.h"
#include "FMain.h"
#include "FStart.h"
#include "GeneratedCatalogue.h"
#include "Recognition.h"
#include "Settings.h"
#include "VantrelApplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

// Set in main: the build's output folder, and a temporary folder holding a generated descriptors
// folder plus links to the bundled strings and images.
QString bundledData;
QString generatedData;
int candidatesBeforeMatch = 0; // the match's place in the candidate order, from 1
// Number of candidates in recognition order. main adds it to candidatesBeforeMatch to count the
// status pauses.
int cataloguedDevices = 0;

// The resets run with the timer paused. Each timed iteration therefore covers building and showing
// a fresh window and one pass over queued events.
void startWindow(benchmark::State& state, const QString& dataFolder) {
    DataPaths::setDataDirectory(dataFolder.toStdString());
    for (auto _ : state) {
        state.PauseTiming();
        resetCatalogueForTesting();
        ResetSettingsForTesting();
        state.ResumeTiming();
        TFormMain window;
        window.show();
        QCoreApplication::processEvents();
        // DoNotOptimize keeps the start-page call from being dropped.
        benchmark::DoNotOptimize(window.StartPage());
        state.PauseTiming();
        // This check runs untimed. A missing start page marks the benchmark as failed.
        if (!window.StartPage())
            state.SkipWithError("no start page");
        state.ResumeTiming();
    }
    // Reports how many devices the catalogue lists after the last iteration.
    state.counters["devices"] = static_cast<double>(listDevices().size());
}

void startWithBundledData(benchmark::State& state) {
    startWindow(state, bundledData);
}
// These settings make the name "startWithBundledData/iterations:5/repeats:3" that main looks up,
// so both must change together.
BENCHMARK(startWithBundledData)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

void startWith500Descriptions(benchmark::State& state) {
    startWindow(state, generatedData);
}
// Only 2 iterations for the larger catalogue. The name main looks up depends on this setting.
BENCHMARK(startWith500Descriptions)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);

void recogniseKm800(benchmark::State& state) {
    DataPaths::setDataDirectory(bundledData.toStdString());
    resetCatalogueForTesting();
    BenchSimulator simulator({QStringLiteral("--device-id"), QStringLiteral("800"), QStringLiteral("--tcp"),
                              QStringLiteral("0")});
    // An empty endpoint means the simulator did not start, and its standard error becomes the skip
    // message.
    if (simulator.endpoint().isEmpty()) {
        state.SkipWithError(qPrintable(simulator.errors()));
        return;
    }
    TFormMain window;
    window.show();
    QCoreApplication::processEvents();
    // The stored communication settings are read, pointed at the simulator's host and port, and
    // stored back before any recognition.
    ParametersCommunication parameters = GetCommunicationSettings();
    parameters.ConnectionType = 1;
    parameters.TcpProtocol = 0;
    parameters.IpUrl = simulator.host().toUtf8();
    parameters.TcpPort = simulator.port();
    SetCommunicationSettings(parameters);

    // candidatesBeforeMatch is the 1-based place of the first candidate with identifier 800; for
    // example, a match third in the order gives 3. It stays 0 when no candidate matches, and main
    // then prints no recognition lines.
    const QList<Device*> candidates = CandidateOrder(listDevices());
    cataloguedDevices = static_cast<int>(candidates.size());
    candidatesBeforeMatch = 0;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (candidates[i]->Identification.DeviceIdentifier == 800) {
            candidatesBeforeMatch = static_cast<int>(i) + 1;
            break;
        }
    }
    for (auto _ : state) {
        window.ShowRecognitionPage();
        if (!DeviceRecognised)
            state.SkipWithError("not recognised");
        // Going back to the start page is not timed, so every iteration starts recognition from
        // the same page.
        state.PauseTiming();
        window.ShowStartPage();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(recogniseKm800)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);

void linkDataFolder(const QString& from, const QString& to, const char* name) {
    // QFile::link makes a symbolic link, so the generated folder uses the bundled strings and
    // images without copying them. Its result is not checked.
    QFile::link(from + QLatin1Char('/') + QLatin1String(name), to + QLatin1Char('/') + QLatin1String(name));
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the windows exist without a display. Both variables are set
    // before the application object is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settingsFolder;
    qputenv("VANTREL_SETTINGS_DIR", settingsFolder.path().toUtf8());
    VantrelApplication application(argc, argv);

    bundledData = QStringLiteral(VANTREL_OUTPUT_DIR);
    QTemporaryDir generated;
    generatedData = generated.path();
    writeGeneratedCatalogue(generatedData + QStringLiteral("/descriptors"));
    linkDataFolder(bundledData, generatedData, "strings");
    linkDataFolder(bundledData, generatedData, "images");

    // A name that was not run, for example one left out by a benchmark filter, gives 0.
    const RecordingReporter report = runBenchmarks(argc, argv);
    const double bundled = report.secondsPerIteration("startWithBundledData/iterations:5/repeats:3");
    const double large = report.secondsPerIteration("startWith500Descriptions/iterations:2/repeats:3");
    const double recognition = report.secondsPerIteration("recogniseKm800/iterations:2/repeats:3");
    std::printf("\nstart-up to the start page, bundled data:      %8.1f ms\n", bundled * 1e3);
    std::printf("start-up to the start page, 500 descriptions:  %8.1f ms (goal <= 1500 ms)\n", large * 1e3);
    if (candidatesBeforeMatch > 0) {
        // The status line pauses 100 ms for every listed description, every
        // candidate tried and the final text.
        const int pauses = cataloguedDevices + candidatesBeforeMatch + 1;
        // For example, 10 catalogued devices and a match at place 3 give 10 + 3 + 1 = 14 pauses,
        // so 1.4 s is subtracted.
        const double beyondPauses = recognition - pauses * 0.1;
        std::printf("recognition of the KM-800, candidate %d of %d: %8.1f ms in all, %d status pauses of 100 ms\n",
                    candidatesBeforeMatch, cataloguedDevices, recognition * 1e3, pauses);
        // The if above makes candidatesBeforeMatch at least 1, so this division is defined.
        std::printf("time per candidate beyond the pauses:          %8.2f ms\n",
                    beyondPauses / candidatesBeforeMatch * 1e3);
    }
    std::printf("peak resident size: %.0f MiB\n", peakResidentMiB());
    return 0;
}
