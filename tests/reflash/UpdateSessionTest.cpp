// The update session and its progress thread as C++ classes: the port check
// against port lists the system could not give a test, and the thread's
// pausing, resuming and ending.
#include "ModelTable.h"
#include "PtyInstrument.h"
#include "ReflashErrors.h"
#include "ScriptedModbusBootloader.h"
#include "TReflash.h"
#include "TUpdateThread.h"
#include "UpdateStepTexts.h"

#include <SystemText.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace reflash;

namespace {

using namespace std::chrono_literals;

const std::string Firmwares = VANTREL_DATA_SOURCE_DIR "/firmwares/";

// The port check passes only when exactly one listed port's friendly name names the model; two
// such ports, or none, fail with different error codes.
TEST(UpdateSessionPortCheck, FindsTheInstrumentsPortByTheModelItsFriendlyNameNames) {
    const struct {
        const char* name;
        std::vector<std::string> friendlyNames;
        bool passes;
        std::uint8_t error;
    } cases[] = {
        {"one port names the model", {"USB serial", "Kelda KW-512 (COM7)"}, true, ErrorNone},
        {"two ports name the model",
         {"Kelda KW-512 (COM7)", "KW-512 second"},
         false,
         ErrorSeveralDevicePorts},
        {"another model only", {"Kelda KW-544"}, false, ErrorNoDevicePort},
        {"no port at all", {}, false, ErrorNoDevicePort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty script; the bootloader simulation answers the library's requests on the
        // pseudo-terminal.
        ScriptedModbusBootloader device({});
        PtyInstrument line;
        ASSERT_TRUE(line.valid());
        // The pseudo-terminal's thread hands each request to the device and writes back its
        // answer.
        line.start([&device](const Bytes& request) { return device.Answer(request); });
        HardDrvSerial serial;
        serial.SetPortName(line.path());
        ScaledClock clock(1000);
        std::vector<SerialPortRecord> listed;
        // Every record gets the same pty path and a number counting from 1, so the records differ
        // only in their friendly names.
        for (std::size_t i = 0; i < c.friendlyNames.size(); ++i)
            listed.push_back({static_cast<std::uint8_t>(i + 1), line.path(), c.friendlyNames[i]});
        // The session gets its port list from this lambda, which ignores both arguments, instead
        // of asking the system.
        TReflash session(clock, [&listed](bool, std::size_t) { return listed; });
        session.Load(Firmwares + "KW-512_v110.cbin", 512, &serial, &serial);
        ASSERT_EQ(session.ErrorCode(), 0);

        // The check runs inside the enter step, once the application was identified.
        const bool entered = session.EnterBootloaderMode(0, 0);
        // 80 is expected in every case, failures included, so the application is identified before
        // the port check can stop the step.
        EXPECT_EQ(session.DeviceBootloader(), 80);
        EXPECT_EQ(session.ErrorCode(), c.error);
        if (!c.passes) {
            EXPECT_FALSE(entered);
            EXPECT_FALSE(serial.IsOpen()) << "a failed check closes the port";
            EXPECT_FALSE(device.InBootloader()) << "nothing was asked of the instrument";
        } else {
            EXPECT_TRUE(entered);
            EXPECT_TRUE(device.InBootloader());
            // The bootloader reports 110, the version of the loaded image.
            EXPECT_EQ(session.BootloaderVersion(), 110);
        }
    }
}

TEST(UpdateSessionProgress, DescriptionNeedsAnImageAndCountsAttempts) {
    ManualClock clock;
    HardDrvSerial serial;
    TReflash session(clock, nullptr);
    // No step text exists until an image has been loaded.
    EXPECT_EQ(session.StepDescription(), std::nullopt) << "Modbus mode before an image was read";
    session.Load(Firmwares + "KW-512_v110.cbin", 512, &serial, &serial);
    EXPECT_EQ(session.StepDescription(), std::string("Identificando o dipositivo ..."));
    EXPECT_EQ(session.WriteProgress(), 0);
    // Integer division gives 6012 / 192 = 31, and the extra 1 makes 32 blocks.
    EXPECT_EQ(session.TotalBlocks(), 6012u / 192 + 1);
    EXPECT_EQ(session.ShortSettleMs(), 15000u);
    EXPECT_EQ(session.LongSettleMs(), 70000u);
    EXPECT_EQ(session.ModelRegisterNumber(), 1026);

    // A timed wait runs elapsed up to its expected time, then beyond it.
    session.TimedWait(1000, 2000);
    EXPECT_EQ(session.ElapsedMs(), 1000u);
    EXPECT_EQ(session.WriteProgress(), 50);
    EXPECT_DOUBLE_EQ(session.TimeLeft(), 1000 * 0.001 / 86400);
    EXPECT_GE(clock.PumpCount(), 100u) << "the wait lets the host's messages run on every turn";
    // Elapsed reaches 2500 ms, past the expected 2000 ms, so progress stops at 100 and time left
    // at 0.
    session.PlainWait(1500);
    EXPECT_EQ(session.ElapsedMs(), 2500u) << "a plain wait goes on counting from the timed wait's start";
    EXPECT_EQ(session.WriteProgress(), 100) << "never above 100";
    EXPECT_EQ(session.TimeLeft(), 0.0);

    const std::string texts[] = {"Identificando o dipositivo ...",
                                 "Entrando no modo bootloader ...",
                                 "Apagando a mem\xC3\xB3ria ...",
                                 "Enviando o firmware ...",
                                 "Atualizando a mem\xC3\xB3ria ... ",
                                 "Testando o firmware ...",
                                 "Entrando no modo aplica\xC3\xA7\xC3\xA3o ..."};
    // UpdateStepCount must not exceed the seven texts listed here. Each text is compared after
    // conversion from UTF-8 to the system's code page.
    for (std::uint8_t step = 0; step < UpdateStepCount; ++step)
        EXPECT_EQ(UpdateStepText(step), SystemText::fromUtf8(texts[step])) << "in the system's code page";
}

// The thread starts paused. Resume succeeds only from the paused state, and while running the
// thread calls the callback about every 150 ms.
TEST(UpdateThread, ReportsEvery150MsWhileRunningAndEndsWhilePaused) {
    std::atomic<int> reports{0};
    {
        TUpdateThread thread([&reports] { ++reports; });
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(reports, 0) << "created paused";
        EXPECT_TRUE(thread.Resume());
        EXPECT_FALSE(thread.Resume()) << "already running";
        std::this_thread::sleep_for(500ms);
        const int running = reports;
        // 500 ms at one report every 150 ms gives about 3.3 reports; the bounds 3 to 5 leave room
        // for scheduling.
        EXPECT_GE(running, 3);
        EXPECT_LE(running, 5);
        thread.Pause();
        EXPECT_FALSE(thread.Running());
        // The 50 ms pause lets a report already under way finish before the paused count is taken.
        std::this_thread::sleep_for(50ms);
        const int paused = reports;
        std::this_thread::sleep_for(400ms);
        EXPECT_EQ(reports, paused);
        EXPECT_TRUE(thread.Resume());
        // 100 ms is shorter than one interval, so any new report shows a report runs as soon as
        // the thread resumes.
        std::this_thread::sleep_for(100ms);
        EXPECT_GT(reports, paused) << "resumed at once";
        thread.Pause();
    }
    // Destroyed while paused: it ended and was joined.
    const auto start = std::chrono::steady_clock::now();
    {
        // Built and destroyed while paused; the test expects this within 100 ms, less than one 150
        // ms interval.
        TUpdateThread idle([] {});
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms) << "ending does not wait out an interval";
}

} // namespace
