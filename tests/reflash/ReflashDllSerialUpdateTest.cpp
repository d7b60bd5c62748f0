// Whole updates of serial models through the exported functions, against
// instrument-sim playing the model's Modbus bootloader over a
// pseudo-terminal: a newer bootloader (extended commands, payload only), an
// older one (legacy blocks of the whole file), an instrument that already
// waits in its bootloader, the progress the host sees, and reflash-cli's
// flash command over the same.
#include "ReflashDllSupport.h"
#include "SimulatorProcess.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::string Firmwares = VANTREL_DATA_SOURCE_DIR "/firmwares/";

// One reading of the four progress readers, taken by SampleProgress.
struct Sample {
    std::uint8_t step;
    std::string description;
    std::int32_t progress;
    double timeLeft;
};

// What the host sees while the steps run: the pump samples the progress
// readers on every turn of a wait; the callback records its reports.
struct HostView {
    // samples is filled only by the pump and read after the update, so only reports, which the
    // progress thread writes, need the mutex. reportCount is atomic so it can be polled without
    // the lock.
    std::vector<Sample> samples;
    std::mutex mutex;
    std::vector<std::tuple<int, int, double>> reports; // percent, step, time left
    std::atomic<int> reportCount{0};

    bool SawDescription(const std::string& text) const {
        return std::any_of(samples.begin(), samples.end(),
                           [&](const Sample& sample) { return sample.description == text; });
    }
    std::vector<Sample> OfStep(std::uint8_t step) const {
        std::vector<Sample> found;
        std::copy_if(samples.begin(), samples.end(), std::back_inserter(found),
                     [&](const Sample& sample) { return sample.step == step; });
        return found;
    }
};

void REFLASH_CALL SampleProgress(void* user) {
    HostView& view = *static_cast<HostView*>(user);
    // A null description is stored as "(null)" so samples stay comparable as strings.
    const char* description = ReflashGetUpdateStepDescription();
    view.samples.push_back({ReflashGetUpdateStepIndex(), description ? description : "(null)",
                            ReflashGetWriteProgress(), ReflashGetTimeLeft()});
}

void REFLASH_CALL RecordReport(void* user, std::uint8_t percent, std::uint8_t step, double timeLeft) {
    HostView& view = *static_cast<HostView*>(user);
    // The progress thread calls this while the test may be reading reports, hence the lock.
    std::lock_guard lock(view.mutex);
    view.reports.emplace_back(percent, step, timeLeft);
    ++view.reportCount;
}

class SerialUpdateTest : public ReflashDllTest {
protected:
    void startSimulator(QStringList arguments, const char* portDescription) {
        // --pty makes the simulator serve a pseudo-terminal whose path endpoint() gives.
        // --image-dump names the file where it writes the image it received.
        sim = std::make_unique<SimulatorProcess>(arguments << "--pty"
                                                           << "--image-dump" << dump);
        ASSERT_TRUE(sim->endpoint().startsWith("/dev/")) << sim->errors().toStdString();
        ASSERT_EQ(ReflashInit(), 1);
        ReflashSetPortName(sim->endpoint().toStdString().c_str(), portDescription);
        // The pump is installed after ReflashInit, so each of this test's waits is sampled into
        // view.
        ReflashSetMessagePump(SampleProgress, &view);
    }

    std::vector<std::string> reportLines() {
        std::vector<std::string> lines;
        for (const QString& line : sim->reportLines(100ms))
            lines.push_back(line.toStdString());
        return lines;
    }

    QTemporaryDir folder;
    // The dump lives in the temporary folder, which is removed with the fixture.
    const QString dump = folder.filePath("image.bin");
    std::unique_ptr<SimulatorProcess> sim;
    HostView view;
};

TEST_F(SerialUpdateTest, NewerBootloaderTakesThePayloadFromTheApplicationOnAndVerifies) {
    startSimulator({"--bootloader", "512", "--revision", "V1.02"}, "KW-512");
    const std::string path = Firmwares + "KW-512_v110.cbin";
    ASSERT_EQ(ReflashOpen(path.c_str(), 100, 512), 1);
    // The progress thread is started before RunUpdate reloads the file; the reports checked below
    // come from that one thread.
    ReflashShow(RecordReport, &view); // the thread stays across the reload that follows
    ASSERT_EQ(RunUpdate(path, 512), "");

    const Bytes file = ReadFileBytes(path);
    // The newer bootloader receives the file without its first 12 bytes.
    EXPECT_EQ(ReadFileBytes(dump.toStdString()), Bytes(file.begin() + 12, file.end()));
    const std::vector<std::string> lines = reportLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "firmware 110"), lines.end());
    EXPECT_EQ(lines.back(), "mode application");

    // What the host saw on the way.
    EXPECT_TRUE(view.SawDescription("Entrando no modo bootloader ... 1/3"));
    EXPECT_TRUE(view.SawDescription("Apagando a mem\xC3\xB3ria ..."));
    EXPECT_TRUE(view.SawDescription("Enviando o firmware ..."));
    EXPECT_TRUE(view.SawDescription("Testando o firmware ..."));
    EXPECT_TRUE(view.SawDescription("Entrando no modo aplica\xC3\xA7\xC3\xA3o ..."));
    for (const Sample& sample : view.samples) {
        EXPECT_GE(sample.progress, 0);
        EXPECT_LE(sample.progress, 100);
        EXPECT_GE(sample.timeLeft, 0.0);
    }
    // The erase's 1.5 s wait counts up to its expected time.
    const std::vector<Sample> erase = view.OfStep(2);
    ASSERT_FALSE(erase.empty());
    EXPECT_LE(erase.front().progress, 50);
    EXPECT_EQ(erase.back().progress, 100);
    EXPECT_LT(erase.back().timeLeft, erase.front().timeLeft);
    EXPECT_LE(erase.front().timeLeft, 1.5 / 86400);

    // Verified: the whole of the expected time has passed.
    EXPECT_EQ(ReflashGetWriteProgress(), 100);
    EXPECT_EQ(ReflashGetTimeLeft(), 0.0);
    std::lock_guard lock(view.mutex);
    ASSERT_FALSE(view.reports.empty());
    // After the verify, the last report is 100% at step 6 with nothing left.
    EXPECT_EQ(view.reports.back(), std::make_tuple(100, 6, 0.0)) << "the verify reports once more";
    for (const auto& [percent, step, timeLeft] : view.reports) {
        EXPECT_LE(percent, 100);
        EXPECT_LE(step, 6);
        EXPECT_GE(timeLeft, 0.0);
    }
}

TEST_F(SerialUpdateTest, OlderBootloaderTakesTheWholeFileHeaderIncluded) {
    startSimulator({"--bootloader", "KP-199", "--bootloader-revision", "V1.05"}, "KP-199");
    const std::string path = Firmwares + "KP-199_v121.cbin";
    ASSERT_EQ(RunUpdate(path, 99), "");
    // The older bootloader receives the whole file, header included, so the dump equals the file
    // byte for byte.
    EXPECT_EQ(ReadFileBytes(dump.toStdString()), ReadFileBytes(path));
    const std::vector<std::string> lines = reportLines();
    const std::vector<std::string> expected = {
        "write 2000=16", "write 2000=18", "mode bootloader", "write 2000=2", "write 2000=3",
        "write 2000=17", "image 4012",    "write 2000=18",   "firmware 121", "mode application"};
    EXPECT_EQ(lines, expected) << "no extended command reached the older bootloader";
    // The commit's minute-long wait shows as the memory being updated.
    const std::vector<Sample> commit = view.OfStep(4);
    ASSERT_FALSE(commit.empty());
    EXPECT_EQ(commit.front().description, "Atualizando a mem\xC3\xB3ria ... ");
    EXPECT_EQ(commit.back().progress, 100);
}

TEST_F(SerialUpdateTest, AnInstrumentAlreadyInItsBootloaderIsNotAskedIntoIt) {
    startSimulator({"--bootloader", "512", "--mode", "bootloader"}, "KW-512");
    const std::string path = Firmwares + "KW-512_v110.cbin";
    ASSERT_EQ(ReflashOpen(path.c_str(), 100, 512), 1);
    // The simulator starts in its bootloader, so entering it sends no request and still advances
    // the step index to 1.
    ASSERT_EQ(ReflashEnterBootloaderMode(0, 0), 1);
    EXPECT_EQ(reportLines(), std::vector<std::string>{}) << "no request into the bootloader";
    EXPECT_EQ(ReflashGetUpdateStepIndex(), 1);
    EXPECT_EQ(ReflashGetBootloaderID(0), 80) << "the bootloader reports itself";
    ASSERT_EQ(RunUpdate(path, 512), "") << "the same session reloaded runs the whole update";
    const Bytes file = ReadFileBytes(path);
    EXPECT_EQ(ReadFileBytes(dump.toStdString()), Bytes(file.begin() + 12, file.end()));
}

TEST_F(SerialUpdateTest, TheProgressThreadReportsUntilHidden) {
    startSimulator({"--bootloader", "512", "--mode", "bootloader"}, "KW-512");
    ASSERT_EQ(ReflashOpen((Firmwares + "KW-512_v110.cbin").c_str(), 100, 512), 1);
    ReflashShow(RecordReport, &view);
    // Both shows must feed one thread; two threads would roughly double the count below.
    ReflashShow(RecordReport, &view); // a second show does not start a second thread
    std::this_thread::sleep_for(700ms);
    const int shown = view.reportCount;
    EXPECT_GE(shown, 3);
    // 700 ms at one report per 150 ms is about 4.7 reports; 3 to 7 leaves room for scheduling.
    EXPECT_LE(shown, 7) << "one report every 150 ms";
    {
        std::lock_guard lock(view.mutex);
        // The first report is the opened session's starting state: 0%, step 0, one millisecond
        // left expressed in days.
        EXPECT_EQ(view.reports.front(), std::make_tuple(0, 0, 0.001 / 86400));
    }
    ReflashHide();
    // The 200 ms lets any report already under way land before the count is taken as the baseline.
    std::this_thread::sleep_for(200ms);
    const int hidden = view.reportCount;
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(view.reportCount, hidden) << "paused";
    ReflashShow(RecordReport, &view);
    std::this_thread::sleep_for(400ms);
    EXPECT_GT(view.reportCount, hidden) << "resumed";
    // Terminate is relied on to stop the thread that the last show resumed.
    ReflashTerminate(); // ends the running thread
}

// ---- reflash-cli flash

struct CliRun {
    // Stays -1 when popen fails or the program ends without a normal exit.
    int status = -1;
    std::string output;
};

CliRun RunCli(const std::string& arguments) {
    // REFLASH_TIME_SCALE=1000 speeds the program's clock for this run, and 2>&1 brings its error
    // output into the captured text.
    const std::string command =
        "REFLASH_TIME_SCALE=1000 " VANTREL_OUTPUT_DIR "/reflash-cli " + arguments + " 2>&1";
    CliRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    const int status = ::pclose(pipe);
    // Only a normal exit yields a status; a signal leaves -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST_F(SerialUpdateTest, CliFlashRunsTheWholeUpdateAndTellsWhichStepFailed) {
    sim =
        std::make_unique<SimulatorProcess>(QStringList{"--bootloader", "512", "--pty", "--image-dump", dump});
    ASSERT_TRUE(sim->endpoint().startsWith("/dev/"));
    const std::string port = sim->endpoint().toStdString();
    const std::string file = Firmwares + "KW-512_v110.cbin";

    // The port's description names another model: no port belongs to the instrument.
    CliRun run = RunCli("flash " + file + " --model KW-512 --port " + port + " --port-description KW-544");
    // Exit status 1 means the flash failed; the output names the step and the library's error
    // code.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("failed to enter the bootloader (step 1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("error 15"), std::string::npos) << run.output;

    // The model is accepted as a bare number as well as by name.
    run = RunCli("flash " + file + " --model 512 --port " + port);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("firmware 110 written and verified"), std::string::npos) << run.output;
    // The progress lines come every 150 ms; the long steps show at least.
    EXPECT_NE(run.output.find("%  Entrando no modo "), std::string::npos) << run.output;
    const Bytes image = ReadFileBytes(file);
    EXPECT_EQ(ReadFileBytes(dump.toStdString()), Bytes(image.begin() + 12, image.end()));

    run = RunCli("flash " + Firmwares + "KM-800_v102.hex --model KW-512 --port " + port);
    EXPECT_EQ(run.status, 1);
    // A KM-800 hex file offered for KW-512 is refused when opened, with error 1.
    EXPECT_NE(run.output.find("refused: error 1 "), std::string::npos) << run.output;
    // Leaving out --model gives status 2, set apart from a failed flash.
    EXPECT_EQ(RunCli("flash " + file + " --port " + port).status, 2);
}

} // namespace
