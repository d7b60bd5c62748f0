/*
 * Hands out memory for description objects by moving a pointer forward through large blocks, each
 * starting with a Block header that links to the previous block. Every ArenaAllocator holds a
 * reference, so the arena lives until its scope and its last object are both gone. Its destructor
 * then walks the chain and hands standard-size blocks to a shared, mutex-guarded pool that later
 * arenas draw from.
 */
#include "DescriptionArena.h"

#include "PageBlocks.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr std::size_t BlockSize = 1024 * 1024;

// Blocks of arenas that are gone, kept for the next arena as the heap keeps
// freed memory (descriptions loaded again need no fresh pages), up to a
// bound; larger blocks are never kept.
constexpr std::size_t MaxKeptBlocks = 256;

struct KeptBlocks {
    std::mutex mutex;
    std::vector<void*> blocks;
};

KeptBlocks& keptBlocks() {
    static KeptBlocks* const kept = new KeptBlocks; // blocks may be returned during exit
    return *kept;
}

void* takeKeptBlock() {
    KeptBlocks& kept = keptBlocks();
    const std::lock_guard lock(kept.mutex);
    if (kept.blocks.empty())
        return nullptr;
    void* const block = kept.blocks.back();
    kept.blocks.pop_back();
    return block;
}

void* newBlock(std::size_t size) {
    return PageBlocks::allocate(size);
}

void freeBlock(void* block, std::size_t size) {
    PageBlocks::release(block, size);
}

void returnBlock(void* block, std::size_t size) {
    if (size == BlockSize) {
        KeptBlocks& kept = keptBlocks();
        const std::lock_guard lock(kept.mutex);
        if (kept.blocks.size() < MaxKeptBlocks) {
            kept.blocks.push_back(block);
            return;
        }
    }
    freeBlock(block, size);
}

// Scopes are per thread: each reading lane fills an arena of its own.
DescriptionArena*& scopeArena() {
    thread_local DescriptionArena* arena = nullptr;
    return arena;
}

int& scopeDepth() {
    thread_local int depth = 0;
    return depth;
}

// Rounds up to the next multiple of alignment, which must be nonzero: address 1003 with alignment
// 8 gives 1003 % 8 = 3, then (8 - 3) % 8 = 5, so the result is 1008; an address of 1008 stays
// where it is.
std::byte* alignedUp(std::byte* at, std::size_t alignment) {
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    return at + (alignment - address % alignment) % alignment;
}

} // namespace

DescriptionArena* DescriptionArena::create() {
    return new DescriptionArena;
}

DescriptionArena::~DescriptionArena() {
    while (blocks_) {
        Block* const previous = blocks_->previous;
        returnBlock(blocks_, blocks_->size);
        blocks_ = previous;
    }
}

void DescriptionArena::retain() noexcept {
    references_.fetch_add(1, std::memory_order_relaxed);
}

void DescriptionArena::release() noexcept {
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference,
    // whether the scope's own or an object's allocator.
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void* DescriptionArena::allocate(std::size_t size, std::size_t alignment) {
    std::byte* at = next_ ? alignedUp(next_, alignment) : nullptr;
    // A new block is also opened before the first allocation, when next_ is null, and when
    // aligning carried past end_. It has room for the header, the worst alignment gap and size, so
    // a 3 MiB request gets a block of its own that is larger than BlockSize and is never pooled.
    if (!at || at > end_ || size > static_cast<std::size_t>(end_ - at)) {
        addBlock(std::max(BlockSize, sizeof(Block) + alignment + size));
        at = alignedUp(next_, alignment);
    }
    next_ = at + size;
    return at;
}

void DescriptionArena::addBlock(std::size_t size) {
    void* memory = size == BlockSize ? takeKeptBlock() : nullptr;
    if (!memory)
        memory = newBlock(size);
    if (!memory)
        throw std::bad_alloc();
    blocks_ = ::new (memory) Block{blocks_, size};
    next_ = static_cast<std::byte*>(memory) + sizeof(Block);
    end_ = static_cast<std::byte*>(memory) + size;
}

DescriptionArenaScope::DescriptionArenaScope() {
    if (scopeDepth()++ == 0)
        scopeArena() = DescriptionArena::create();
}

DescriptionArenaScope::~DescriptionArenaScope() {
    if (--scopeDepth() == 0) {
        scopeArena()->release();
        scopeArena() = nullptr;
    }
}

DescriptionArena* DescriptionArenaScope::activeArena() {
    return scopeArena();
}
