/*
 * Builds simulated instruments from command-line options. profileForOptions chooses where the
 * profile comes from: a bare profile built from the bootloader model when neither a description
 * file nor a device identifier is given, otherwise a description from chooseDevice. It then
 * applies the command-line overrides in a fixed order. setUpInstrument sets the data directory,
 * wraps the profile in a SimulatedInstrument, and then attaches a bootloader and preset values.
 * reloadDescription reuses profileForOptions, so a re-read description gets the same overrides.
 * withMainInstrumentFromBus and setUpBusInstruments split the --instrument entries into the main
 * instrument and further bus members, and errors come back as strings.
 */
#include "SimulatorSetup.h"

#include "Catalogue.h"
#include "DataPaths.h"
#include "DeviceReader.h"
#include "InstrumentProfile.h"
#include "ModelTable.h"
#include "RegisterValuesFile.h"
#include "SimulatedBootloader.h"

namespace {

// A description file takes precedence over a device identifier. Reading counts as failed when
// `failure` is non-empty, whatever Device was returned. The catalogue branch is reached from
// profileForOptions only when deviceId is set, so dereferencing it here is covered by the caller's
// check.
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
    // A linear search that returns a copy of the first device whose identifier matches; later
    // duplicates are never seen.
    for (const Device* device : listDevices()) {
        if (device->Identification.DeviceIdentifier == *options.deviceId)
            return *device;
        // Each identifier is added with a leading space, so identifiers 5 and 9 give " 5 9" and
        // the message ends "; it has: 5 9".
        known += " " + std::to_string(device->Identification.DeviceIdentifier);
    }
    error = "no description with device identifier " + std::to_string(*options.deviceId) +
            " in the catalogue of " + DataPaths::dataDirectory().string() +
            (known.empty() ? " (the catalogue is empty)" : "; it has:" + known);
    return std::nullopt;
}

// A serial model served without a description: the identification and the
// bootloader, no registers.
InstrumentProfile bareProfile(std::uint16_t model) {
    // One constant feeds both firmwareVersion and the revision derived from it, so the two stay
    // consistent.
    constexpr std::uint16_t FirmwareVersion = 100;
    InstrumentProfile profile;
    profile.deviceIdentifier = model;
    profile.firmwareVersion = FirmwareVersion;
    profile.productCode = defaultProductCode(model);
    profile.revision = defaultRevision(FirmwareVersion);
    return profile;
}

} // namespace

std::optional<InstrumentProfile> profileForOptions(const SimulatorOptions& options, std::string& error) {
    InstrumentProfile profile;
    // With neither a file nor an identifier, only the bootloader model is left to describe the
    // instrument.
    if (options.descriptionFile.empty() && !options.deviceId) {
        profile = bareProfile(*options.bootloaderModel);
    } else {
        const std::optional<Device> device = chooseDevice(options, error);
        if (!device)
            return std::nullopt;
        profile = profileFromDevice(*device);
    }
    // The firmware library reads the bootloader identifier from the product code.
    if (options.bootloaderModel)
        profile.productCode = applicationProductCode(*options.bootloaderModel);
    // The overrides follow the base profile, so each option given on the command line replaces
    // what the description said.
    if (options.password)
        profile.accessCode = *options.password;
    if (options.extensionAddress)
        profile.extensionAddress = options.extensionAddress;
    // This runs after the bootloader-derived product code, so an explicit --product-code wins over
    // it.
    if (options.productCode)
        profile.productCode = *options.productCode;
    if (options.revision)
        profile.revision = *options.revision;
    return profile;
}

// On failure the instrument is left untouched, because replaceProfile is reached only with a
// usable profile.
std::string reloadDescription(SimulatedInstrument& instrument, const SimulatorOptions& options) {
    std::string error;
    std::optional<InstrumentProfile> profile = profileForOptions(options, error);
    if (!profile)
        return error;
    instrument.replaceProfile(std::move(*profile));
    return {};
}

SimulatorSetup setUpInstrument(const SimulatorOptions& options) {
    SimulatorSetup setup;
    // This must come before profileForOptions, because the catalogue search and its error message
    // use DataPaths::dataDirectory().
    if (!options.dataDir.empty())
        DataPaths::setDataDirectory(options.dataDir);
    std::optional<InstrumentProfile> profile = profileForOptions(options, setup.error);
    if (!profile)
        return setup;
    // The note is skipped when a bootloader model is set.
    if (!profile->extensionAddress && !options.bootloaderModel)
        setup.notes.push_back("the model has no extension address: function codes 70 and 71 are refused");

    std::uint8_t address = options.address;
    // Bootloader models answer at their model's frame address unless the address was given
    // explicitly; withMainInstrumentFromBus sets addressGiven so a bus member keeps its own
    // address.
    if (options.bootloaderModel && !options.addressGiven)
        address = reflash::ModelFrameAddress(*options.bootloaderModel);
    auto instrument = std::make_unique<SimulatedInstrument>(std::move(*profile), address);
    instrument->setFailingAddresses(options.exceptionAddresses);
    if (!options.firmwareVersionFile.empty())
        instrument->followFirmwareVersionFile(options.firmwareVersionFile);
    if (options.bootloaderModel) {
        BootloaderSettings settings;
        settings.model = *options.bootloaderModel;
        if (options.bootloaderRevision)
            settings.revision = *options.bootloaderRevision;
        settings.startMode =
            options.startInBootloader ? InstrumentMode::Bootloader : InstrumentMode::Application;
        instrument->attachBootloader(std::make_unique<SimulatedBootloader>(std::move(settings)));
    }
    // Values are loaded after the bootloader is attached. On a load error the setup is returned
    // before `instrument` is moved into it, so callers see a null instrument.
    if (!options.valuesFile.empty()) {
        std::vector<std::string> skipped;
        setup.error = loadRegisterValues(*instrument, options.valuesFile, &skipped);
        if (!setup.error.empty())
            return setup;
        // Skipped keys are not fatal; each becomes a note.
        for (const std::string& key : skipped)
            setup.notes.push_back("values file: " + key +
                                  " is not set (no such register, a value that "
                                  "follows the address or password, or not an integer)");
    }
    setup.instrument = std::move(instrument);
    return setup;
}

// Takes the options by value and returns a modified copy. It is a no-op when the main instrument
// is already named or when there are no bus members.
SimulatorOptions withMainInstrumentFromBus(SimulatorOptions options) {
    if (!options.descriptionFile.empty() || options.deviceId || options.busInstruments.empty())
        return options;
    // `first` is copied before the erase, because a reference to the front element would dangle
    // afterwards.
    const BusInstrumentOption first = options.busInstruments.front();
    options.busInstruments.erase(options.busInstruments.begin());
    options.descriptionFile = first.descriptionFile;
    options.deviceId = first.deviceId;
    options.address = first.address;
    options.addressGiven = true;
    return options;
}

// Each member gets fresh options carrying only its description, identifier and data directory, so
// main-instrument overrides such as the password do not apply to it.
BusInstrumentsSetup setUpBusInstruments(const SimulatorOptions& options) {
    BusInstrumentsSetup setup;
    for (const BusInstrumentOption& member : options.busInstruments) {
        SimulatorOptions own;
        own.descriptionFile = member.descriptionFile;
        own.deviceId = member.deviceId;
        own.dataDir = options.dataDir;
        std::optional<InstrumentProfile> profile = profileForOptions(own, setup.error);
        if (!profile) {
            // All or nothing: one unusable member discards the instruments already built.
            setup.instruments.clear();
            return setup;
        }
        setup.instruments.push_back(
            std::make_unique<SimulatedInstrument>(std::move(*profile), member.address));
    }
    return setup;
}
