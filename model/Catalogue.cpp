// The catalogue's module state and its pairing of device descriptions with
// interface descriptions.
#include "Catalogue.h"

#include "InterfaceReader.h"

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

namespace {

struct CatalogueState {
    // Key order: ascending device identifier; equal keys keep insertion order.
    std::multimap<int, Device*> devices;
    std::multimap<DeviceIdentification, InterfaceStructure*> interfaces;
    CatalogueReport report;
};

CatalogueState& state() {
    static CatalogueState catalogue;
    return catalogue;
}

// Every description ever read stays here until the program ends, so that the
// pointers handed out by listDevices never dangle, not even across a reload.
// A deque keeps its elements in place as it grows.
std::deque<Device>& deviceStore() {
    static std::deque<Device> store;
    return store;
}

std::deque<InterfaceStructure>& interfaceStore() {
    static std::deque<InterfaceStructure> store;
    return store;
}

bool sameNumbers(const Device& device, const InterfaceStructure& layout) {
    return device.Identification.sameNumbers(layout.Identification.DeviceIdentification);
}

} // namespace

void loadCatalogue() {
    CatalogueState& catalogue = state();
    catalogue.devices.clear();
    catalogue.interfaces.clear();
    catalogue.report = CatalogueReport();

    std::vector<Device*> devices;
    for (Device& device : readAllDeviceDescriptions(&catalogue.report.devices)) {
        deviceStore().push_back(std::move(device));
        devices.push_back(&deviceStore().back());
    }
    std::vector<InterfaceStructure*> interfaces;
    for (InterfaceStructure& layout : readAllInterfaceDescriptions(&catalogue.report.interfaces)) {
        interfaceStore().push_back(std::move(layout));
        interfaces.push_back(&interfaceStore().back());
    }

    // Pair every description with every interface description of the same
    // four numbers; the font names take no part.
    std::vector<bool> interfacePaired(interfaces.size(), false);
    for (Device* device : devices) {
        bool paired = false;
        for (std::size_t i = 0; i < interfaces.size(); ++i) {
            if (!sameNumbers(*device, *interfaces[i]))
                continue;
            catalogue.devices.emplace(device->Identification.DeviceIdentifier, device);
            catalogue.interfaces.emplace(device->Identification, interfaces[i]);
            paired = true;
            interfacePaired[i] = true;
        }
        if (!paired)
            ++catalogue.report.devicesDropped;
    }
    catalogue.report.interfacesDropped =
        static_cast<int>(std::count(interfacePaired.begin(), interfacePaired.end(), false));
}

QList<Device*> listDevices() {
    QList<Device*> devices;
    devices.reserve(static_cast<qsizetype>(state().devices.size()));
    for (const auto& [identifier, device] : state().devices)
        devices.append(device);
    return devices;
}

InterfaceStructure findInterfaceDescription(const DeviceIdentification& identification) {
    // The highest interface version wins, the later entry among equal
    // versions; starting from version 0 means a negative version never wins.
    InterfaceStructure choice;
    const auto [first, last] = state().interfaces.equal_range(identification);
    for (auto entry = first; entry != last; ++entry) {
        const InterfaceStructure& candidate = *entry->second;
        const DeviceIdentification& numbers = candidate.Identification.DeviceIdentification;
        if (entry->first.DeviceIdentifier != identification.DeviceIdentifier ||
            numbers.FirmwareVersion != identification.FirmwareVersion ||
            numbers.HardwareVersion != identification.HardwareVersion ||
            numbers.Version != identification.Version)
            continue;
        if (candidate.Identification.Version >= choice.Identification.Version)
            choice = candidate;
    }
    return choice;
}

const CatalogueReport& lastCatalogueReport() {
    return state().report;
}

void resetCatalogueForTesting() {
    state().devices.clear();
    state().interfaces.clear();
    state().report = CatalogueReport();
}
