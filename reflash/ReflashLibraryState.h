// The firmware library's process-wide state behind its exported functions:
// the two drivers, the session, the clock every wait runs on, and the port
// listing that knows the port the host named.
#pragma once

#include "HardDrvHID.h"
#include "HardDrvSerial.h"
#include "HidController.h"
#include "PortListing.h"
#include "ReflashClock.h"
#include "TReflash.h"

#include <functional>
#include <memory>

namespace reflash {

struct ReflashLibraryState {
    ScaledClock clock{1.0};
    PortListing ports;
    std::unique_ptr<HardDrvHID> hid;
    std::unique_ptr<HardDrvSerial> serial;
    std::unique_ptr<TReflash> session;
    // Builds the HID driver's controller; empty: the system's (hidapi). Set
    // only by the test build of the library.
    std::function<std::unique_ptr<HidController>()> hidControllerFactory;
};

ReflashLibraryState& LibraryState();

} // namespace reflash
