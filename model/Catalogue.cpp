// The catalogue's module state and its pairing of device descriptions with
// interface descriptions.
#include "Catalogue.h"

#include "DescriptionArena.h"
#include "InterfaceReader.h"
#include "TextPool.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

struct CatalogueState {
    // Key order: ascending device identifier; equal keys keep insertion order.
    std::multimap<int, Device*> devices;
    std::multimap<DeviceIdentification, InterfaceStructure*> interfaces;
    std::unordered_map<const Device*, QString> folders;
    CatalogueReport report;
};

CatalogueState& state() {
    static CatalogueState catalogue;
    return catalogue;
}

// Every description read stays here until the program ends (or a test resets
// the catalogue), so that the pointers handed out by listDevices never
// dangle, not even across a second load.
// A deque keeps its elements in place as it grows.
std::deque<Device>& deviceStore() {
    static std::deque<Device> store;
    return store;
}

std::deque<InterfaceStructure>& interfaceStore() {
    static std::deque<InterfaceStructure> store;
    return store;
}

} // namespace

void loadCatalogue() {
    CatalogueState& catalogue = state();
    catalogue.devices.clear();
    catalogue.interfaces.clear();
    catalogue.folders.clear();
    catalogue.report = CatalogueReport();

    // The interface descriptions name the registers of the device
    // descriptions: both passes share their texts, and one arena.
    const SharedTextPoolScope sharedTexts;
    const DescriptionArenaScope sharedArena;
    QList<Device> devices = readAllDeviceDescriptions(&catalogue.report.devices);
    QList<InterfaceStructure> layouts = readAllInterfaceDescriptions(&catalogue.report.interfaces);

    // Pair every description with every interface description of the same
    // four numbers; the font names take no part. Only paired descriptions
    // are kept: nothing could ever reach the others.
    std::vector<DeviceIdentification> layoutNumbers;
    for (const InterfaceStructure& layout : std::as_const(layouts))
        layoutNumbers.push_back(layout.Identification.DeviceIdentification);
    std::vector<InterfaceStructure*> storedLayouts(layoutNumbers.size(), nullptr);
    const QStringList& deviceFolders = catalogue.report.devices.foldersRead;
    for (qsizetype index = 0; index < devices.size(); ++index) {
        Device& candidate = devices[index];
        const DeviceIdentification numbers = candidate.Identification;
        Device* stored = nullptr;
        for (std::size_t i = 0; i < layoutNumbers.size(); ++i) {
            if (!numbers.sameNumbers(layoutNumbers[i]))
                continue;
            if (!stored) {
                deviceStore().push_back(std::move(candidate));
                stored = &deviceStore().back();
                catalogue.folders.emplace(stored, deviceFolders.value(index));
            }
            if (!storedLayouts[i]) {
                interfaceStore().push_back(std::move(layouts[static_cast<qsizetype>(i)]));
                storedLayouts[i] = &interfaceStore().back();
            }
            catalogue.devices.emplace(numbers.DeviceIdentifier, stored);
            catalogue.interfaces.emplace(numbers, storedLayouts[i]);
        }
        if (!stored)
            ++catalogue.report.devicesDropped;
    }
    catalogue.report.interfacesDropped =
        static_cast<int>(std::count(storedLayouts.begin(), storedLayouts.end(), nullptr));
}

QList<Device*> listDevices() {
    QList<Device*> devices;
    devices.reserve(static_cast<qsizetype>(state().devices.size()));
    for (const auto& [identifier, device] : state().devices)
        devices.append(device);
    return devices;
}

QString descriptionFolderOf(const Device* device) {
    const auto found = state().folders.find(device);
    return found != state().folders.end() ? found->second : QString();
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
    state().folders.clear();
    state().report = CatalogueReport();
    deviceStore().clear();
    interfaceStore().clear();
}
