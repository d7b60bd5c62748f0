// The USB HID driver against the simulated bootloader: report framing,
// input reports, device selection, the wait for a device to appear, and a
// whole image sent report by report.
#include "HardDrvHID.h"
#include "HidReportDescriptor.h"
#include "HidReports.h"
#include "SimulatedHidBootloader.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace reflash;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test builds a fresh simulated bootloader and driver on one ManualClock, so every wait the
// driver makes shows up as clock time rather than real time.
class HidDriverTest : public testing::Test {
protected:
    // Calling this again replaces the driver and its device and repoints bootloader at the new
    // one. The identity in the settings is what gets selected, so traffic reaches the simulator by
    // default.
    HardDrvHID& Driver(const SimulatedHidBootloader::Settings& settings = {}) {
        auto device = std::make_unique<SimulatedHidBootloader>(clock, settings);
        // The raw pointer must be taken before the move; afterwards device is empty and the driver
        // owns the simulator.
        bootloader = device.get();
        driver = std::make_unique<HardDrvHID>(std::move(device), clock);
        const HidDeviceInfo& identity = settings.identity;
        driver->SelectDevice(identity.vendorId, identity.productId, identity.versionNumber);
        return *driver;
    }

    // Declared first so it is destroyed last, after the driver and the simulator that both hold
    // it.
    ManualClock clock;
    // Non-owning; valid only as long as driver holds the device.
    SimulatedHidBootloader* bootloader = nullptr;
    std::unique_ptr<HardDrvHID> driver;
};

TEST_F(HidDriverTest, StartsInHidModeWaitingForAChange) {
    HardDrvHID& hid = Driver();
    EXPECT_TRUE(hid.hidMode);
    EXPECT_TRUE(hid.changeWait);
    EXPECT_FALSE(hid.Open());
    EXPECT_FALSE(hid.IsOpen());
    EXPECT_FALSE(hid.Close());
}

// An output length of 65 is one report ID byte plus 64 data bytes. A one-byte payload 0x04 becomes
// {0x00, 0x04, 0, ...} of 65 bytes, which the simulator counts as an erase.
TEST_F(HidDriverTest, WritePutsReportIdZeroInFrontAndPadsToTheOutputLength) {
    SimulatedHidBootloader::Settings settings;
    settings.outputReportLength = 65;
    HardDrvHID& hid = Driver(settings);
    ASSERT_TRUE(hid.Write(Bytes{0x04}));
    ASSERT_EQ(bootloader->OutputReports().size(), 1u);
    const Bytes& report = bootloader->OutputReports()[0];
    ASSERT_EQ(report.size(), 65u);
    EXPECT_EQ(report[0], 0x00);
    EXPECT_EQ(report[1], 0x04);
    EXPECT_TRUE(std::all_of(report.begin() + 2, report.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(bootloader->Erases(), 1);

    // A full 64-byte report fits; one byte more does not.
    EXPECT_TRUE(hid.Write(HidDataPacket(0x2000, Bytes(32, 0xAB))));
    // 65 payload bytes would need 66 with the ID, so Write refuses and the report count stays at
    // 2.
    EXPECT_FALSE(hid.Write(Bytes(65, 0)));
    EXPECT_EQ(bootloader->OutputReports().size(), 2u);
}

// The settings shape the reply, so each parsed field can be traced back to the value given here.
TEST_F(HidDriverTest, AnswersTheInfoRequest) {
    SimulatedHidBootloader::Settings settings;
    settings.blockSize = 48;
    settings.addressUnit = 1;
    settings.applicationStart = 0x1C00;
    HardDrvHID& hid = Driver(settings);
    ASSERT_TRUE(hid.Write(HidInfoRequest()));
    std::array<std::uint8_t, 128> buffer{};
    std::size_t received = 0;
    ASSERT_TRUE(hid.Read(buffer, 0, received));
    EXPECT_EQ(received, 64u);
    const std::optional<HidBootloaderInfo> info = ParseHidInfoReply(std::span(buffer).first(received));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->blockSize, 48);
    EXPECT_EQ(info->addressUnit, 1);
    EXPECT_EQ(info->applicationStart, 0x1C00u);
}

// A report too long for the buffer fails the read but is not dropped: the next read with room gets
// it. That read is cut to 128 bytes, and the 0xEE at index 128 shows nothing was written past
// them.
TEST_F(HidDriverTest, LongReportIsKeptAsItsFirst128Bytes) {
    HardDrvHID& hid = Driver();
    Bytes report(200);
    for (std::size_t i = 0; i < report.size(); ++i)
        report[i] = static_cast<std::uint8_t>(i);
    bootloader->QueueInputReport(report);

    std::array<std::uint8_t, 100> small{};
    std::size_t received = 0;
    EXPECT_FALSE(hid.Read(small, 0, received)) << "the capacity is below the report";
    EXPECT_EQ(received, 0u);

    std::array<std::uint8_t, 256> buffer{};
    buffer.fill(0xEE);
    ASSERT_TRUE(hid.Read(buffer, 0, received)) << "the report waited for a buffer it fits";
    EXPECT_EQ(received, 128u);
    EXPECT_EQ(buffer[127], 127);
    EXPECT_EQ(buffer[128], 0xEE);
}

// With nothing queued the read fails once the clock passes 5000. The 5200 bound limits how far one
// poll step may overshoot, and the pump count shows messages were pumped during the wait.
TEST_F(HidDriverTest, ReadGivesUpAfterFiveSecondsPumpingMessages) {
    HardDrvHID& hid = Driver();
    std::array<std::uint8_t, 128> buffer{};
    std::size_t received = 0;
    EXPECT_FALSE(hid.Read(buffer, 0, received));
    EXPECT_GE(clock.NowMs(), 5000u);
    EXPECT_LT(clock.NowMs(), 5200u);
    EXPECT_GT(clock.PumpCount(), 0u);
}

// The simulator stays silent, so the only input is the 0x77 report queued before the write, and
// the read must not return it as the answer.
TEST_F(HidDriverTest, ReportsFromBeforeAWriteAreNotTakenForItsAnswer) {
    HardDrvHID& hid = Driver();
    bootloader->SetSilent(true);
    bootloader->QueueInputReport(Bytes(64, 0x77));
    ASSERT_TRUE(hid.Write(HidInfoRequest()));
    std::array<std::uint8_t, 128> buffer{};
    std::size_t received = 0;
    EXPECT_FALSE(hid.Read(buffer, 0, received));
}

// Version 49 does not match the listed 48, so nothing goes through. Then the right device is
// selected but listed only from clock time 1000000. Last, a device that rejects writes makes Write
// fail too.
TEST_F(HidDriverTest, TrafficNeedsTheSelectedDeviceToBePresent) {
    HardDrvHID& hid = Driver();
    hid.SelectDevice(0x2044, 0x0810, 49);
    EXPECT_FALSE(hid.Write(HidEraseReport()));
    std::array<std::uint8_t, 128> buffer{};
    std::size_t received = 0;
    EXPECT_FALSE(hid.Read(buffer, 0, received));

    hid.SelectDevice(0x2044, 0x0810, 48);
    bootloader->SetPresence(1000000, UINT64_MAX);
    EXPECT_FALSE(hid.Write(HidEraseReport())) << "not plugged in yet";
    clock.Advance(1000000);
    EXPECT_TRUE(hid.Write(HidEraseReport()));

    bootloader->SetWritesFail(true);
    EXPECT_FALSE(hid.Write(HidEraseReport()));
}

// Cleared, the wait succeeds without polling, so the clock never moves.
TEST_F(HidDriverTest, ChangeWaitReturnsAtOnceWhenNotArmed) {
    HardDrvHID& hid = Driver();
    hid.changeWait = false;
    EXPECT_TRUE(hid.WaitDeviceListChange());
    EXPECT_EQ(clock.NowMs(), 0u);
}

// How the bootloader shows up while the update waits for it: a real one
// enumerates some time after the entry command, possibly during the settle
// wait that comes before this one.
struct ChangeWaitCase {
    const char* name;
    std::uint16_t selectedVersion; // the bootloader lists itself with 48
    std::uint64_t listedFrom;      // clock time from which the bootloader is listed
    bool ends;
    // earliestMs and latestMs bound the clock time at which the wait must have returned.
    std::uint64_t earliestMs;
    std::uint64_t latestMs;
};

// Lets gtest show a failing case by its name instead of its raw bytes.
void PrintTo(const ChangeWaitCase& wait, std::ostream* out) {
    *out << wait.name;
}

class HidChangeWaitTest : public HidDriverTest, public testing::WithParamInterface<ChangeWaitCase> {};

// A mouse is always listed besides the bootloader, so the list is never empty. A wait that returns
// at time 0 need not pump messages.
TEST_P(HidChangeWaitTest, LooksAtTheDeviceListAfreshOnEveryPoll) {
    const ChangeWaitCase& wait = GetParam();
    HardDrvHID& hid = Driver();
    hid.SelectDevice(0x2044, 0x0810, wait.selectedVersion);
    bootloader->AddOtherDevice({0x046D, 0xC077, 0x7200, "", "USB Optical Mouse", "Logitech"});
    bootloader->SetPresence(wait.listedFrom, UINT64_MAX);
    EXPECT_EQ(hid.WaitDeviceListChange(), wait.ends);
    EXPECT_GE(clock.NowMs(), wait.earliestMs);
    EXPECT_LE(clock.NowMs(), wait.latestMs);
    if (wait.latestMs > 0) {
        EXPECT_GT(clock.PumpCount(), 0u);
    }
}

// The wait ends at once when the selected device is already listed, and at the next poll (within
// 50) when the list changes, even if a different version appears. Otherwise it gives up false at
// 10000.
INSTANTIATE_TEST_SUITE_P(
    Bootloader, HidChangeWaitTest,
    testing::Values(ChangeWaitCase{"ListedBeforeTheWaitBegins", 48, 0, true, 0, 0},
                    ChangeWaitCase{"AppearsAfterSeveralPolls", 48, 2500, true, 2500, 2550},
                    ChangeWaitCase{"AnotherDeviceAppears", 49, 2500, true, 2500, 2550},
                    ChangeWaitCase{"NothingChanges", 49, 0, false, 10000, 10050},
                    ChangeWaitCase{"NothingAppears", 48, 1000000, false, 10000, 10050}),
    [](const testing::TestParamInfo<ChangeWaitCase>& info) { return std::string(info.param.name); });

// An entry holds vendor, product and version, each little-endian (0x2044 gives 44 20), then
// 255-byte strings at 6, 261, 516 and 771. The last string is the model found from the version, so
// 48 gives KM-800. Byte 1025 is that field's terminator.
TEST_F(HidDriverTest, DeviceListEntriesCarryTheModelOfTheBootloader) {
    HardDrvHID& hid = Driver();
    bootloader->AddOtherDevice({0x046D, 0xC077, 0x7200, "", "USB Optical Mouse", "Logitech"});
    const std::vector<HidDeviceInfo>& devices = hid.DeviceRecords();
    ASSERT_EQ(devices.size(), 2u);

    // Pre-filled with 0xCC so any byte the writer skips would show.
    std::vector<std::uint8_t> entry(DeviceListEntrySize, 0xCC);
    WriteDeviceListEntry(devices[1], entry.data());
    EXPECT_EQ(Bytes(entry.begin(), entry.begin() + 6), (Bytes{0x44, 0x20, 0x10, 0x08, 48, 0}));
    EXPECT_STREQ(reinterpret_cast<const char*>(&entry[6]), "SIM0001");
    EXPECT_STREQ(reinterpret_cast<const char*>(&entry[261]), "Kelda Bootloader");
    EXPECT_STREQ(reinterpret_cast<const char*>(&entry[516]), "Kelda");
    EXPECT_STREQ(reinterpret_cast<const char*>(&entry[771]), "KM-800");
    EXPECT_EQ(entry[1025], 0);

    WriteDeviceListEntry(devices[0], entry.data());
    // The same buffer is reused, so an empty model field proves the writer clears it rather than
    // leaving KM-800 behind.
    EXPECT_STREQ(reinterpret_cast<const char*>(&entry[771]), "") << "no model has bootloader 0x7200";
}

// Four 32-byte packets start at 0x2000, 16 apart, each filled with its address's low byte, so the
// one at 0x2030 carries 0x30. Four distinct keys in ImageByAddress show no packet overwrote
// another, and zero unknown reports show every report was recognised.
TEST_F(HidDriverTest, SimulatedBootloaderRecordsAWholeImage) {
    HardDrvHID& hid = Driver();
    ASSERT_TRUE(hid.Write(HidInfoRequest()));
    std::array<std::uint8_t, 128> buffer{};
    std::size_t received = 0;
    ASSERT_TRUE(hid.Read(buffer, 0, received));
    ASSERT_TRUE(hid.Write(HidEraseReport()));
    for (std::uint32_t address = 0x2000; address < 0x2000 + 4 * 16; address += 16)
        ASSERT_TRUE(hid.Write(HidDataPacket(address, Bytes(32, static_cast<std::uint8_t>(address)))));
    ASSERT_TRUE(hid.Write(HidEndOfImageReport()));
    ASSERT_TRUE(hid.Write(HidRunApplicationReport()));

    EXPECT_EQ(bootloader->InfoRequests(), 1);
    EXPECT_EQ(bootloader->Erases(), 1);
    ASSERT_EQ(bootloader->Packets().size(), 4u);
    EXPECT_EQ(bootloader->Packets()[3].address, 0x2030u);
    EXPECT_EQ(bootloader->Packets()[3].data, Bytes(32, 0x30));
    EXPECT_EQ(bootloader->ImageByAddress().size(), 4u);
    EXPECT_TRUE(bootloader->EndOfImage());
    EXPECT_TRUE(bootloader->RunApplication());
    EXPECT_EQ(bootloader->UnknownReports(), 0);
}

// The lengths are read from standard HID items: 0x75 report size, 0x95 report count, 0x85 report
// ID, 0x91 Output and 0x81 Input.
TEST(HidReportDescriptor, OutputReportLengthIncludesTheReportId) {
    // Vendor page; 64-byte input and output reports without report IDs.
    const Bytes plain{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                      0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xC0};
    // 64 one-byte output fields plus one for the report ID that Write always puts in front gives
    // 65.
    EXPECT_EQ(OutputReportLengthOf(plain), 65u);
    // Numbered reports: 8 and 32 output bytes; the longer decides.
    const Bytes numbered{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x85, 0x01, 0x95, 0x08,
                         0x09, 0x01, 0x91, 0x02, 0x85, 0x02, 0x95, 0x20, 0x09, 0x01, 0x91, 0x02, 0xC0};
    // The longer report (0x95 0x20, 32 bytes) plus its ID byte gives 33.
    EXPECT_EQ(OutputReportLengthOf(numbered), 33u);
    // Input only, or cut off in the middle of an item.
    EXPECT_EQ(OutputReportLengthOf(Bytes{0x75, 0x08, 0x95, 0x40, 0x81, 0x02}), 0u);
    // 0x96 announces a two-byte count but only one byte follows, so the parse fails with 0.
    EXPECT_EQ(OutputReportLengthOf(Bytes{0x75, 0x08, 0x96, 0x40}), 0u);
    // 0xFE opens a long item with 0x10 data bytes that are not there, so the result is 0 again.
    EXPECT_EQ(OutputReportLengthOf(Bytes{0xFE, 0x10}), 0u);
}

} // namespace
