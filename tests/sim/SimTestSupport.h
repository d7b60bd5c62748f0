// Helpers shared by the simulator's tests: byte strings written as hex, the
// CRC, and the test instrument built from its fixture description.
#pragma once

#include "InstrumentProfile.h"
#include "RequestFraming.h"
#include "SimulatedInstrument.h"

#include <string>

inline const std::string SimFixtures = VANTREL_FIXTURES_DIR "/sim/";

// "01 03 00 10" → bytes.
ModbusBytes hexBytes(const std::string& text);
// The same as readable text, for failure messages.
std::string hexText(const ModbusBytes& bytes);
// The frame with its Modbus CRC appended.
ModbusBytes withCrc(ModbusBytes frame);

// The profile of simulated_instrument.kdd: model 120, firmware 131, hardware
// 20, access code 2468, address register 30, access-password register 40,
// given the extension address 512 (0x200).
InstrumentProfile fixtureProfile();
