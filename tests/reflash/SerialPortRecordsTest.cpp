// The library's view of the serial ports: numbers, the Bluetooth and
// only-openable filters, and the 511-byte entries handed to the host.
#include "SerialPortRecords.h"
#include "PtyInstrument.h"

#include <SerialPort.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace reflash;

namespace {

// Accepts every port name, so in the tests that use it no port is left out for being unopenable.
const auto AllOpen = [](const std::string&) { return true; };

// Each record takes its number from the info when the number fits one byte: 12, 0 and 3 pass
// unchanged, while -1 and 300 both come out as 0.
TEST(SerialPortRecords, NumberIsTheFirstRunOfDigits) {
    const std::vector<SerialPortInfo> ports{
        {"COM12", "USB Serial Port (COM12)", SerialTransport::Usb, 12},
        {"/dev/ttyUSB0", "FT232R USB UART", SerialTransport::Usb, 0},
        {"/dev/ttyACM3", "KP-199", SerialTransport::Usb, 3},
        {"/dev/serial", "", SerialTransport::Native, -1},
        {"/dev/ttyS300", "", SerialTransport::Native, 300},
    };
    // false turns the only-openable filter off, and 10 allows more records than the five given, so
    // all five must come back in their input order.
    const std::vector<SerialPortRecord> records = SelectSerialPorts(ports, false, 10, AllOpen);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].number, 12);
    EXPECT_EQ(records[0].name, "COM12");
    EXPECT_EQ(records[0].friendlyName, "USB Serial Port (COM12)");
    EXPECT_EQ(records[1].number, 0);
    EXPECT_EQ(records[1].name, "/dev/ttyUSB0");
    EXPECT_EQ(records[2].number, 3);
    EXPECT_EQ(records[3].number, 0) << "no digits";
    EXPECT_EQ(records[4].number, 0) << "does not fit the entry's byte";
}

// A Bluetooth port is left out whether its transport says so (rfcomm0) or only its friendly name
// does (COM5 on a Native transport), so just COM3 remains.
TEST(SerialPortRecords, BluetoothPortsAreNeverListed) {
    const std::vector<SerialPortInfo> ports{
        {"/dev/rfcomm0", "", SerialTransport::Bluetooth, 0},
        {"COM5", "Standard Serial over Bluetooth link (COM5)", SerialTransport::Native, 5},
        {"COM3", "Communications Port (COM3)", SerialTransport::Native, 3},
    };
    const std::vector<SerialPortRecord> records = SelectSerialPorts(ports, false, 10, AllOpen);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "COM3");
}

TEST(SerialPortRecords, OnlyOpenableLeavesOutAPortInUse) {
    // The test needs a second open of a port to fail, so it cannot run where that is not so.
    if (!PseudoTerminal::portsAreExclusive())
        GTEST_SKIP() << "this system lets a port be opened twice";
    PtyInstrument free;
    PtyInstrument busy;
    ASSERT_TRUE(free.valid() && busy.valid());
    SerialPort otherProgram;
    // otherProgram stays in scope until the test ends, so busy's port is held while both
    // selections run.
    ASSERT_FALSE(otherProgram.open(busy.path(), SerialSettings{}));

    const std::vector<SerialPortInfo> ports{
        {free.path(), "free", SerialTransport::Native, SerialPortList::numberInName(free.path())},
        {busy.path(), "busy", SerialTransport::Native, SerialPortList::numberInName(busy.path())},
    };
    // The predicate calls the real openability check, unlike AllOpen.
    const auto canOpen = [](const std::string& name) { return SerialPort::canOpen(name); };
    // With the filter off, the held port is still listed.
    EXPECT_EQ(SelectSerialPorts(ports, false, 10, canOpen).size(), 2u);
    const std::vector<SerialPortRecord> openable = SelectSerialPorts(ports, true, 10, canOpen);
    ASSERT_EQ(openable.size(), 1u);
    EXPECT_EQ(openable[0].friendlyName, "free");
}

// Twelve ports against a limit of 10 keep the first ten in order, so the last one is COM10; a
// limit of 0 gives no records.
TEST(SerialPortRecords, AtMostTheCallersCount) {
    std::vector<SerialPortInfo> ports;
    for (int i = 1; i <= 12; ++i)
        ports.push_back({"COM" + std::to_string(i), "", SerialTransport::Native, i});
    const std::vector<SerialPortRecord> records = SelectSerialPorts(ports, false, 10, AllOpen);
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(records.back().number, 10);
    EXPECT_TRUE(SelectSerialPorts(ports, false, 0, AllOpen).empty());
}

// Runs against whatever ports this machine has, possibly none, so the only check is that every
// listed port has a name.
TEST(SerialPortRecords, SystemListNeedsNoPortToWork) {
    for (const SerialPortRecord& port : ListSerialPorts(false, 255))
        EXPECT_FALSE(port.name.empty());
}

// The entry is byte 0 for the number, a 255-byte name field from 1 to 255 and a 255-byte
// friendly-name field from 256 to 510; the 0xCC fill shows which bytes were written, and the zeros
// at 255 and 510 show each field's last byte is zeroed even for short texts.
TEST(SerialPortEntry, LayoutIsNumberNameAndFriendlyName) {
    std::vector<std::uint8_t> entry(SerialPortEntrySize, 0xCC);
    WriteSerialPortEntry({12, "COM12", "USB Serial Port (COM12)"}, entry.data());
    EXPECT_EQ(entry[0], 12);
    EXPECT_STREQ(reinterpret_cast<const char*>(&entry[1]), "COM12");
    EXPECT_STREQ(reinterpret_cast<const char*>(&entry[256]), "USB Serial Port (COM12)");
    EXPECT_EQ(entry[255], 0);
    EXPECT_EQ(entry[510], 0);
}

TEST(SerialPortEntry, LongTextsAreCutAndStayTerminated) {
    // One byte beyond the entry keeps its 0xCC fill only if the writer stays inside
    // SerialPortEntrySize.
    std::vector<std::uint8_t> entry(SerialPortEntrySize + 1, 0xCC);
    const std::string longName(300, 'n');
    // 253 ASCII bytes and a two-byte character: the character does not fit.
    const std::string friendly = std::string(253, 'f') + "\xC3\xA9" + "tail";
    WriteSerialPortEntry({1, longName, friendly}, entry.data());
    // The 300-byte name is cut to 254 bytes so that a terminator still fits in its 255-byte field.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&entry[1])), 254u);
#ifdef _WIN32
    // In the ANSI code page the character is one byte and fits.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&entry[256])), 254u);
#else
    // 253 bytes plus the two-byte character would make 255, one more than the 254 allowed, so the
    // character is dropped whole rather than split.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&entry[256])), 253u);
#endif
    EXPECT_EQ(entry[SerialPortEntrySize], 0xCC) << "nothing written past the entry";
}

} // namespace
