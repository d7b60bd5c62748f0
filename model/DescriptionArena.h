// Memory for the objects of the descriptions read in one pass over a folder.
//
// A description is hundreds of thousands of small objects behind shared
// pointers, made one after another at start-up and released together at
// the end. An arena places them one after another in large blocks instead
// of one heap allocation each. Each object's shared pointer keeps the arena
// alive (its allocator is kept in the pointer's control block); the blocks
// go with the last object. Releasing one object frees nothing.
#pragma once

#include "DeviceModel.h"

#include <cstddef>
#include <memory>
#include <utility>

#include <atomic>

class DescriptionArena {
public:
    // A new arena, held once by the caller (release it when done).
    static DescriptionArena* create();

    void* allocate(std::size_t size, std::size_t alignment);

    // Each allocator (and so each object's control block) holds one
    // reference.
    void retain() noexcept;
    void release() noexcept;

private:
    DescriptionArena() = default;
    ~DescriptionArena();
    void addBlock(std::size_t size);

    struct Block {
        Block* previous;
        std::size_t size;
    };
    std::atomic<long> references_{1};
    Block* blocks_ = nullptr;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
};

template <class T> class ArenaAllocator {
public:
    using value_type = T;

    explicit ArenaAllocator(DescriptionArena& arena) noexcept : arena_(&arena) { arena_->retain(); }
    ArenaAllocator(const ArenaAllocator& other) noexcept : arena_(other.arena_) { arena_->retain(); }
    template <class U> ArenaAllocator(const ArenaAllocator<U>& other) noexcept : arena_(other.arena()) {
        arena_->retain();
    }
    ArenaAllocator& operator=(const ArenaAllocator&) = delete;
    ~ArenaAllocator() { arena_->release(); }

    T* allocate(std::size_t count) {
        return static_cast<T*>(arena_->allocate(count * sizeof(T), alignof(T)));
    }
    void deallocate(T*, std::size_t) noexcept {} // the arena frees its blocks as a whole

    DescriptionArena* arena() const noexcept { return arena_; }
    template <class U> bool operator==(const ArenaAllocator<U>& other) const noexcept {
        return arena_ == other.arena();
    }

private:
    DescriptionArena* arena_;
};

// While one exists, the descriptions read on this thread place their objects
// in one arena (a folder pass; scopes nest, the outermost one's arena
// serves). Without
// one, each object is a heap allocation of its own.
class DescriptionArenaScope {
public:
    DescriptionArenaScope();
    ~DescriptionArenaScope();
    DescriptionArenaScope(const DescriptionArenaScope&) = delete;
    DescriptionArenaScope& operator=(const DescriptionArenaScope&) = delete;

    // The arena of the outermost live scope, or null.
    static DescriptionArena* activeArena();
};

// A shared object in the given arena, or a heap allocation of its own when
// there is none.
template <class T, class... Args> Ptr<T> makeShared(DescriptionArena* arena, Args&&... args) {
    if (arena)
        return std::allocate_shared<T>(ArenaAllocator<T>(*arena), std::forward<Args>(args)...);
    return std::make_shared<T>(std::forward<Args>(args)...);
}
