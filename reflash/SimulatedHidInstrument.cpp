/*
 * Builds one process-wide simulated HID instrument from environment variables and keeps it for the
 * rest of the process. The class wraps a SimulatedHidBootloader and forwards each HidController
 * call to it. A relay thread gathers serial requests from a pseudo-terminal and sends back the
 * device's answers. After each output report, if the application is running again with a new
 * revision, its version number is written to a file. The factory makes the instrument, calls Start
 * to create the link and the relay, and caches it under a mutex; the destructor stops the relay
 * and removes the link.
 */
#include "SimulatedHidInstrument.h"

#include "ModelTable.h"
#include "SimulatedHidBootloader.h"

#include <PseudoTerminal.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace reflash {

namespace {

// A gap this long ends a request: the serial driver writes a frame in one go.
constexpr std::chrono::milliseconds RequestGap{15};
// How long to wait for the first bytes of a request; it is longer than the gap because no frame is
// being ended, and each timeout returns to check the stop flag.
constexpr std::chrono::milliseconds IdlePoll{50};

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A text made only of decimal digits, with a value up to 0xFFFF, is a model number: it gives that
// number if the table has it and 0 if not, without trying it as a name. Any other text is looked
// up by name.
std::uint16_t ModelOf(const std::string& text) {
    char* end = nullptr;
    const unsigned long number = std::strtoul(text.c_str(), &end, 10);
    if (!text.empty() && end && *end == '\0' && number <= 0xFFFF)
        return FindModel(static_cast<std::uint16_t>(number)) ? static_cast<std::uint16_t>(number) : 0;
    return ModelFromName(text);
}

// The version a revision "V1.02" stands for: its digits read as one number.
std::optional<std::uint16_t> VersionOfRevision(const std::string& revision) {
    // Non-digits anywhere are skipped, so "V1.02" reads as 1, 0, 2 and gives 102. A text with no
    // digits, or one whose value passes 0xFFFF, gives nothing.
    std::uint32_t value = 0;
    bool digits = false;
    for (const char c : revision) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            continue;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        digits = true;
        // Checked after every digit, so the 32-bit value can reach at most 65535 * 10 + 9 and
        // never overflows.
        if (value > 0xFFFF)
            return std::nullopt;
    }
    return digits ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(value)) : std::nullopt;
}

class SimulatedHidInstrument : public HidController {
public:
    // revision_ starts as the starting firmware's revision, so that firmware is never published.
    // This works because device_ is declared before revision_.
    SimulatedHidInstrument(ReflashClock& clock, std::uint16_t model, std::uint16_t firmware,
                           std::string portLink, std::string versionFile)
        : device_(clock, SimulatedHidBootloader::ForModel(model, firmware)), portLink_(std::move(portLink)),
          versionFile_(std::move(versionFile)), revision_(device_.Revision()) {}

    // Relay checks stopping_ between receives, so the join waits at most for the receive under way
    // to time out.
    ~SimulatedHidInstrument() override {
        stopping_ = true;
        if (relay_.joinable())
            relay_.join();
        std::error_code ignored;
        if (!portLink_.empty())
            std::filesystem::remove(portLink_, ignored);
    }

    // Opens the pseudo-terminal, makes the link and starts answering on it.
    std::string Start() {
        // The pair keeps its terminal side open, so that it lives between
        // the driver's close and its next open.
        if (!line_.valid())
            return "no pseudo-terminal could be opened";
        // Any old entry at the link path is removed first so create_symlink can succeed; a failed
        // remove is not reported because create_symlink sets the error code again.
        if (!portLink_.empty()) {
            std::error_code error;
            std::filesystem::remove(portLink_, error);
            std::filesystem::create_symlink(line_.path(), portLink_, error);
            if (error)
                return "cannot link " + portLink_ + ": " + error.message();
        }
        // The thread captures this; the destructor joins it before the members go away.
        relay_ = std::thread([this] { Relay(); });
        return {};
    }

    std::vector<HidDeviceInfo> Enumerate() override { return device_.Enumerate(); }
    bool Open(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t versionNumber) override {
        return device_.Open(vendorId, productId, versionNumber);
    }
    std::optional<HidDeviceInfo> OpenedDevice() const override { return device_.OpenedDevice(); }
    std::size_t OutputReportLength() const override { return device_.OutputReportLength(); }
    // The report is checked after every output report; PublishVersion writes nothing while the
    // revision stays the same.
    bool WriteOutputReport(std::span<const std::uint8_t> report) override {
        const bool written = device_.WriteOutputReport(report);
        // The run report brings the application back, maybe with a new firmware.
        if (device_.ApplicationRunning())
            PublishVersion();
        return written;
    }
    std::optional<std::vector<std::uint8_t>> ReadInputReport(std::chrono::milliseconds timeout) override {
        return device_.ReadInputReport(timeout);
    }
    void Release() override { device_.Release(); }

private:
    // revision_ is updated before the revision is parsed, so a revision that holds no version is
    // not tried again on each report.
    void PublishVersion() {
        const std::string revision = device_.Revision();
        if (revision == revision_)
            return;
        revision_ = revision;
        const std::optional<std::uint16_t> version = VersionOfRevision(revision);
        if (!version || versionFile_.empty())
            return;
        // Written whole under another name, then renamed: a reader never
        // sees half a number.
        const std::string written = versionFile_ + ".new";
        {
            // If the write fails, the version file keeps its old content and only the ".new" file
            // is left behind.
            std::ofstream file(written, std::ios::binary | std::ios::trunc);
            file << *version << '\n';
            if (!file)
                return;
        }
        if (std::rename(written.c_str(), versionFile_.c_str()) != 0)
            std::fprintf(stderr, "ReflashDllTest: cannot write %s\n", versionFile_.c_str());
    }

    // Takes each request (bytes until the line is quiet) and sends the
    // application's answer.
    void Relay() {
        // Chunks are added to the request until one receive, waiting RequestGap, brings nothing.
        // For example, 5 bytes and then 3 bytes inside 15 ms form one 8-byte request, which is
        // answered once the 15 ms of silence has passed.
        std::vector<std::uint8_t> request;
        while (!stopping_) {
            const std::vector<std::uint8_t> chunk = line_.receiveSome(request.empty() ? IdlePoll : RequestGap);
            if (!chunk.empty()) {
                request.insert(request.end(), chunk.begin(), chunk.end());
                continue;
            }
            // The line was idle and nothing has been gathered, so loop again and check stopping_.
            if (request.empty())
                continue;
            const std::vector<std::uint8_t> answer = device_.AnswerSerial(request);
            request.clear();
            line_.send(answer);
        }
    }

    SimulatedHidBootloader device_;
    std::string portLink_;
    std::string versionFile_;
    std::string revision_; // the application's revision when last published
    PseudoTerminal line_;  // the application's serial line: the driver opens its terminal side
    std::thread relay_;
    std::atomic<bool> stopping_ = false;
};

} // namespace

// The first successful call fixes the instrument and its clock; later calls return it whatever
// clock they pass. A call that fails caches nothing, so the next call reads the environment again.
std::shared_ptr<HidController> SimulatedHidInstrumentFromEnvironment(ReflashClock& clock) {
    static std::mutex mutex;
    static std::shared_ptr<SimulatedHidInstrument> instrument;
    std::lock_guard lock(mutex);
    if (instrument)
        return instrument;
    const std::string modelText = Environment("REFLASH_TEST_SIMULATED_HID");
    if (modelText.empty())
        return nullptr;
    const std::uint16_t model = ModelOf(modelText);
    if (model == 0 || IsSerialModel(model)) {
        std::fprintf(stderr, "ReflashDllTest: REFLASH_TEST_SIMULATED_HID=%s names no HID model\n",
                     modelText.c_str());
        return nullptr;
    }
    // The starting firmware version when REFLASH_TEST_SIMULATED_HID_FIRMWARE is unset.
    std::uint16_t firmware = 100;
    const std::string firmwareText = Environment("REFLASH_TEST_SIMULATED_HID_FIRMWARE");
    if (!firmwareText.empty()) {
        char* end = nullptr;
        const unsigned long number = std::strtoul(firmwareText.c_str(), &end, 10);
        if (!end || *end != '\0' || number > 0xFFFF) {
            std::fprintf(stderr, "ReflashDllTest: REFLASH_TEST_SIMULATED_HID_FIRMWARE=%s is no version\n",
                         firmwareText.c_str());
            return nullptr;
        }
        firmware = static_cast<std::uint16_t>(number);
    }
    auto made = std::make_shared<SimulatedHidInstrument>(
        clock, model, firmware, Environment("REFLASH_TEST_SIMULATED_HID_PORT"),
        Environment("REFLASH_TEST_SIMULATED_HID_VERSION_FILE"));
    // On failure `made` is destroyed: no relay was started, and the destructor removes the link
    // path if one was named.
    if (const std::string error = made->Start(); !error.empty()) {
        std::fprintf(stderr, "ReflashDllTest: %s\n", error.c_str());
        return nullptr;
    }
    instrument = std::move(made);
    return instrument;
}

} // namespace reflash
