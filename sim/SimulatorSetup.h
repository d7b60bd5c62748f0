// Builds the simulated instrument that the command line asks for: finds the
// description (a file, or a device identifier in the catalogue), applies the
// overrides and presets the values.
#pragma once

#include "SimulatedInstrument.h"
#include "SimulatorOptions.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SimulatorSetup {
    std::unique_ptr<SimulatedInstrument> instrument; // null on failure
    std::string error;
    std::vector<std::string> notes; // things worth telling on stderr
};

SimulatorSetup setUpInstrument(const SimulatorOptions& options);

// The options with the first --instrument made the main instrument when no
// --description or --device-id names one (the other overrides then apply
// to it); otherwise the options unchanged.
SimulatorOptions withMainInstrumentFromBus(SimulatorOptions options);

struct BusInstrumentsSetup {
    std::vector<std::unique_ptr<SimulatedInstrument>> instruments; // in --instrument order
    std::string error; // why one of them cannot be served; empty on success
};

// The further instruments of --instrument, each from its own description,
// at its own address, with the description's starting values.
BusInstrumentsSetup setUpBusInstruments(const SimulatorOptions& options);

// The profile the options ask for: the description they name, read anew
// from its file or the catalogue, with the command line's overrides. None,
// with the reason in `error`, when the description cannot be used.
std::optional<InstrumentProfile> profileForOptions(const SimulatorOptions& options, std::string& error);

// For --watch: reads the description file again and lets the instrument
// serve it (SimulatedInstrument::replaceProfile). Returns why the file
// cannot be used, empty on success; the instrument then keeps the
// description it had.
std::string reloadDescription(SimulatedInstrument& instrument, const SimulatorOptions& options);
