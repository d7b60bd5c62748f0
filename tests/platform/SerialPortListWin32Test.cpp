// The Windows port list under Wine, against ports the test itself makes the
// system know: devices of the "Ports" setup class registered through
// SetupAPI (as a USB adapter's driver registers one) and values of the
// serial device map. Wine's own device setup knows no COM port, so the map
// is what it offers until a device is registered.
#include "SerialPortList.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <devguid.h>
#include <setupapi.h>

#include <algorithm>

namespace {

// The key lies under HKEY_LOCAL_MACHINE. Each of its values maps a device name to a port name.
const wchar_t* const DeviceMapKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

std::vector<std::string> names(const std::vector<SerialPortInfo>& ports) {
    std::vector<std::string> found;
    for (const SerialPortInfo& port : ports)
        found.push_back(port.name);
    return found;
}

// Values added to the serial device map for one test.
class DeviceMapValues {
public:
    void add(const wchar_t* device, const wchar_t* port) {
        HKEY key = nullptr;
        // The key is created volatile, so it is not kept in the saved registry. In this void
        // function a failed ASSERT returns before the value is recorded.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, DeviceMapKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the terminating null.
        ASSERT_EQ(RegSetValueExW(key, device, 0, REG_SZ, reinterpret_cast<const BYTE*>(port),
                                 static_cast<DWORD>((wcslen(port) + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        // Only values recorded here are deleted afterwards, so map values the system already had
        // stay in place.
        added_.push_back(device);
    }
    ~DeviceMapValues() {
        HKEY key = nullptr;
        // If the key cannot be opened, there is nothing of this object's to delete.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DeviceMapKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return;
        for (const std::wstring& device : added_)
            RegDeleteValueW(key, device.c_str());
        RegCloseKey(key);
    }

private:
    std::vector<std::wstring> added_;
};

// Devices of the "Ports" class registered for one test, removed after it.
class RegisteredPorts {
public:
    // The list is tied to the Ports setup class. The devices created through it are the ones
    // removed at the end.
    RegisteredPorts() : set_(SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr)) {}
    ~RegisteredPorts() {
        for (SP_DEVINFO_DATA& device : devices_)
            SetupDiRemoveDevice(set_, &device);
        SetupDiDestroyDeviceInfoList(set_);
    }

    // portName null: a device whose hardware key holds no "PortName".
    void add(const wchar_t* friendlyName, const wchar_t* portName) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        // DICD_GENERATE_ID has SetupAPI build a unique instance ID from the name Ports, so
        // repeated adds do not clash.
        ASSERT_TRUE(SetupDiCreateDeviceInfoW(set_, L"Ports", &GUID_DEVCLASS_PORTS, nullptr, nullptr,
                                             DICD_GENERATE_ID, &device));
        ASSERT_TRUE(SetupDiRegisterDeviceInfo(set_, &device, 0, nullptr, nullptr, nullptr));
        // The device is recorded before the later steps, so one that is registered but only half
        // set up is still removed.
        devices_.push_back(device);
        ASSERT_TRUE(SetupDiSetDeviceRegistryPropertyW(set_, &device, SPDRP_FRIENDLYNAME,
                                                      reinterpret_cast<const BYTE*>(friendlyName),
                                                      static_cast<DWORD>((wcslen(friendlyName) + 1) * 2)));
        // DIREG_DEV opens the device's hardware key, where the PortName value is stored.
        const HKEY key = SetupDiCreateDevRegKeyW(set_, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
        ASSERT_NE(key, INVALID_HANDLE_VALUE);
        if (portName)
            RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName),
                           static_cast<DWORD>((wcslen(portName) + 1) * 2));
        RegCloseKey(key);
    }

private:
    HDEVINFO set_;
    std::vector<SP_DEVINFO_DATA> devices_;
};

TEST(SerialPortListWin32, WithoutPortsDevicesTheSerialDeviceMapIsListed) {
    DeviceMapValues map;
    map.add(L"\\Device\\VantrelTest1", L"COM41");
    // In string order COM41 would come before COM9, and COM41 is also added first. Finding COM9
    // first shows that the ports are ordered by number.
    map.add(L"\\Device\\VantrelTest0", L"COM9");
    map.add(L"\\Device\\VantrelTest2", L"LPT3");

    std::string error;
    const std::vector<SerialPortInfo> ports = SerialPortList::presentPorts({}, &error);
    EXPECT_EQ(error, "");
    const std::vector<std::string> listed = names(ports);
    const auto com9 = std::find(listed.begin(), listed.end(), "COM9");
    const auto com41 = std::find(listed.begin(), listed.end(), "COM41");
    ASSERT_NE(com9, listed.end());
    ASSERT_NE(com41, listed.end());
    EXPECT_LT(com9, com41) << "natural order";
    // LPT3 is not a COM port, so it is left out.
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "LPT3"), listed.end());
    // For a port from the map, the description is the device name, and the number comes from the
    // port name.
    EXPECT_EQ(ports[static_cast<std::size_t>(com9 - listed.begin())].description, "\\Device\\VantrelTest0");
    EXPECT_EQ(ports[static_cast<std::size_t>(com9 - listed.begin())].number, 9);

    // Nothing answers on these: only openable ports leaves them out.
    const std::vector<std::string> openable = names(SerialPortList::presentPorts({true, false}));
    EXPECT_EQ(std::find(openable.begin(), openable.end(), "COM9"), openable.end());
}

TEST(SerialPortListWin32, PortsDevicesAreListedInPlaceOfTheMapWithTheirFriendlyNames) {
    DeviceMapValues map;
    map.add(L"\\Device\\VantrelTest0", L"COM9");
    RegisteredPorts devices;
    devices.add(L"KW-512 (COM7)", L"COM7");
    devices.add(L"Printer Port (LPT1)", L"LPT1");
    devices.add(L"Standard Serial over Bluetooth link (COM12)", L"COM12");

    const std::vector<SerialPortInfo> ports = SerialPortList::presentPorts();
    // Once Ports devices exist, the map's COM9 is no longer listed and the printer port is left
    // out. The remaining ports follow their numbers.
    EXPECT_EQ(names(ports), (std::vector<std::string>{"COM7", "COM12"}));
    ASSERT_FALSE(ports.empty());
    EXPECT_EQ(ports[0].description, "KW-512 (COM7)");
    EXPECT_EQ(ports[0].number, 7);
    // {false, true} drops the port whose friendly name names a Bluetooth link, which leaves COM7.
    EXPECT_EQ(names(SerialPortList::presentPorts({false, true})), std::vector<std::string>{"COM7"});
}

TEST(SerialPortListWin32, ADeviceWithoutPortNameEndsTheWalk) {
    RegisteredPorts devices;
    devices.add(L"KW-512 (COM7)", L"COM7");
    devices.add(L"Modem without a port name", nullptr);
    devices.add(L"USB Serial Port (COM8)", L"COM8");
    // COM8 comes after the device without PortName and is not reached, so only COM7 is listed.
    EXPECT_EQ(names(SerialPortList::presentPorts()), std::vector<std::string>{"COM7"});
}

} // namespace
