// The present ports on Windows: the device setup class "Ports" walked with
// SetupAPI (friendly name, bus, and the "PortName" value of each device's
// hardware key), else the registry's serial device map. The rules that pick
// the ports are WindowsPortRules.
#include "SerialPortList.h"

#include "SerialPort.h"
#include "Win32Text.h"
#include "WindowsPortRules.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <devguid.h>
#include <setupapi.h>

#include <optional>

namespace SerialPortList {
namespace {

using WindowsPortRules::DeviceMapEntry;
using WindowsPortRules::PortsClassDevice;

// A text property of a device; empty when it has none.
std::string deviceText(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t text[256] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, property, &type, reinterpret_cast<BYTE*>(text),
                                           sizeof text - sizeof(wchar_t), nullptr) ||
        type != REG_SZ)
        return {};
    return Win32Text::toUtf8(text);
}

// A string value of an open key; nothing when it is missing or not a string.
std::optional<std::string> stringValue(HKEY key, const wchar_t* name) {
    wchar_t text[256] = {};
    DWORD size = sizeof text - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    return Win32Text::toUtf8(text);
}

// The present devices of the "Ports" class in the system's order; nothing
// when the device setup service cannot be asked.
std::optional<std::vector<PortsClassDevice>> portsClassDevices() {
    const HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<PortsClassDevice> found;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        PortsClassDevice entry;
        entry.friendlyName = deviceText(devices, device, SPDRP_FRIENDLYNAME);
        entry.enumerator = deviceText(devices, device, SPDRP_ENUMERATOR_NAME);
        const HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        std::optional<std::string> portName;
        if (key != INVALID_HANDLE_VALUE) {
            portName = stringValue(key, L"PortName");
            RegCloseKey(key);
        }
        entry.portNameRead = portName.has_value();
        entry.portName = portName.value_or("");
        found.push_back(std::move(entry));
    }
    SetupDiDestroyDeviceInfoList(devices);
    return found;
}

// The values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM; nothing when the key
// cannot be opened (no serial driver has started since boot).
std::optional<std::vector<DeviceMapEntry>> deviceMapEntries() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::vector<DeviceMapEntry> entries;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256] = {};
        DWORD nameLength = 255;
        wchar_t data[256] = {};
        DWORD dataSize = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG result = RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data), &dataSize);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS || type != REG_SZ)
            continue;
        entries.push_back({Win32Text::toUtf8(name), Win32Text::toUtf8(data)});
    }
    RegCloseKey(key);
    return entries;
}

} // namespace

std::vector<SerialPortInfo> presentPorts(const SerialPortListOptions& options, std::string* error) {
    if (error)
        error->clear();
    const std::optional<std::vector<PortsClassDevice>> devices = portsClassDevices();
    std::vector<SerialPortInfo> ports =
        devices ? WindowsPortRules::portsOfClassWalk(*devices) : std::vector<SerialPortInfo>{};
    if (ports.empty()) {
        const std::optional<std::vector<DeviceMapEntry>> entries = deviceMapEntries();
        if (entries)
            ports = WindowsPortRules::portsOfDeviceMap(*entries);
        else if (!devices && error)
            *error = "neither the device setup service nor the serial device map could be read";
    }
    std::erase_if(ports, [&options](const SerialPortInfo& port) {
        return (options.withoutBluetooth && isBluetooth(port)) ||
               (options.onlyOpenable && !SerialPort::canOpen(port.name));
    });
    return ports;
}

} // namespace SerialPortList
