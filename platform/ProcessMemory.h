// The memory this process holds, for the benchmarks' memory goals.
#pragma once

#include <cstdint>

namespace ProcessMemory {

// The most physical memory the process has held at once so far (peak
// resident set, peak working set), in bytes; 0 when the system cannot say.
std::uint64_t peakResidentBytes();

} // namespace ProcessMemory
