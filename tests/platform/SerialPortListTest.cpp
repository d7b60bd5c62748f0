/*
 * Checks the port list's helpers on fixed inputs, then lists the machine's real ports and checks
 * only what every listing promises. numberInName gives the number the listing test expects on each
 * port. isBluetooth decides which ports the second listing may drop.
 */
#include "SerialPortList.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(SerialPortList, NumberIsTheFirstRunOfDigits) {
    // -1 means no number: either the name has no digits, or its first digits, such as 99999999999,
    // are too large for an int. Leading zeros are dropped, and digits after the first run are
    // ignored.
    const std::pair<const char*, int> cases[] = {
        {"/dev/ttyUSB0", 0},    {"/dev/ttyS12", 12}, {"COM12", 12}, {"COM3", 3},
        {"/dev/ttyACM7x2", 7},  {"/dev/rfcomm", -1}, {"", -1},      {"tty007", 7},
        {"COM99999999999", -1},
    };
    for (const auto& [name, number] : cases)
        EXPECT_EQ(SerialPortList::numberInName(name), number) << name;
}

TEST(SerialPortList, FallbackOffersSixtyFourConventionalNames) {
    const std::vector<std::string> names = SerialPortList::fallbackNames();
    ASSERT_EQ(names.size(), 64u);
#ifdef _WIN32
    // Windows names count from COM1, so index 9 is COM10. POSIX names count from ttyS0, so index 9
    // is ttyS9.
    EXPECT_EQ(names.front(), "COM1");
    EXPECT_EQ(names[9], "COM10");
    EXPECT_EQ(names.back(), "COM64");
#else
    EXPECT_EQ(names.front(), "/dev/ttyS0");
    EXPECT_EQ(names[9], "/dev/ttyS9");
    EXPECT_EQ(names.back(), "/dev/ttyS63");
#endif
}

TEST(SerialPortList, BluetoothByTransportOrFriendlyName) {
    EXPECT_TRUE(SerialPortList::isBluetooth({"/dev/rfcomm0", "", SerialTransport::Bluetooth, 0}));
    EXPECT_TRUE(SerialPortList::isBluetooth(
        {"/dev/ttyS4", "Standard Serial over Bluetooth link", SerialTransport::Native, 4}));
    EXPECT_FALSE(SerialPortList::isBluetooth({"/dev/ttyUSB0", "FT232R USB UART", SerialTransport::Usb, 0}));
    // A native port whose whole description is a lower-case bluetooth is not taken for a Bluetooth
    // port.
    EXPECT_FALSE(SerialPortList::isBluetooth({"/dev/ttyS0", "bluetooth", SerialTransport::Native, 0}));
}

TEST(SerialPortList, PresentPortsCanBeListed) {
    // Which ports a machine has is not known here: the listing must only work
    // and keep its promises about what it returns.
    std::string error;
    const std::vector<SerialPortInfo> all = SerialPortList::presentPorts({}, &error);
    EXPECT_EQ(error, "");
    for (const SerialPortInfo& port : all) {
        EXPECT_FALSE(port.name.empty());
        EXPECT_EQ(port.number, SerialPortList::numberInName(port.name));
    }

    // Either filter can only remove ports, and this listing holds no Bluetooth port.
    const std::vector<SerialPortInfo> usable = SerialPortList::presentPorts({true, true}, &error);
    EXPECT_EQ(error, "");
    EXPECT_LE(usable.size(), all.size());
    for (const SerialPortInfo& port : usable)
        EXPECT_FALSE(SerialPortList::isBluetooth(port)) << port.name;
}
