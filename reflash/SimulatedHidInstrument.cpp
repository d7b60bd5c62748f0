#include "SimulatedHidInstrument.h"

#include "ModelTable.h"
#include "SimulatedHidBootloader.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace reflash {

namespace {

// A gap this long ends a request: the serial driver writes a frame in one go.
constexpr int RequestGapMs = 15;
constexpr int IdlePollMs = 50;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::uint16_t ModelOf(const std::string& text) {
    char* end = nullptr;
    const unsigned long number = std::strtoul(text.c_str(), &end, 10);
    if (!text.empty() && end && *end == '\0' && number <= 0xFFFF)
        return FindModel(static_cast<std::uint16_t>(number)) ? static_cast<std::uint16_t>(number) : 0;
    return ModelFromName(text);
}

// The version a revision "V1.02" stands for: its digits read as one number.
std::optional<std::uint16_t> VersionOfRevision(const std::string& revision) {
    std::uint32_t value = 0;
    bool digits = false;
    for (const char c : revision) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            continue;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        digits = true;
        if (value > 0xFFFF)
            return std::nullopt;
    }
    return digits ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(value)) : std::nullopt;
}

class SimulatedHidInstrument : public HidController {
public:
    SimulatedHidInstrument(ReflashClock& clock, std::uint16_t model, std::uint16_t firmware,
                           std::string portLink, std::string versionFile)
        : device_(clock, SimulatedHidBootloader::ForModel(model, firmware)), portLink_(std::move(portLink)),
          versionFile_(std::move(versionFile)), revision_(device_.Revision()) {}

    ~SimulatedHidInstrument() override {
        stopping_ = true;
        if (relay_.joinable())
            relay_.join();
        if (!portLink_.empty())
            ::unlink(portLink_.c_str());
        if (terminal_ >= 0)
            ::close(terminal_);
        if (peer_ >= 0)
            ::close(peer_);
    }

    // Opens the pseudo-terminal, makes the link and starts answering on it.
    std::string Start() {
        char name[PATH_MAX] = {};
        if (::openpty(&peer_, &terminal_, name, nullptr, nullptr) != 0)
            return std::string("no pseudo-terminal: ") + std::strerror(errno);
        // The terminal side stays open here so that the pair lives between
        // the driver's close and its next open.
        if (!portLink_.empty()) {
            ::unlink(portLink_.c_str());
            if (::symlink(name, portLink_.c_str()) != 0)
                return "cannot link " + portLink_ + ": " + std::strerror(errno);
        }
        relay_ = std::thread([this] { Relay(); });
        return {};
    }

    std::vector<HidDeviceInfo> Enumerate() override { return device_.Enumerate(); }
    bool Open(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t versionNumber) override {
        return device_.Open(vendorId, productId, versionNumber);
    }
    std::optional<HidDeviceInfo> OpenedDevice() const override { return device_.OpenedDevice(); }
    std::size_t OutputReportLength() const override { return device_.OutputReportLength(); }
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
        std::vector<std::uint8_t> request;
        while (!stopping_) {
            pollfd entry{peer_, POLLIN, 0};
            const int ready = ::poll(&entry, 1, request.empty() ? IdlePollMs : RequestGapMs);
            if (ready > 0 && (entry.revents & POLLIN)) {
                std::uint8_t chunk[512];
                const ssize_t count = ::read(peer_, chunk, sizeof chunk);
                if (count > 0)
                    request.insert(request.end(), chunk, chunk + count);
                continue;
            }
            if (request.empty())
                continue;
            const std::vector<std::uint8_t> answer = device_.AnswerSerial(request);
            request.clear();
            Send(answer);
        }
    }

    void Send(const std::vector<std::uint8_t>& bytes) const {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t result = ::write(peer_, bytes.data() + sent, bytes.size() - sent);
            if (result < 0 && errno == EINTR)
                continue;
            if (result <= 0)
                return;
            sent += static_cast<std::size_t>(result);
        }
    }

    SimulatedHidBootloader device_;
    std::string portLink_;
    std::string versionFile_;
    std::string revision_; // the application's revision when last published
    int peer_ = -1;
    int terminal_ = -1;
    std::thread relay_;
    std::atomic<bool> stopping_ = false;
};

} // namespace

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
    if (const std::string error = made->Start(); !error.empty()) {
        std::fprintf(stderr, "ReflashDllTest: %s\n", error.c_str());
        return nullptr;
    }
    instrument = std::move(made);
    return instrument;
}

} // namespace reflash
