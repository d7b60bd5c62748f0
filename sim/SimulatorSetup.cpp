#include "SimulatorSetup.h"

#include "Catalogue.h"
#include "DataPaths.h"
#include "DeviceReader.h"
#include "InstrumentProfile.h"
#include "RegisterValuesFile.h"

namespace {

std::optional<Device> chooseDevice(const SimulatorOptions& options, std::string& error) {
    if (!options.descriptionFile.empty()) {
        QString failure;
        Device device = readDeviceDescription(QString::fromStdString(options.descriptionFile), &failure);
        if (!failure.isEmpty()) {
            error = "cannot read " + options.descriptionFile + ": " + failure.toStdString();
            return std::nullopt;
        }
        return device;
    }
    loadCatalogue();
    std::string known;
    for (const Device* device : listDevices()) {
        if (device->Identification.DeviceIdentifier == *options.deviceId)
            return *device;
        known += " " + std::to_string(device->Identification.DeviceIdentifier);
    }
    error = "no description with device identifier " + std::to_string(*options.deviceId) +
            " in the catalogue of " + DataPaths::dataDirectory().string() +
            (known.empty() ? " (the catalogue is empty)" : "; it has:" + known);
    return std::nullopt;
}

} // namespace

SimulatorSetup setUpInstrument(const SimulatorOptions& options) {
    SimulatorSetup setup;
    if (!options.dataDir.empty())
        DataPaths::setDataDirectory(options.dataDir);
    const std::optional<Device> device = chooseDevice(options, setup.error);
    if (!device)
        return setup;

    InstrumentProfile profile = profileFromDevice(*device);
    if (options.password)
        profile.accessCode = *options.password;
    if (options.extensionAddress)
        profile.extensionAddress = options.extensionAddress;
    if (options.productCode)
        profile.productCode = *options.productCode;
    if (options.revision)
        profile.revision = *options.revision;
    if (!profile.extensionAddress)
        setup.notes.push_back("the model has no extension address: function codes 70 and 71 are refused");

    auto instrument = std::make_unique<SimulatedInstrument>(std::move(profile), options.address);
    instrument->setFailingAddresses(options.exceptionAddresses);
    if (!options.valuesFile.empty()) {
        std::vector<std::string> skipped;
        setup.error = loadRegisterValues(*instrument, options.valuesFile, &skipped);
        if (!setup.error.empty())
            return setup;
        for (const std::string& key : skipped)
            setup.notes.push_back("values file: " + key +
                                  " is not set (no such register, a value that "
                                  "follows the address or password, or not an integer)");
    }
    setup.instrument = std::move(instrument);
    return setup;
}
