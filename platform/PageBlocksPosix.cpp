/*
 * On Linux, anonymous private mappings, with MAP_POPULATE faulting the pages in at once; elsewhere
 * calloc, which ignores the size on release.
 */
#include "PageBlocks.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace PageBlocks {

void* allocate(std::size_t size) {
#if defined(__linux__)
    void* const memory =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
#else
    return std::calloc(1, size);
#endif
}

void release(void* block, std::size_t size) {
#if defined(__linux__)
    ::munmap(block, size);
#else
    (void)size;
    std::free(block);
#endif
}

} // namespace PageBlocks
