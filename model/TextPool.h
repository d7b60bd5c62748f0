// Equal texts of descriptions read as one shared QString.
//
// Descriptions repeat the same expressions, labels and type names over and
// over, the descriptions of one model for its several firmware versions
// repeat nearly all their texts, and the interface descriptions name the
// registers of the device descriptions again. Sharing equal texts saves an
// allocation, a conversion and the memory per repetition.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TextPool {
public:
    enum class Lifetime {
        // The QStrings own their texts, as any QString does.
        Owned,
        // The pool keeps every text for the rest of the program and the
        // QStrings refer to it without owning it: copying such a QString
        // then costs no atomic reference count, which is what a shared
        // QString costs per copy. Only for pools that live as long as the
        // program (see SharedTextPoolScope), whose texts are bounded by
        // the distinct texts ever read through them.
        Permanent,
    };

    explicit TextPool(Lifetime lifetime = Lifetime::Owned) : lifetime_(lifetime) {}
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    // The text as a QString, the same one for equal texts. An empty text is
    // not pooled: it comes out as QString::fromUtf8 gives it.
    QString text(std::string_view utf8);

private:
    struct Slot {
        const char* key = nullptr; // null for an empty slot
        std::uint32_t size = 0;
        std::uint32_t hash = 0;
        QString text;
    };
    QString newText(std::string_view utf8);
    template <class T> T* keep(const T* data, std::size_t count);
    void grow();

    Lifetime lifetime_;
    std::vector<Slot> slots_; // open addressing, a power of two long
    std::size_t used_ = 0;
    // Keys (and permanent texts) one after another in large blocks.
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte* space_ = nullptr;
    std::size_t spaceLeft_ = 0;
};

// While one exists, the descriptions read on this thread share one TextPool:
// a folder pass, a catalogue load (scopes nest). That pool is a permanent one
// that serves every scope of the program in the same reading lane (see
// ReadingLanes.h), so that loading the same descriptions again adds no
// texts. Without a scope, each description is read with an owned pool of its
// own.
class SharedTextPoolScope {
public:
    SharedTextPoolScope();
    ~SharedTextPoolScope();
    SharedTextPoolScope(const SharedTextPoolScope&) = delete;
    SharedTextPoolScope& operator=(const SharedTextPoolScope&) = delete;

    // The shared pool while a scope lives, else null.
    static TextPool* activePool();
};

// The pool a reader uses: the shared pool while a scope lives, else a pool
// of the reader's own.
class DescriptionTexts {
public:
    DescriptionTexts();
    TextPool& pool() { return *pool_; }

private:
    std::unique_ptr<TextPool> own_;
    TextPool* pool_;
};
