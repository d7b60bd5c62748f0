// The test-only export of the test build of the library (see the header).
#include "ReflashTestHooks.h"

#include "ReflashLibraryState.h"
#ifndef _WIN32
#include "SimulatedHidInstrument.h"
#endif

using namespace reflash;

namespace {

// Hands every call to a controller that the test owns, or that this
// controller keeps alive with the others that share it.
class BorrowedHidController : public HidController {
public:
    explicit BorrowedHidController(HidController& controller) : controller_(controller) {}
    explicit BorrowedHidController(std::shared_ptr<HidController> shared)
        : keptAlive_(std::move(shared)), controller_(*keptAlive_) {}

    std::vector<HidDeviceInfo> Enumerate() override { return controller_.Enumerate(); }
    bool Open(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t versionNumber) override {
        return controller_.Open(vendorId, productId, versionNumber);
    }
    std::optional<HidDeviceInfo> OpenedDevice() const override { return controller_.OpenedDevice(); }
    std::size_t OutputReportLength() const override { return controller_.OutputReportLength(); }
    bool WriteOutputReport(std::span<const std::uint8_t> report) override {
        return controller_.WriteOutputReport(report);
    }
    std::optional<std::vector<std::uint8_t>> ReadInputReport(std::chrono::milliseconds timeout) override {
        return controller_.ReadInputReport(timeout);
    }
    void Release() override { controller_.Release(); }

private:
    // Declared first: the controller outlives every call through the reference.
    std::shared_ptr<HidController> keptAlive_;
    HidController& controller_;
};

// The test build's own default: the simulated instrument the environment
// names (SimulatedHidInstrument.h), else the system's HID devices.
// (The simulated instrument lives on a pseudo-terminal: POSIX only.)
std::unique_ptr<HidController> EnvironmentOrSystemController() {
#ifndef _WIN32
    // The driver shares the instrument: the host may leave the driver alive
    // until the process ends, and the driver's destruction still talks to it.
    if (std::shared_ptr<HidController> simulated =
            SimulatedHidInstrumentFromEnvironment(LibraryState().clock))
        return std::make_unique<BorrowedHidController>(std::move(simulated));
#endif
    return MakeSystemHidController();
}

[[maybe_unused]] const bool environmentDefaultInstalled = [] {
    LibraryState().hidControllerFactory = EnvironmentOrSystemController;
    return true;
}();

} // namespace

extern "C" void REFLASH_CALL ReflashTestUseHidController(void* controller) {
    try {
        ReflashLibraryState& state = LibraryState();
        if (!controller) {
            state.hidControllerFactory = EnvironmentOrSystemController;
            return;
        }
        HidController* borrowed = static_cast<HidController*>(controller);
        state.hidControllerFactory = [borrowed] {
            return std::make_unique<BorrowedHidController>(*borrowed);
        };
    } catch (...) {
    }
}
