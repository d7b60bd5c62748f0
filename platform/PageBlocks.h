// Large blocks of memory taken straight from the system, for allocators
// that fill them in one go (the description arena). Where the system allows
// it, the pages are supplied at once rather than on one page fault each.
#pragma once

#include <cstddef>

namespace PageBlocks {

// A zero-filled, writable block of size bytes; null when the system refuses.
void* allocate(std::size_t size);
// Returns a block from allocate() with the same size.
void release(void* block, std::size_t size);

} // namespace PageBlocks
