// The firmware library flashing a 128 KiB image into instrument-sim playing
// a KH-768 with a newer bootloader (extended commands) over a
// pseudo-terminal, the library's side set to 115200 baud: the whole update
// through the update session, in the order the host calls its steps.
//
// The waits the protocol prescribes (the settle times, the identification
// waits, the 1.5 s before each extended command, the 10 ms pause after each
// block) are not slept: the clock counts them and moves on, so the time
// measured is the transfer itself. A pseudo-terminal carries bytes at once,
// so the bytes exchanged are counted and the time they take on a real line
// at 115200 baud 8N1 is added to the measured time: that is the figure
// compared with the line's limit.
#include "BenchSimulator.h"
#include "ModbusImage.h"
#include "ModelTable.h"
#include "PortListing.h"
#include "ReflashClock.h"
#include "ReflashCrc.h"
#include "TReflash.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

using namespace reflash;

namespace {

constexpr std::uint16_t Model = 768;
constexpr std::size_t PayloadBytes = 128 * 1024;
// 115200 bits/s at 8N1: ten bits per byte.
constexpr double LineLimitBytesPerSecond = 115200.0 / 10.0;
constexpr double Goal = 0.60;

// Real time, plus the prescribed waits, which pass at once and are counted.
class CountingClock : public ReflashClock {
public:
    std::uint64_t NowMs() override { return real_.NowMs() + skippedMs_; }
    void SleepMs(std::uint32_t milliseconds) override { skippedMs_ += milliseconds; }
    void PumpMessages() override {}
    std::uint64_t SkippedMs() const { return skippedMs_; }

private:
    SystemClock real_;
    std::uint64_t skippedMs_ = 0;
};

// The serial driver, counting the bytes that cross the line.
class CountingSerial : public HardDrvSerial {
public:
    bool Write(std::span<const std::uint8_t> data) override {
        const bool written = HardDrvSerial::Write(data);
        if (written)
            bytes += data.size();
        return written;
    }
    bool Read(std::span<std::uint8_t> buffer, std::size_t expected, std::size_t& received) override {
        const bool read = HardDrvSerial::Read(buffer, expected, received);
        bytes += received;
        return read;
    }
    bool ReadReply(std::span<std::uint8_t> buffer, std::size_t& received,
                   const std::function<bool(std::span<const std::uint8_t>)>& complete) override {
        const bool read = HardDrvSerial::ReadReply(buffer, received, complete);
        bytes += received;
        return read;
    }
    std::uint64_t bytes = 0;
};

std::vector<std::uint8_t> ImageFile() {
    std::vector<std::uint8_t> payload(PayloadBytes);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 31 + i / 977);
    const std::uint16_t crc = FrameCrc(payload);
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X", unsigned(ExpectedBootloader(Model, 110)));
    std::vector<std::uint8_t> file(ModbusImageHeaderSize);
    for (int i = 0; i < 4; ++i)
        file[i] = static_cast<std::uint8_t>(PayloadBytes >> (24 - 8 * i));
    file[4] = static_cast<std::uint8_t>(crc >> 8);
    file[5] = static_cast<std::uint8_t>(crc & 0xFF);
    std::memcpy(file.data() + 6, digits, 4);
    file[10] = 0;
    file[11] = 110;
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

struct Run {
    bool ok = false;
    const char* failedStep = "";
    double totalSeconds = 0;          // real time of the whole update
    double waitSeconds = 0;           // prescribed waits, counted not slept
    double writeSeconds = 0;          // real time of the write step
    double writePauseSeconds = 0;     // its prescribed pauses
    std::uint64_t writeLineBytes = 0; // bytes both ways during the write step
    bool imageMatches = false;
};

Run FlashOnce(const std::string& imagePath, const std::vector<std::uint8_t>& file) {
    QTemporaryDir folder;
    const QString dump = folder.filePath("received.bin");
    BenchSimulator sim({"--bootloader", QString::number(Model), "--pty", "--image-dump", dump});
    Run run;
    if (!sim.started())
        return run;
    const std::string port = sim.endpoint().toStdString();
    PortListing ports([] { return std::vector<SerialPortInfo>{}; });
    ports.SetNamedPort(port, ModelName(Model));
    CountingSerial serial;
    serial.SetPortName(port);
    CountingClock clock;
    TReflash session(clock, ports.Lister());
    session.Load(imagePath, Model, &serial, &serial);
    if (session.ErrorCode() != 0) {
        run.failedStep = "load";
        return run;
    }

    using Steady = std::chrono::steady_clock;
    const auto seconds = [](Steady::duration d) { return std::chrono::duration<double>(d).count(); };
    const Steady::time_point start = Steady::now();
    const struct {
        const char* name;
        std::function<bool()> step;
    } steps[] = {
        {"enter", [&] { return session.EnterBootloaderMode(0, 0); }},
        {"init", [&] { return session.InitBootloaderMode(); }},
        {"erase", [&] { return session.EraseMemory(); }},
        {"write", [&] { return session.WriteMemory(); }},
        {"size", [&] { return session.WriteProgramSize(); }},
        {"app", [&] { return session.EnterAppMode(); }},
        {"verify", [&] { return session.VerifyFirmwareUpdate(); }},
    };
    for (const auto& [name, step] : steps) {
        const Steady::time_point stepStart = Steady::now();
        const std::uint64_t skippedBefore = clock.SkippedMs();
        const std::uint64_t bytesBefore = serial.bytes;
        const bool done = step();
        if (std::strcmp(name, "write") == 0) {
            run.writeSeconds = seconds(Steady::now() - stepStart);
            run.writeLineBytes = serial.bytes - bytesBefore;
            run.writePauseSeconds = (clock.SkippedMs() - skippedBefore) / 1000.0;
        }
        if (!done) {
            run.failedStep = name;
            return run;
        }
    }
    run.totalSeconds = seconds(Steady::now() - start);
    run.waitSeconds = clock.SkippedMs() / 1000.0;
    std::ifstream in(dump.toStdString(), std::ios::binary);
    const std::vector<std::uint8_t> received{std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()};
    run.imageMatches =
        received == std::vector<std::uint8_t>(file.begin() + ModbusImageHeaderSize, file.end());
    run.ok = true;
    return run;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 3;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));

    QTemporaryDir folder;
    const std::vector<std::uint8_t> file = ImageFile();
    const std::string imagePath = folder.filePath("KH-768_v110.cbin").toStdString();
    std::ofstream(imagePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    std::printf("reflash_benchmark: %zu-byte payload to model %u (%u-byte blocks), newer bootloader,\n"
                "pseudo-terminal at 115200 baud (line limit %.0f bytes/s at 8N1), %d run(s)\n",
                PayloadBytes, Model, ModelBlockSize(Model), LineLimitBytesPerSecond, runs);
    std::vector<Run> done;
    for (int i = 0; i < runs; ++i) {
        const Run run = FlashOnce(imagePath, file);
        if (!run.ok || !run.imageMatches) {
            std::printf("run %d failed at %s%s\n", i + 1, run.failedStep,
                        run.ok ? ": the simulator's memory differs from the image" : "");
            return 1;
        }
        std::printf("run %d: write step %.2f s, whole update %.2f s\n", i + 1, run.writeSeconds,
                    run.totalSeconds);
        done.push_back(run);
    }
    std::sort(done.begin(), done.end(),
              [](const Run& a, const Run& b) { return a.writeSeconds < b.writeSeconds; });
    const Run& median = done[done.size() / 2];
    const double ptyRate = PayloadBytes / median.writeSeconds;
    const double wireSeconds = median.writeLineBytes / LineLimitBytesPerSecond;
    const double lineRate = PayloadBytes / (median.writeSeconds + wireSeconds);
    const double ratio = lineRate / LineLimitBytesPerSecond;
    const double nominalTotal = median.totalSeconds + median.waitSeconds;
    std::printf("\nwrite step (median run), apart from its prescribed 10 ms pauses (%.2f s):\n",
                median.writePauseSeconds);
    std::printf("  on the pseudo-terminal:   %.0f bytes/s in %.2f s (the pty carries bytes at once)\n",
                ptyRate, median.writeSeconds);
    std::printf(
        "  on a 115200-baud line:    %.0f bytes/s = %.0f%% of the line's limit (goal %.0f%%: %s)\n"
        "                            (%.2f s measured + %.2f s for the %llu bytes both ways on the wire)\n",
        lineRate, ratio * 100, Goal * 100, ratio >= Goal ? "met" : "missed", median.writeSeconds, wireSeconds,
        static_cast<unsigned long long>(median.writeLineBytes));
    const double withPauses = PayloadBytes / (median.writeSeconds + wireSeconds + median.writePauseSeconds);
    std::printf("  with the pauses, on the line: %.0f bytes/s = %.0f%% of the limit\n", withPauses,
                withPauses / LineLimitBytesPerSecond * 100);
    std::printf("whole update: %.1f s, of which prescribed waits %.1f s (%.0f%%) and exchanges %.1f s "
                "(on the pseudo-terminal)\n",
                nominalTotal, median.waitSeconds, median.waitSeconds / nominalTotal * 100,
                median.totalSeconds);
    return 0;
}
