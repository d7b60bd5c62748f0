// What the update session shows for each of its steps, by step index. The
// texts are the library's own and are not translated; they cross the
// exported interface in the system's 8-bit code page: the ANSI code page on
// Windows, UTF-8 elsewhere.
#pragma once

#include <cstdint>

namespace reflash {

enum UpdateStep : std::uint8_t {
    StepIdentifying = 0,
    StepEnteringBootloader = 1,
    StepErasing = 2,
    StepSendingFirmware = 3,
    StepUpdatingMemory = 4,
    StepTestingFirmware = 5,
    StepEnteringApplication = 6,
};

inline constexpr std::uint8_t UpdateStepCount = 7;

// The text of a step; empty for an index beyond the last step.
const char* UpdateStepText(std::uint8_t step);

} // namespace reflash
