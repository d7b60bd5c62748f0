// A whole update of a HID model through the exported functions of the test
// build of the library: the simulated instrument's application answers on a
// pseudo-terminal, its USB HID bootloader stands behind the library's HID
// driver (ReflashTestUseHidController). Its clock runs as fast as the
// library's.
#include "BootloaderFrames.h"
#include "HexImage.h"
#include "ModelTable.h"
#include "PtyInstrument.h"
#include "ReflashClock.h"
#include "ReflashDllSupport.h"
#include "SimulatedHidBootloader.h"

#include <SystemText.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace reflash;

namespace {

const std::string Firmwares = VANTREL_DATA_SOURCE_DIR "/firmwares/";

// The bytes of the hex file's data records from the application start on,
// by byte address.
std::map<std::uint64_t, std::uint8_t> ApplicationBytes(const std::string& path, std::uint16_t model) {
    const HexImage image = LoadHexImage(path, model);
    const std::uint32_t unit = ModelAddressUnit(model);
    std::map<std::uint64_t, std::uint8_t> bytes;
    std::uint32_t extended = 0;
    for (const std::string& line : image.lines) {
        const std::optional<HexRecord> record = ParseHexLine(line);
        if (!record || record->type == HexEndOfFile)
            break;
        if (record->type == HexExtendedLinearAddress)
            extended = std::uint32_t(record->data[0]) << 8 | record->data[1];
        if (record->type != HexData)
            continue;
        const std::uint64_t address = std::uint64_t(extended) * 65536 + record->address;
        if (address / unit < ModelApplicationStart(model))
            continue;
        for (std::size_t i = 0; i < record->data.size(); ++i)
            bytes[address + i] = record->data[i];
    }
    return bytes;
}

void REFLASH_CALL KeepDescriptions(void* user) {
    const char* text = ReflashGetUpdateStepDescription();
    auto& seen = *static_cast<std::vector<std::string>*>(user);
    if (text && (seen.empty() || seen.back() != text))
        seen.emplace_back(text);
}

class HidUpdateTest : public ReflashDllTest {
protected:
    void start(SimulatedHidBootloader::Settings settings) {
        // Listed a moment after the entry, during the library's settle wait
        // before it looks for the bootloader, as a real one often is.
        if (settings.application)
            settings.application->enumerationDelayMs = 1;
        device = std::make_unique<SimulatedHidBootloader>(clock, settings);
        ReflashTestUseHidController(static_cast<HidController*>(device.get()));
        ASSERT_TRUE(line.valid());
        line.start([this](const Bytes& request) { return device->AnswerSerial(request); });
        ASSERT_EQ(ReflashInit(), 1);
        ReflashSetPortName(line.path().c_str(), "Kelda KM-800");
    }

    // The instrument takes a request once the line has been quiet for 15 ms
    // (PtyInstrument): the library's 5 s wait after the bootloader entry
    // must stay well above that, so this clock runs only 100 times faster.
    void SetUp() override {
        ReflashDllTest::SetUp();
        SetTimeScaleVariable("100");
    }

    ScaledClock clock{100};
    std::unique_ptr<SimulatedHidBootloader> device;
    PtyInstrument line;
};

TEST_F(HidUpdateTest, TheBootloaderReceivesTheImageFromTheApplicationStartOn) {
    start(SimulatedHidBootloader::ForModel(800, 101));
    const std::string path = Firmwares + "KM-800_v102.hex";
    std::vector<std::string> seen;
    ReflashSetMessagePump(KeepDescriptions, &seen);
    ASSERT_EQ(RunUpdate(path, 800), "");

    EXPECT_EQ(device->BootloaderEntries(), 1);
    EXPECT_EQ(device->Erases(), 1);
    EXPECT_TRUE(device->EndOfImage());
    EXPECT_TRUE(device->RunApplication());
    EXPECT_TRUE(device->ApplicationRunning());
    EXPECT_EQ(device->Revision(), "V1.02");
    EXPECT_EQ(device->UnknownReports(), 0);

    // Every packet is full and the image is the file's from the application start on.
    const std::size_t blockSize = ModelBlockSize(800);
    const std::uint32_t unit = ModelAddressUnit(800);
    std::map<std::uint64_t, std::uint8_t> received;
    for (const SimulatedHidBootloader::Packet& packet : device->Packets()) {
        ASSERT_EQ(packet.blockSize, blockSize);
        for (std::size_t i = 0; i < packet.data.size(); ++i)
            received[std::uint64_t(packet.address) * unit + i] = packet.data[i];
    }
    const std::map<std::uint64_t, std::uint8_t> expected = ApplicationBytes(path, 800);
    ASSERT_FALSE(expected.empty());
    for (const auto& [address, byte] : received) {
        const auto found = expected.find(address);
        if (found == expected.end())
            EXPECT_EQ(byte, 0xFF) << "only padding beyond the file's data, at " << address;
        else
            EXPECT_EQ(byte, found->second) << address;
    }
    for (const auto& [address, byte] : expected)
        EXPECT_TRUE(received.contains(address)) << address;

    EXPECT_NE(std::find(seen.begin(), seen.end(), SystemText::fromUtf8("Atualizando a mem\xC3\xB3ria ... ")),
              seen.end());
    EXPECT_EQ(ReflashGetWriteProgress(), 100);
    EXPECT_EQ(ReflashWriteProgramSize(0), 1) << "nothing to do for a HID model";
}

TEST_F(HidUpdateTest, AnInstrumentThatIgnoresTheEntryCodeNeverShowsItsBootloader) {
    SimulatedHidBootloader::Settings settings = SimulatedHidBootloader::ForModel(800, 101);
    settings.application->entryCode = AlternateBootloaderEntryCode;
    start(settings);
    EXPECT_EQ(RunUpdate(Firmwares + "KM-800_v102.hex", 800), "init");
    EXPECT_EQ(device->BootloaderEntries(), 0);
    EXPECT_TRUE(device->Packets().empty());
}

TEST_F(HidUpdateTest, TheDeviceListShowsTheBootloaderByItsModel) {
    SimulatedHidBootloader::Settings settings = SimulatedHidBootloader::ForModel(800, 101);
    settings.application.reset(); // only the bootloader, listed at once
    start(settings);
    DeviceListEntry devices[REFLASH_DEVICE_LIST_MAX];
    ASSERT_EQ(ReflashGetDeviceList(devices), 1);
    EXPECT_EQ(devices[0].vendorId, 0x2044);
    EXPECT_EQ(devices[0].productId, 0x0810);
    EXPECT_EQ(devices[0].versionNumber, 48);
    EXPECT_STREQ(devices[0].modelName, "KM-800");
    EXPECT_STREQ(devices[0].serialNumber, "SIM0001");

    // Raw reports through the exports: the info request and its answer.
    ASSERT_EQ(ReflashSelectDevice(0x2044, 0x0810, 48), 1);
    const std::uint8_t info = 0x02;
    ASSERT_EQ(ReflashWrite(&info, 1), 1);
    std::uint8_t reply[128];
    std::int32_t received = 0;
    ASSERT_EQ(ReflashRead(reply, sizeof reply, &received), 1);
    EXPECT_EQ(received, 64);
    EXPECT_EQ(reply[1], ModelBlockSize(800));
    EXPECT_EQ(ReflashRead(reply, 8, &received), 0) << "nothing more came";
    EXPECT_EQ(ReflashWrite(nullptr, 4), 0);
}

} // namespace
