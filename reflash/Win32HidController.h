// The HID controller over Windows' own HID stack (SetupAPI and hid.dll).
#pragma once

#include "HidController.h"

#include <memory>

namespace reflash {

std::unique_ptr<HidController> MakeWin32HidController();

} // namespace reflash
