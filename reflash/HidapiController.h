// The HID controller over the system's HID devices through hidapi.
#pragma once

#include "HidController.h"

#include <memory>

namespace reflash {

// The controller, or null when hidapi cannot be initialised.
std::unique_ptr<HidController> MakeHidapiController();

} // namespace reflash
