/*
 * Turns UTF-8 texts into QStrings, giving equal texts the same QString, through an open-addressing
 * hash table whose keys are copied into large byte blocks owned by the pool. A permanent pool also
 * copies each converted UTF-16 text into those blocks and hands out QStrings that point at it.
 * SharedTextPoolScope only counts its nesting on each thread; while that count is above zero,
 * DescriptionTexts takes the permanent pool of the current reading lane, otherwise it makes an
 * owned pool.
 */
#include "TextPool.h"

#include "ReadingLanes.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace {

// A quick hash of a short text, eight bytes at a time.
std::uint32_t hashOf(std::string_view text) {
    // The length is mixed into the seed because the last partial word is zero-padded, so "ab" and
    // "ab" followed by a zero byte would otherwise hash alike.
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    const auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    };
    std::size_t offset = 0;
    for (; offset + 8 <= text.size(); offset += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + offset, 8);
        mix(word);
    }
    if (offset < text.size()) {
        std::uint64_t word = 0;
        for (std::size_t shift = 0; offset < text.size(); ++offset, shift += 8)
            word |= std::uint64_t(static_cast<unsigned char>(text[offset])) << shift;
        mix(word);
    }
    return static_cast<std::uint32_t>(hash);
}

int& sharedPoolDepth() {
    thread_local int depth = 0;
    return depth;
}

// One pool per reading lane, each used by one thread at a time. Never
// destroyed: the QStrings they gave out refer to their texts.
TextPool& permanentPool() {
    static std::mutex creation;
    static std::vector<TextPool*> pools;
    const auto lane = static_cast<std::size_t>(currentReadingLane());
    // The lock covers only the list of pools, which grows the first time a lane asks for its pool;
    // it does not cover the pool that is returned.
    const std::lock_guard lock(creation);
    if (pools.size() <= lane)
        pools.resize(lane + 1, nullptr);
    if (!pools[lane])
        pools[lane] = new TextPool(TextPool::Lifetime::Permanent);
    return *pools[lane];
}

} // namespace

QString TextPool::text(std::string_view utf8) {
    // Texts too long for the 32-bit size field skip the pool, as empty ones do.
    if (utf8.empty() || utf8.size() > std::numeric_limits<std::uint32_t>::max())
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // The table doubles before it would pass half full, so probing always meets an empty slot: the
    // first call finds no slots and makes 1024, and with 1024 slots the call that would add a
    // 513th text first grows them to 2048.
    if ((used_ + 1) * 2 > slots_.size())
        grow();
    const std::uint32_t hash = hashOf(utf8);
    const std::size_t mask = slots_.size() - 1;
    // Linear probing starts from the hash's low bits, and the hash and size are compared before
    // any bytes.
    for (std::size_t index = hash & mask;; index = (index + 1) & mask) {
        Slot& slot = slots_[index];
        if (!slot.key) {
            slot.key = keep(utf8.data(), utf8.size());
            slot.size = static_cast<std::uint32_t>(utf8.size());
            slot.hash = hash;
            slot.text = newText(utf8);
            ++used_;
            return slot.text;
        }
        if (slot.hash == hash && slot.size == utf8.size() &&
            std::memcmp(slot.key, utf8.data(), utf8.size()) == 0)
            return slot.text;
    }
}

QString TextPool::newText(std::string_view utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (lifetime_ == Lifetime::Owned)
        return text;
    // Kept with a terminating zero, as a QString's own text is.
    const char16_t* kept =
        keep(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()) + 1);
    return QString::fromRawData(reinterpret_cast<const QChar*>(kept), text.size());
}

template <class T> T* TextPool::keep(const T* data, std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    // The padding rounds the free pointer up to T's alignment, for example one byte for char16_t
    // when the pointer is odd after a key of odd length.
    const std::size_t padding =
        (alignof(T) - reinterpret_cast<std::uintptr_t>(space_) % alignof(T)) % alignof(T);
    if (!space_ || padding + bytes > spaceLeft_) {
        constexpr std::size_t blockSize = 64 * 1024;
        // A text bigger than a block gets a block of exactly its size, and whatever was left in
        // the previous block is not used again.
        const std::size_t size = std::max(blockSize, bytes);
        blocks_.push_back(std::make_unique<std::byte[]>(size));
        space_ = blocks_.back().get(); // aligned for any type
        spaceLeft_ = size;
    } else {
        space_ += padding;
        spaceLeft_ -= padding;
    }
    T* kept = reinterpret_cast<T*>(space_);
    std::memcpy(kept, data, bytes);
    space_ += bytes;
    spaceLeft_ -= bytes;
    return kept;
}

void TextPool::grow() {
    std::vector<Slot> previous = std::move(slots_);
    slots_ = std::vector<Slot>(std::max<std::size_t>(1024, previous.size() * 2));
    const std::size_t mask = slots_.size() - 1;
    for (Slot& slot : previous) {
        if (!slot.key)
            continue;
        std::size_t index = slot.hash & mask;
        while (slots_[index].key)
            index = (index + 1) & mask;
        slots_[index] = std::move(slot);
    }
}

SharedTextPoolScope::SharedTextPoolScope() {
    ++sharedPoolDepth();
}

SharedTextPoolScope::~SharedTextPoolScope() {
    --sharedPoolDepth();
}

TextPool* SharedTextPoolScope::activePool() {
    return sharedPoolDepth() > 0 ? &permanentPool() : nullptr;
}

DescriptionTexts::DescriptionTexts() : pool_(SharedTextPoolScope::activePool()) {
    if (!pool_) {
        own_ = std::make_unique<TextPool>();
        pool_ = own_.get();
    }
}
