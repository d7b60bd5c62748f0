/*
 * Peak resident set from getrusage, with ru_maxrss scaled from kilobytes to bytes.
 */
#include "ProcessMemory.h"

#include <sys/resource.h>

namespace ProcessMemory {

std::uint64_t peakResidentBytes() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_maxrss < 0)
        return 0;
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024; // kilobytes on Linux
}

} // namespace ProcessMemory
