// The test build of the library with the simulated HID instrument that the
// environment names, as the demo runs Vantrel against it: the link to the
// instrument's serial side, a whole update through the exports in the order
// of the firmware window, the version file it leaves, and an instrument that
// keeps its new firmware across ReflashTerminate, and a host that ends without
// ReflashTerminate. The instrument lives until the process ends, hence a test
// program of its own.
#include "ReflashDllSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string Firmwares = VANTREL_DATA_SOURCE_DIR "/firmwares/";

std::string fileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// One folder for the whole program: the instrument is made once.
const fs::path& folder() {
    static const fs::path made = [] {
        std::string pattern = (fs::temp_directory_path() / "reflash-simulated-hid-XXXXXX").string();
        return fs::path(::mkdtemp(pattern.data()) ? pattern : std::string());
    }();
    return made;
}

class SimulatedHidEnvironmentTest : public ReflashDllTest {
protected:
    void SetUp() override {
        ReflashDllTest::SetUp();
        // The instrument takes a request once its line has been quiet for
        // 15 ms: the library's wait after the bootloader entry must stay
        // well above that.
        ::setenv("REFLASH_TIME_SCALE", "100", 1);
        ASSERT_FALSE(folder().empty());
        ::setenv("REFLASH_TEST_SIMULATED_HID", "Kelda KM-800", 1);
        ::setenv("REFLASH_TEST_SIMULATED_HID_FIRMWARE", "101", 1);
        ::setenv("REFLASH_TEST_SIMULATED_HID_PORT", port().c_str(), 1);
        ::setenv("REFLASH_TEST_SIMULATED_HID_VERSION_FILE", versionFile().c_str(), 1);
    }

    static std::string port() { return (folder() / "ttyKM1").string(); }
    static std::string versionFile() { return (folder() / "version").string(); }
};

TEST_F(SimulatedHidEnvironmentTest, AWholeUpdateReachesTheVersionFileAndTheFirmwareStays) {
    ASSERT_EQ(ReflashInit(), 1);
    ASSERT_TRUE(fs::is_symlink(port()));
    EXPECT_EQ(fs::read_symlink(port()).string().rfind("/dev/pts/", 0), 0u);
    EXPECT_FALSE(fs::exists(versionFile())) << "written only once the firmware changed";

    // The devices listed are the simulated instrument's alone: its bootloader
    // is not listed while the application runs.
    DeviceListEntry devices[REFLASH_DEVICE_LIST_MAX];
    EXPECT_EQ(ReflashGetDeviceList(devices), 0);

    ReflashSetPortName(port().c_str(), "KM-800");
    ASSERT_EQ(RunUpdate(Firmwares + "KM-800_v102.hex", 800), "");
    EXPECT_EQ(fileText(versionFile()), "102\n");
    EXPECT_FALSE(fs::exists(versionFile() + ".new"));

    // A later session finds the same instrument, now running 102: flashing
    // the same version again changes nothing to publish.
    ReflashTerminate();
    fs::remove(versionFile());
    ASSERT_EQ(ReflashInit(), 1);
    ReflashSetPortName(port().c_str(), "KM-800");
    ASSERT_EQ(RunUpdate(Firmwares + "KM-800_v102.hex", 800), "");
    EXPECT_FALSE(fs::exists(versionFile())) << "the same version again is no change";
    fs::remove_all(folder());
}

// Vantrel's firmware window never calls ReflashTerminate: the program ends
// with the drivers alive, and the HID driver's destruction still talks to
// the instrument. The program runs in a process of its own whose freed
// memory is overwritten at once, so a call into an instrument destroyed
// before the driver crashes there every time instead of now and then.
TEST_F(SimulatedHidEnvironmentTest, AProgramThatEndsWithoutTerminateExitsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::setenv("MALLOC_PERTURB_", "165", 1);
    EXPECT_EXIT(
        {
            const bool updated = ReflashInit() == 1 && (ReflashSetPortName(port().c_str(), "KM-800"),
                                                        RunUpdate(Firmwares + "KM-800_v102.hex", 800) == "");
            fs::remove_all(folder());
            std::exit(updated ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
    ::unsetenv("MALLOC_PERTURB_");
    fs::remove_all(folder());
}

} // namespace
