// The exported interface itself: what every function returns before the
// library is initialised or without a session, the record layouts, the
// version text, the bounded lists, and the names the shipped library exports.
#include "ReflashDllSupport.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <cstddef>
#include <cstring>
#include <functional>
#include <regex>

namespace {

// Joined at compile time from the build's data-directory macro; each test appends one firmware
// file name, so a missing file shows up as a failed open rather than a build error.
const std::string Firmwares = VANTREL_DATA_SOURCE_DIR "/firmwares/";

// The name is streamed into the failure message, so a check that fails in the loop below tells
// which export broke its neutral value.
struct NeutralCase {
    const char* name;
    std::function<bool()> isNeutral;
};

// Every function that needs a driver or a session, with the check that it
// gave its neutral value.
std::vector<NeutralCase> SessionlessCases() {
    // These arrays are static because the lambdas capture nothing and must still reach them, and
    // they outlive the returned vector. Each is sized at its list maximum, so a call that wrongly
    // wrote would stay inside the buffer.
    static SerialPortEntry ports[REFLASH_SERIAL_PORT_LIST_MAX];
    static DeviceListEntry devices[REFLASH_DEVICE_LIST_MAX];
    static std::uint8_t buffer[64];
    // Each entry calls one export once with arguments a live session would accept. A neutral
    // result therefore shows the export checked for its driver or session, not merely that the
    // argument was bad.
    return {
        {"ReflashIsOpened", [] { return ReflashIsOpened() == 0; }},
        {"ReflashOpen", [] { return ReflashOpen((Firmwares + "KM-800_v102.hex").c_str(), 100, 800) == 0; }},
        {"ReflashGetDeviceName", [] { return ReflashGetDeviceName(800) == nullptr; }},
        {"ReflashGetBootloaderID", [] { return ReflashGetBootloaderID(800) == 0; }},
        {"ReflashGetBootloaderIDFromFirmwareFile",
         [] { return ReflashGetBootloaderIDFromFirmwareFile() == 0; }},
        {"ReflashGetFirmwareVersion", [] { return ReflashGetFirmwareVersion() == 0; }},
        {"ReflashIsValidFirmwareFile", [] { return ReflashIsValidFirmwareFile(800) == 0; }},
        {"ReflashGetSerialNumber", [] { return ReflashGetSerialNumber() == 0; }},
        {"ReflashEnterBootloaderMode", [] { return ReflashEnterBootloaderMode(1, 2) == 0; }},
        {"ReflashInitBootloaderMode", [] { return ReflashInitBootloaderMode() == 0; }},
        {"ReflashEraseMemory", [] { return ReflashEraseMemory() == 0; }},
        {"ReflashWriteMemory", [] { return ReflashWriteMemory() == 0; }},
        {"ReflashWriteProgramSize", [] { return ReflashWriteProgramSize(0) == 0; }},
        {"ReflashEnterAppMode", [] { return ReflashEnterAppMode(0, 0) == 0; }},
        {"ReflashVerifyFirmwareUpdate", [] { return ReflashVerifyFirmwareUpdate() == 0; }},
        {"ReflashGetError", [] { return ReflashGetError() == 0; }},
        {"ReflashGetUpdateStepIndex", [] { return ReflashGetUpdateStepIndex() == 0; }},
        {"ReflashGetUpdateStepDescription", [] { return ReflashGetUpdateStepDescription() == nullptr; }},
        {"ReflashGetWriteProgress", [] { return ReflashGetWriteProgress() == 0; }},
        {"ReflashGetTimeLeft", [] { return ReflashGetTimeLeft() == 0.0; }},
        {"ReflashShow",
         [] {
             // ReflashShow returns nothing, so neutral here means that showing progress with null
             // callbacks did not open a session.
             ReflashShow(nullptr, nullptr);
             return ReflashIsOpened() == 0;
         }},
        {"ReflashHide",
         [] {
             // Hide and SetSerialNumber return nothing to check; the case passes if the call
             // returns at all, and the checks after the loop confirm it created no state.
             ReflashHide();
             return true;
         }},
        {"ReflashSetSerialNumber",
         [] {
             ReflashSetSerialNumber(1234);
             return true;
         }},
        // Driver-only functions, neutral only before ReflashInit.
        {"ReflashGetKeldaIDFromName", [] { return ReflashGetKeldaIDFromName("KM-800") == 0; }},
        {"ReflashGetKeldaIDFromBootID", [] { return ReflashGetKeldaIDFromBootID(48) == 0; }},
        {"ReflashGetSerialPortList", [] { return ReflashGetSerialPortList(ports, 0) == 0; }},
        {"ReflashGetDeviceList", [] { return ReflashGetDeviceList(devices) == 0; }},
        {"ReflashSelectDevice", [] { return ReflashSelectDevice(0x2044, 0x0810, 48) == 0; }},
        {"ReflashWaitDeviceListChange", [] { return ReflashWaitDeviceListChange() == 0; }},
        {"ReflashWrite", [] { return ReflashWrite(buffer, 1) == 0; }},
        {"ReflashRead",
         [] {
             // Seeded with -1 so the check proves the read wrote 0 into received, rather than
             // leaving it as it was.
             std::int32_t received = -1;
             return ReflashRead(buffer, sizeof buffer, &received) == 0 && received == 0;
         }},
        {"ReflashSetCommPort",
         [] {
             // SetCommPort and SetPortName have no result; whether they brought up drivers is
             // checked once the loop is over.
             ReflashSetCommPort(3);
             return true;
         }},
        {"ReflashSetPortName",
         [] {
             ReflashSetPortName("/dev/null", "KM-800");
             return true;
         }},
    };
}

// Terminating first makes every call below run with no drivers and no session, whatever the
// fixture's set-up left behind.
TEST_F(ReflashDllTest, BeforeInitEveryFunctionReturnsItsNeutralValue) {
    ReflashTerminate();
    for (const NeutralCase& c : SessionlessCases())
        EXPECT_TRUE(c.isNeutral()) << c.name;
    // Nothing above created a session or drivers behind the host's back.
    EXPECT_EQ(ReflashIsOpened(), 0);
    // The name lookup answers only once drivers exist (see the next test), so 0 here shows the
    // setters in the loop did not initialise them.
    EXPECT_EQ(ReflashGetKeldaIDFromName("KM-800"), 0);
}

TEST_F(ReflashDllTest, WithDriversButWithoutSessionOnlyTheLookUpsAnswer) {
    ASSERT_EQ(ReflashInit(), 1);
    // The lookup finds the model inside a longer name: "Kelda KM-800 rev. B" still gives 800.
    EXPECT_EQ(ReflashGetKeldaIDFromName("Kelda KM-800 rev. B"), 800);
    EXPECT_EQ(ReflashGetKeldaIDFromName(nullptr), 0);
    // Boot identifier 9 gives model 69 and 48 gives 800, so one identifier is not always the model
    // number.
    EXPECT_EQ(ReflashGetKeldaIDFromBootID(9), 69) << "a fixed pair first";
    EXPECT_EQ(ReflashGetKeldaIDFromBootID(48), 800);
    EXPECT_EQ(ReflashGetDeviceName(800), nullptr) << "null without a session, even for a known model";
    EXPECT_EQ(ReflashGetError(), 0);
    EXPECT_EQ(ReflashGetUpdateStepDescription(), nullptr);
    // Without a session, session-bound calls keep returning 0 even after ReflashInit succeeded.
    EXPECT_EQ(ReflashEraseMemory(), 0);
    EXPECT_EQ(ReflashIsValidFirmwareFile(800), 0);
}

TEST_F(ReflashDllTest, AFailedOpenDestroysTheSessionWithItsErrorCode) {
    ASSERT_EQ(ReflashInit(), 1);
    // The image starts as a well-formed model-512 image of version 110. Clearing its first four
    // bytes leaves the rest identical to good.bin below.
    Bytes zeroLength = ModbusImageBytes("0050", 110, PatternPayload(100));
    zeroLength[0] = zeroLength[1] = zeroLength[2] = zeroLength[3] = 0;
    const struct {
        std::string path;
        std::uint16_t model;
    } refused[] = {
        {WriteTemporaryFile("zero.cbin", zeroLength), 512},
        {WriteTemporaryFile("good.bin", ModbusImageBytes("0050", 110, PatternPayload(100))), 512},
        {Firmwares + "KM-800_v102.hex", 69},
        {Firmwares + "missing.hex", 800},
    };
    // Four refusals: the cleared image, good.bin for model 512, a KM-800 file opened as model 69,
    // and a file that does not exist.
    for (const auto& c : refused) {
        EXPECT_EQ(ReflashOpen(c.path.c_str(), 100, c.model), 0) << c.path;
        EXPECT_EQ(ReflashIsOpened(), 0);
        // The error code cannot be read back after a failed open, because the session that held it
        // is destroyed with the failure.
        EXPECT_EQ(ReflashGetError(), 0) << "the failed session is gone";
    }
    // A null path is refused the same way, without a crash.
    EXPECT_EQ(ReflashOpen(nullptr, 100, 800), 0);
}

TEST_F(ReflashDllTest, AnOpenedSessionTellsItsFileAndStartsAtNoProgress) {
    ASSERT_EQ(ReflashInit(), 1);
    ASSERT_EQ(ReflashOpen((Firmwares + "KM-800_v102.hex").c_str(), 100, 800), 1);
    EXPECT_EQ(ReflashIsOpened(), 1);
    EXPECT_EQ(ReflashGetError(), 0);
    EXPECT_EQ(ReflashGetFirmwareVersion(), 102);
    EXPECT_EQ(ReflashGetBootloaderIDFromFirmwareFile(), 48);
    EXPECT_EQ(ReflashGetBootloaderID(800), 48);
    EXPECT_STREQ(ReflashGetDeviceName(800), "KM-800");
    EXPECT_EQ(ReflashGetDeviceName(4242), nullptr);
    // Progress is elapsed over expected time, 0 / 1 = 0 here. Time left is in days: 0.001 / 86400
    // is one millisecond of the 86400 seconds in a day.
    EXPECT_EQ(ReflashGetWriteProgress(), 0) << "elapsed 0 over expected 1";
    EXPECT_DOUBLE_EQ(ReflashGetTimeLeft(), 0.001 / 86400);
    EXPECT_EQ(ReflashGetUpdateStepIndex(), 0);
    // The step texts are the library's Portuguese strings, compared exactly as the library returns
    // them.
    EXPECT_STREQ(ReflashGetUpdateStepDescription(), "Identificando o dipositivo ...");
    // No instrument on any port: the file is judged by the model's table.
    EXPECT_EQ(ReflashIsValidFirmwareFile(800), 1);
    // The KM-800 file is judged against the table of model 69, which it does not suit.
    EXPECT_EQ(ReflashIsValidFirmwareFile(69), 0);

    // A reload replaces the file; a failed one ends the session.
    ASSERT_EQ(ReflashOpen((Firmwares + "KD-269_v201.hex").c_str(), 100, 69), 1);
    EXPECT_EQ(ReflashGetFirmwareVersion(), 201);
    // A reload that fails ends the session; the failing reload here is the KD-269 file opened as
    // model 800.
    EXPECT_EQ(ReflashOpen((Firmwares + "KD-269_v201.hex").c_str(), 100, 800), 0);
    EXPECT_EQ(ReflashIsOpened(), 0);

    // A second ReflashInit hands the session the new drivers.
    ASSERT_EQ(ReflashOpen((Firmwares + "KM-800_v102.hex").c_str(), 100, 800), 1);
    // Calling ReflashInit with a session open keeps the session, and the bootloader lookup then
    // runs through the new drivers.
    ASSERT_EQ(ReflashInit(), 1);
    EXPECT_EQ(ReflashIsOpened(), 1);
    EXPECT_EQ(ReflashGetBootloaderID(800), 48);
    ReflashTerminate();
    EXPECT_EQ(ReflashIsOpened(), 0);
}

TEST_F(ReflashDllTest, VersionTextIsTheLibrarysOwn) {
    const std::string version = ReflashGetDllVersion();
    // One or more digits, then two groups of exactly two digits, each after a dot.
    EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d\d\.\d\d)"))) << version;
    EXPECT_EQ(version, ReflashGetDllVersion()) << "the same text on every call";
}

TEST_F(ReflashDllTest, BoundedListsNeverWriteBeyondTheirCapacity) {
    ASSERT_EQ(ReflashInit(), 1);
    ReflashSetPortName("/dev/pts/nonexistent-port", "KW-512 instrument");
    // One entry more than allowed, filled with a marker that must survive.
    SerialPortEntry ports[2];
    // Both entries are filled with 0x5A. Only ports[0] may change, so ports[1] still holding the
    // marker proves the capacity of 1 was kept.
    std::memset(ports, 0x5A, sizeof ports);
    ASSERT_EQ(ReflashGetSerialPortListBounded(ports, 1, 0), 1);
    EXPECT_STREQ(ports[0].portName, "/dev/pts/nonexistent-port");
    EXPECT_STREQ(ports[0].friendlyName, "KW-512 instrument");
    // portName starts at offset 1, so portNumber is a single byte, and the memset leaves it
    // exactly 0x5A.
    EXPECT_EQ(ports[1].portNumber, 0x5A);
    EXPECT_EQ(ReflashGetSerialPortListBounded(ports, 0, 0), 0);
    SerialPortEntry openable[REFLASH_SERIAL_PORT_LIST_MAX];
    // With second argument 1 the list leaves out ports that cannot be opened. The named port that
    // the bounded call with 0 reported must therefore be absent.
    const unsigned count = ReflashGetSerialPortList(openable, 1);
    for (unsigned i = 0; i < count; ++i)
        EXPECT_STRNE(openable[i].portName, "/dev/pts/nonexistent-port") << "it cannot be opened";
    DeviceListEntry devices[1];
    // A zero capacity and a null buffer each give 0 entries, and nothing is written.
    EXPECT_EQ(ReflashGetDeviceListBounded(devices, 0), 0);
    EXPECT_EQ(ReflashGetDeviceListBounded(nullptr, 1), 0);
    EXPECT_EQ(ReflashGetSerialPortList(nullptr, 0), 0);
}

TEST(ReflashDllRecords, LayoutsAreTheDocumentedOnes) {
    // The records have no padding, and every text field is 255 bytes: 6 + 4 × 255 = 1026. The
    // SerialPortEntry works the same way: 1 + 2 × 255 = 511.
    EXPECT_EQ(sizeof(DeviceListEntry), 1026u);
    EXPECT_EQ(offsetof(DeviceListEntry, versionNumber), 4u);
    EXPECT_EQ(offsetof(DeviceListEntry, serialNumber), 6u);
    EXPECT_EQ(offsetof(DeviceListEntry, productName), 261u);
    EXPECT_EQ(offsetof(DeviceListEntry, vendorName), 516u);
    EXPECT_EQ(offsetof(DeviceListEntry, modelName), 771u);
    EXPECT_EQ(sizeof(SerialPortEntry), 511u);
    EXPECT_EQ(offsetof(SerialPortEntry, portName), 1u);
    EXPECT_EQ(offsetof(SerialPortEntry, friendlyName), 256u);
}

#ifndef _WIN32
// The shipped library, opened as a host opens it (on Windows:
// tests/windows/ReflashDllWindowsTest.cpp).
TEST(ShippedReflashDll, ExportsTheInterfaceAndNothingOfItsInside) {
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here. RTLD_LOCAL keeps
    // the library's symbols out of the global scope, so each dlsym below searches only this
    // handle.
    void* library = ::dlopen(VANTREL_OUTPUT_DIR "/libReflashDll.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    const char* names[] = {
        "ReflashInit", "ReflashTerminate", "ReflashSetCommPort", "ReflashOpen", "ReflashIsOpened",
        "ReflashGetDllVersion", "ReflashGetKeldaIDFromName", "ReflashGetKeldaIDFromBootID",
        "ReflashGetDeviceName", "ReflashGetBootloaderID", "ReflashGetBootloaderIDFromFirmwareFile",
        "ReflashGetFirmwareVersion", "ReflashIsValidFirmwareFile", "ReflashGetSerialNumber",
        "ReflashSetSerialNumber", "ReflashGetSerialPortList", "ReflashGetDeviceList", "ReflashSelectDevice",
        "ReflashWaitDeviceListChange", "ReflashWrite", "ReflashRead", "ReflashEnterBootloaderMode",
        "ReflashInitBootloaderMode", "ReflashEraseMemory", "ReflashWriteMemory", "ReflashWriteProgramSize",
        "ReflashEnterAppMode", "ReflashVerifyFirmwareUpdate", "ReflashGetError", "ReflashGetUpdateStepIndex",
        "ReflashGetUpdateStepDescription", "ReflashGetWriteProgress", "ReflashGetTimeLeft", "ReflashShow",
        "ReflashHide",
        // The additions of this library.
        "ReflashSetPortName", "ReflashSetMessagePump", "ReflashGetSerialPortListBounded",
        "ReflashGetDeviceListBounded"};
    for (const char* name : names)
        EXPECT_NE(::dlsym(library, name), nullptr) << name;
    EXPECT_EQ(::dlsym(library, "ReflashTestUseHidController"), nullptr) << "test build only";
    // The Itanium-mangled name of reflash::IsSerialModel(unsigned short); finding it would mean
    // internal C++ symbols are exported.
    EXPECT_EQ(::dlsym(library, "_ZN7reflash13IsSerialModelEt"), nullptr) << "the C++ inside stays hidden";

    // A function called through the opened library keeps its contract.
    using GetError = std::uint8_t (*)();
    const auto getError = reinterpret_cast<GetError>(::dlsym(library, "ReflashGetError"));
    ASSERT_NE(getError, nullptr);
    // A freshly loaded library has no session, so the error reader gives its neutral 0.
    EXPECT_EQ(getError(), 0);
    ::dlclose(library);
}

#endif

} // namespace
