// The serial ports port_permission_tests works with: device nodes made
// while the program still ran as the administrator, before it became a user
// outside their group (UnprivilegedTestMain.cpp).
#pragma once

#include <string>

struct StagedPorts {
    bool staged = false;   // false when the program was not started as the administrator
    std::string groupOnly; // owned by root and the group below, which alone may open it
    std::string ownerOnly; // only root may open it
    std::string group;     // "dialout" where the system has it
};

const StagedPorts& stagedPorts();
