// Builds the simulated instrument that the command line asks for: finds the
// description (a file, or a device identifier in the catalogue), applies the
// overrides and presets the values.
#pragma once

#include "SimulatedInstrument.h"
#include "SimulatorOptions.h"

#include <memory>
#include <string>
#include <vector>

struct SimulatorSetup {
    std::unique_ptr<SimulatedInstrument> instrument; // null on failure
    std::string error;
    std::vector<std::string> notes; // things worth telling on stderr
};

SimulatorSetup setUpInstrument(const SimulatorOptions& options);
