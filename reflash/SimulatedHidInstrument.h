// For the test build of the library only (never the shipped one): a whole
// simulated HID instrument standing in for the system's HID devices, named by
// the environment, so that a program linked against the test build (Vantrel
// in the demo) re-flashes an instrument without hardware.
//
//   REFLASH_TEST_SIMULATED_HID               the model, by number or by a text
//                                            holding its name ("KM-800")
//   REFLASH_TEST_SIMULATED_HID_FIRMWARE      the firmware version its
//                                            application starts with (100)
//   REFLASH_TEST_SIMULATED_HID_PORT          a path made a link to the
//                                            pseudo-terminal on which the
//                                            application answers: the port to
//                                            give the library
//   REFLASH_TEST_SIMULATED_HID_VERSION_FILE  written with the firmware version
//                                            (a decimal number) each time the
//                                            application comes back running
//                                            another one
//
// The instrument is SimulatedHidBootloader::ForModel: its application answers
// the library's serial side on the pseudo-terminal and its bootloader sits
// behind the HID driver. It lives from the first ReflashInit that finds
// REFLASH_TEST_SIMULATED_HID until the process ends, so that its firmware
// survives ReflashTerminate.
#pragma once

#include "HidController.h"
#include "ReflashClock.h"

#include <memory>

namespace reflash {

// The process-wide instrument the environment asks for, made on the first
// call (on the clock given then); null when REFLASH_TEST_SIMULATED_HID is not
// set, or names no HID model, or the pseudo-terminal or the link cannot be
// made (the reason goes to stderr). Shared: a HID driver that a host never
// ended with ReflashTerminate talks to it while the process ends, after the
// library's own reference is gone.
std::shared_ptr<HidController> SimulatedHidInstrumentFromEnvironment(ReflashClock& clock);

} // namespace reflash
