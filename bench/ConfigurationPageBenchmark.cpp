// The configuration page against a simulated KM-800 over loopback TCP:
// showing its largest screen with every value read afresh, split into the
// time spent in the communication controller and everything else (goal:
// everything else <= 20 ms), and one monitoring tick of its monitoring
// list.
//
// The communication time is taken from the controller's own log lines: a
// read starts with a separator line and ends with the "read done" text, so
// the time between them (exchanges, log lines and the window messages they
// let run) is communication; the rest is the page.
#include "BenchReport.h"
#include "BenchSimulator.h"
#include "Catalogue.h"
#include "ConfigurationPage.h"
#include "DataPaths.h"
#include "FConfiguration.h"
#include "Log.h"
#include "PValueGrid.h"
#include "RegisterValues.h"
#include "Settings.h"
#include "Translation.h"
#include "UiHooks.h"
#include "VantrelApplication.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

TFrameConfiguration* page = nullptr;
Ptr<InterfaceScreen> largestScreen;
int monitoredRegisters = 0;
int communicationErrors = 0;

// Time inside ReadRegisters, from its separator line to its last line.
QElapsedTimer communicationClock;
qint64 communicationNs = 0;
bool reading = false;

std::vector<double> screenTotalMs;
std::vector<double> screenCommunicationMs;
std::vector<double> screenRestMs;
std::vector<double> tickMs;

void trackLogLine(const QString& text) {
    if (text == LogSeparatorText) {
        reading = true;
        communicationClock.start();
    }
    page->AppendLog(text);
    QCoreApplication::processEvents();
    if (reading && (text.contains(GetText(101)) || text.contains(GetText(105)))) {
        communicationNs += communicationClock.nsecsElapsed();
        reading = false;
    }
}

double median(std::vector<double> samples) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

bool useKm800() {
    for (const Device* device : listDevices()) {
        if (device->Identification.DeviceIdentifier != 800)
            continue;
        SetCurrentDevice(*device);
        const InterfaceStructure interface = findInterfaceDescription(device->Identification);
        for (const auto& category : interface.Categories)
            for (const auto& screen : category->Screens)
                if (!largestScreen || screen->Registers.size() > largestScreen->Registers.size())
                    largestScreen = screen;
        monitoredRegisters = static_cast<int>(interface.Monitoring.Registers.size());
        return largestScreen != nullptr;
    }
    return false;
}

void showLargestScreen(benchmark::State& state) {
    for (auto _ : state) {
        ResetRegisterValues();
        communicationNs = 0;
        QElapsedTimer total;
        total.start();
        page->ShowScreen(largestScreen);
        const double totalMs = total.nsecsElapsed() / 1e6;
        screenTotalMs.push_back(totalMs);
        screenCommunicationMs.push_back(communicationNs / 1e6);
        screenRestMs.push_back(totalMs - communicationNs / 1e6);
    }
    if (page->EditorScreen->rowCount() < 2)
        state.SkipWithError("the screen stayed empty");
}
BENCHMARK(showLargestScreen)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

void monitoringTick(benchmark::State& state) {
    ResetRegisterValues();
    page->ShowScreen(largestScreen);
    page->MonitoringTick(); // the registers that are not dynamic are read once
    for (auto _ : state) {
        QElapsedTimer tick;
        tick.start();
        page->MonitoringTick();
        tickMs.push_back(tick.nsecsElapsed() / 1e6);
    }
    page->TimerMonitoring->stop();
    if (page->ListMonitoring->rowCount() < 2)
        state.SkipWithError("the monitoring list stayed empty");
}
BENCHMARK(monitoringTick)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settingsFolder;
    qputenv("VANTREL_SETTINGS_DIR", settingsFolder.path().toUtf8());
    VantrelApplication application(argc, argv);
    DataPaths::setDataDirectory(VANTREL_OUTPUT_DIR);
    LoadLanguages();
    loadCatalogue();
    if (!useKm800()) {
        std::fputs("the KM-800 description is missing\n", stderr);
        return 1;
    }

    BenchSimulator simulator(
        {QStringLiteral("--device-id"), QStringLiteral("800"), QStringLiteral("--tcp"), QStringLiteral("0")});
    if (!simulator.started())
        return 1;
    ParametersCommunication parameters = GetCommunicationSettings();
    parameters.ConnectionType = 1;
    parameters.TcpProtocol = 0;
    parameters.IpUrl = simulator.host().toUtf8();
    parameters.TcpPort = simulator.port();
    SetCommunicationSettings(parameters);

    TFrameConfiguration frame(nullptr);
    page = &frame;
    frame.resize(980, 560);
    frame.show();
    ConfigurationPage::SetCurrentScreen(largestScreen);
    SetLogSink(trackLogLine);
    SetPumpHook([] { QCoreApplication::processEvents(); });
    SetMessageHook([](const QString&) { ++communicationErrors; });

    runBenchmarks(argc, argv);
    SetLogSink({});
    SetPumpHook({});
    SetMessageHook({});

    std::printf("\nshowing %s of the KM-800 (%lld parameters, every value read):\n",
                qPrintable(largestScreen->ScreenInformation.UniqueIdentifier),
                static_cast<long long>(largestScreen->Registers.size()));
    std::printf("  in all:           %8.1f ms median\n", median(screenTotalMs));
    std::printf("  communication:    %8.1f ms median\n", median(screenCommunicationMs));
    std::printf("  everything else:  %8.1f ms median (goal <= 20 ms)\n", median(screenRestMs));
    std::printf("monitoring tick (%d registers in the list): %8.1f ms median\n", monitoredRegisters,
                median(tickMs));
    if (communicationErrors > 0)
        std::printf("communication errors reported: %d\n", communicationErrors);
    std::printf("peak resident size: %.0f MiB\n", peakResidentMiB());
    return 0;
}
