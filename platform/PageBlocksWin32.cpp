/*
 * Reserves and commits the pages in one call; release passes size 0, as MEM_RELEASE frees the
 * whole reservation.
 */
#include "PageBlocks.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace PageBlocks {

void* allocate(std::size_t size) {
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void release(void* block, std::size_t) {
    VirtualFree(block, 0, MEM_RELEASE);
}

} // namespace PageBlocks
