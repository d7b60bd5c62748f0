// The test build of the firmware library (libReflashDllTest) exports one
// function more than the shipped one: ReflashTestUseHidController, which
// makes the HID driver built by every later ReflashInit talk to the given
// controller (a reflash::HidController, such as a SimulatedHidBootloader
// owned by the test) instead of the system's HID devices. The controller is
// not owned and must outlive ReflashTerminate; null restores the default.
// The test build's default is the simulated HID instrument that the
// environment names (REFLASH_TEST_SIMULATED_HID, see SimulatedHidInstrument.h),
// else the system's HID devices.
// The shipped library has no such function.
#pragma once

#include "ReflashDll.h"

#ifdef __cplusplus
extern "C" {
#endif

REFLASH_API void REFLASH_CALL ReflashTestUseHidController(void* controller);

#ifdef __cplusplus
}
#endif
