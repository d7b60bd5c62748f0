// Which ports of Windows' device walk and serial device map are offered: the
// rules alone, on every system (the system calls around them are tested
// under Wine).
#include "WindowsPortRules.h"

#include <gtest/gtest.h>

namespace {

using WindowsPortRules::DeviceMapEntry;
using WindowsPortRules::PortsClassDevice;

// Reduces the result to port names, so a whole list can be compared in one assertion.
std::vector<std::string> names(const std::vector<SerialPortInfo>& ports) {
    std::vector<std::string> found;
    for (const SerialPortInfo& port : ports)
        found.push_back(port.name);
    return found;
}

// The walk keeps names that start with COM in either letter case, so com3 is kept and LPT1
// dropped, in the order given. The enumerator field picks the transport: USB gives Usb, ACPI gives
// Native and BTHENUM gives Bluetooth. The friendly name becomes the description.
TEST(WindowsPortRules, TheWalkTakesComPortsInDeviceOrderWithTheirFriendlyNames) {
    const std::vector<SerialPortInfo> ports = WindowsPortRules::portsOfClassWalk({
        {true, "COM7", "KW-512 (COM7)", "USB"},
        {true, "LPT1", "Printer Port (LPT1)", "ACPI"},
        {true, "com3", "Communications Port (COM3)", "ACPI"},
        {true, "COM12", "Standard Serial over Bluetooth link (COM12)", "BTHENUM"},
        {true, "COM123", "USB Serial Port (COM123)", "FTDIBUS"},
    });
    EXPECT_EQ(names(ports), (std::vector<std::string>{"COM7", "com3", "COM12", "COM123"}));
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].description, "KW-512 (COM7)");
    EXPECT_EQ(ports[0].number, 7);
    EXPECT_EQ(ports[0].transport, SerialTransport::Usb);
    EXPECT_EQ(ports[1].transport, SerialTransport::Native);
    EXPECT_EQ(ports[2].transport, SerialTransport::Bluetooth);
    EXPECT_EQ(ports[3].number, 123) << "names longer than six characters are ports too";
}

// In each case the walk stops at the first bad entry and drops everything after it. A false first
// field (unreadable), COM0, or COM with no number all end it, so a bad first entry leaves nothing.
TEST(WindowsPortRules, TheWalkEndsAtAnUnreadableDeviceOrAPortNumberedBelowOne) {
    const struct {
        const char* what;
        std::vector<PortsClassDevice> devices;
        std::vector<std::string> expected;
    } cases[] = {
        {"unreadable key", {{true, "COM1", "", ""}, {false, "", "", ""}, {true, "COM2", "", ""}}, {"COM1"}},
        {"COM0", {{true, "COM4", "", ""}, {true, "COM0", "", ""}, {true, "COM5", "", ""}}, {"COM4"}},
        {"no number", {{true, "COM", "", ""}, {true, "COM5", "", ""}}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(WindowsPortRules::portsOfClassWalk(c.devices)), c.expected) << c.what;
}

// Non-COM names and COM0 are dropped and the rest are sorted by number, so COM9 comes before COM10
// even though string order would put it after. The description is the device path taken from the
// map.
TEST(WindowsPortRules, TheDeviceMapGivesItsComPortsInNaturalOrder) {
    const std::vector<SerialPortInfo> ports = WindowsPortRules::portsOfDeviceMap({
        {"\\Device\\Serial1", "COM10"},
        {"\\Device\\VCP0", "COM9"},
        {"\\Device\\Serial0", "COM1"},
        {"\\Device\\Odd", "LPT2"},
        {"\\Device\\Zero", "COM0"},
    });
    EXPECT_EQ(names(ports), (std::vector<std::string>{"COM1", "COM9", "COM10"}));
    ASSERT_FALSE(ports.empty());
    EXPECT_EQ(ports[0].description, "\\Device\\Serial0");
}

} // namespace
