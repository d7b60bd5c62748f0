// The simulated instrument of a HID model as a whole: its application
// answers the library's serial driver on a pseudo-terminal (identification,
// serial number, the bootloader entry frame); the entry sends it into its
// USB HID bootloader, which takes a whole hex image through the HID driver
// and, told to run the application, brings it back with the new firmware.
#include "BootloaderExchanges.h"
#include "HardDrvHID.h"
#include "HardDrvSerial.h"
#include "HexImage.h"
#include "HidReports.h"
#include "ModelTable.h"
#include "PtyInstrument.h"
#include "ReflashCrc.h"
#include "SimulatedHidBootloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

using namespace reflash;

namespace {

using namespace std::chrono_literals;

const std::string Firmwares = VANTREL_DATA_SOURCE_DIR "/firmwares/";

Bytes WithCrc(Bytes body) {
    AppendFrameCrc(body);
    return body;
}

template <typename Condition> bool WaitFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Sends the hex image's records as the write step packs them: records from
// the application start on fill packets of the block size, a new packet
// starting at the address of its first record; at the end record the last
// packet is padded with 0xFF and the end of image follows. Returns the data
// each packet carried, by its address.
std::map<std::uint32_t, Bytes> SendImage(HardDrvHID& hid, const HexImage& image, std::size_t blockSize,
                                         std::uint8_t addressUnit, std::uint32_t applicationStart) {
    std::map<std::uint32_t, Bytes> sent;
    std::uint32_t extended = 0;
    std::uint32_t packetAddress = 0;
    Bytes packet;
    const auto flush = [&] {
        EXPECT_TRUE(hid.Write(HidDataPacket(packetAddress, packet)));
        sent[packetAddress] = packet;
        packet.clear();
    };
    for (const std::string& line : image.lines) {
        const std::optional<HexRecord> record = ParseHexLine(line);
        if (!record)
            continue;
        if (record->type == HexExtendedLinearAddress) {
            extended = std::uint32_t(record->data[0]) << 8 | record->data[1];
        } else if (record->type == HexData) {
            const std::uint32_t address = (extended * 65536 + record->address) / addressUnit;
            if (address < applicationStart)
                continue;
            if (packet.empty())
                packetAddress = address;
            packet.insert(packet.end(), record->data.begin(), record->data.end());
            if (packet.size() >= blockSize)
                flush();
        } else if (record->type == HexEndOfFile) {
            if (!packet.empty()) {
                packet.resize(blockSize, 0xFF);
                flush();
            }
            EXPECT_TRUE(hid.Write(HidEndOfImageReport()));
            break;
        }
    }
    return sent;
}

TEST(SimulatedHidInstrument, FromTheApplicationThroughTheBootloaderBackToTheNewFirmware) {
    const HexImage image = LoadHexImage(Firmwares + "KM-800_v102.hex", 800);
    ASSERT_EQ(image.error, 0);
    SystemClock clock;
    SimulatedHidBootloader::Settings settings = SimulatedHidBootloader::ForModel(800, 101);
    settings.application->serialNumber = 0x01020304;
    settings.application->enumerationDelayMs = 200;
    auto owned = std::make_unique<SimulatedHidBootloader>(clock, settings);
    SimulatedHidBootloader& device = *owned;
    HardDrvHID hid(std::move(owned), clock);
    hid.SelectDevice(0x2044, 0x0810, image.HeaderBootloader());

    PtyInstrument line;
    ASSERT_TRUE(line.valid());
    line.start([&](const Bytes& request) { return device.AnswerSerial(request); });
    HardDrvSerial serial;
    serial.SetPortName(line.path());
    const std::uint8_t address = ModelFrameAddress(800);

    // The application, on the serial side; no HID device is listed yet.
    ASSERT_TRUE(serial.Open());
    std::optional<Identification> id = Identify(serial, clock, address);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->ProductCode(), "0030");
    EXPECT_EQ(id->Revision(), "V1.01");
    EXPECT_EQ(BootloaderFromIdentification(*id).identifier, image.HeaderBootloader());
    EXPECT_FALSE(BootloaderFromIdentification(*id).alternateEntry);
    EXPECT_EQ(ReadSerialNumber(serial, clock, address), 0x01020304u);
    ASSERT_TRUE(serial.Open());
    EXPECT_TRUE(WriteSerialNumber(serial, address, 0xA1B2C3D4));
    EXPECT_TRUE(WaitFor([&] { return device.SerialNumber() == 0xA1B2C3D4; }));
    EXPECT_EQ(ReadSerialNumber(serial, clock, address), 0xA1B2C3D4u) << "high half first, then the low half";
    EXPECT_TRUE(hid.DeviceRecords().empty());

    // The entry frame: the serial side falls silent and the bootloader enumerates.
    ASSERT_TRUE(serial.Open());
    ASSERT_TRUE(SendBootloaderEntry(serial, address, BootloaderEntryCode));
    ASSERT_TRUE(WaitFor([&] { return device.BootloaderEntries() == 1; }));
    EXPECT_FALSE(device.ApplicationRunning());
    std::uint8_t reply[64];
    std::size_t received = 0;
    ASSERT_TRUE(serial.Write(IdentificationRequest(address)));
    EXPECT_FALSE(serial.Read(reply, 0, received)) << "the application no longer answers";
    ASSERT_TRUE(hid.WaitDeviceListChange());
    ASSERT_EQ(hid.DeviceRecords().size(), 1u);

    // The bootloader: info, erase, the image, the end.
    ASSERT_TRUE(hid.Write(HidInfoRequest()));
    ASSERT_TRUE(hid.Read(reply, 0, received));
    const std::optional<HidBootloaderInfo> info = ParseHidInfoReply(std::span(reply, received));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->blockSize, ModelBlockSize(800));
    EXPECT_EQ(info->addressUnit, ModelAddressUnit(800));
    EXPECT_EQ(info->applicationStart, ModelApplicationStart(800));
    ASSERT_TRUE(hid.Write(HidEraseReport()));
    const std::map<std::uint32_t, Bytes> sent =
        SendImage(hid, image, info->blockSize, info->addressUnit, info->applicationStart);
    EXPECT_EQ(device.Erases(), 1);
    EXPECT_TRUE(device.EndOfImage());
    EXPECT_EQ(device.Packets().size(), sent.size());
    EXPECT_EQ(device.ImageByAddress(), sent);
    EXPECT_EQ(device.UnknownReports(), 0);

    // Run the application: the bootloader leaves, the application reports the new version.
    ASSERT_TRUE(hid.Write(HidRunApplicationReport()));
    EXPECT_TRUE(device.RunApplication());
    EXPECT_TRUE(device.ApplicationRunning());
    EXPECT_TRUE(hid.DeviceRecords().empty());
    id = Identify(serial, clock, address);
    ASSERT_TRUE(id);
    EXPECT_EQ(VersionDigits(id->Revision()), image.HeaderFirmwareVersion());
    EXPECT_EQ(ReadSerialNumber(serial, clock, address), 0xA1B2C3D4u) << "kept across the update";
}

TEST(SimulatedHidInstrument, ItsIdentificationNamesTheBootloaderTheLibraryExpects) {
    ManualClock clock;
    const struct {
        std::uint16_t model;
        std::uint16_t version;
    } cases[] = {{48, 100}, {19, 400}, {19, 401}, {69, 200}, {69, 201}, {144, 100}, {129, 100}, {800, 101}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " V" + std::to_string(c.version));
        const SimulatedHidBootloader::Settings settings =
            SimulatedHidBootloader::ForModel(c.model, c.version);
        SimulatedHidBootloader device(clock, settings);
        const std::uint8_t address = ModelFrameAddress(c.model);
        const std::optional<Identification> id =
            ParseIdentificationReply(device.AnswerSerial(IdentificationRequest(address)));
        ASSERT_TRUE(id);
        const BootloaderOfDevice bootloader = BootloaderFromIdentification(*id);
        EXPECT_EQ(bootloader.identifier, ExpectedBootloader(c.model, c.version));
        EXPECT_EQ(bootloader.identifier, settings.identity.versionNumber);
        const std::uint8_t entryCode =
            bootloader.alternateEntry ? AlternateBootloaderEntryCode : BootloaderEntryCode;
        EXPECT_EQ(entryCode, settings.application->entryCode);
        device.AnswerSerial(BootloaderEntry(address, entryCode));
        EXPECT_FALSE(device.ApplicationRunning());
    }
}

TEST(SimulatedHidInstrument, EntryFramesItDoesNotObey) {
    ManualClock clock;
    SimulatedHidBootloader device(clock, SimulatedHidBootloader::ForModel(48, 100)); // enters with 0x55
    Bytes badCrc = BootloaderEntry(1, AlternateBootloaderEntryCode);
    badCrc.back() ^= 0x01;
    for (const Bytes& frame :
         {BootloaderEntry(1, BootloaderEntryCode), BootloaderEntry(2, AlternateBootloaderEntryCode), badCrc,
          WithCrc({1, AlternateBootloaderEntryCode, 0, 1, 0})}) {
        EXPECT_TRUE(device.AnswerSerial(frame).empty());
        EXPECT_TRUE(device.ApplicationRunning());
    }
    EXPECT_TRUE(device.Enumerate().empty());

    // Two requests in one burst are both answered; then the entry.
    Bytes burst = IdentificationRequest(1);
    const Bytes read = ReadSerialNumberRequest(1);
    burst.insert(burst.end(), read.begin(), read.end());
    const Bytes answers = device.AnswerSerial(burst);
    ASSERT_GT(answers.size(), 9u);
    EXPECT_EQ(Bytes(answers.end() - 9, answers.end() - 6), (Bytes{1, 0x03, 4}));
    EXPECT_TRUE(device.AnswerSerial(BootloaderEntry(1, AlternateBootloaderEntryCode)).empty());
    EXPECT_FALSE(device.ApplicationRunning());
    EXPECT_TRUE(device.AnswerSerial(IdentificationRequest(1)).empty()) << "silent while in the bootloader";

    // Listed from the first look after the entry plus the enumeration delay.
    EXPECT_TRUE(device.Enumerate().empty());
    clock.Advance(999);
    EXPECT_TRUE(device.Enumerate().empty());
    clock.Advance(1);
    EXPECT_EQ(device.Enumerate().size(), 1u);
}

} // namespace
