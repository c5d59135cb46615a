// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/UTF8String.h>

#include <cstddef>
#include <string_view>
#include <unordered_set>

namespace veltrane::tessary::tavrel {

// Memory for the properties of one tree, released all at once with the tree. Properties are never
// destroyed on their own (lists only grow), so a bump allocator saves the heap's per-block overhead and
// most of the cost of allocating and freeing. Chunks grow from 1 KiB to 64 KiB, so a lone node stays small.
class BlockArena {
public:
    BlockArena() = default;
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;
    ~BlockArena();

    // `size` bytes aligned for any property; never null (throws std::bad_alloc).
    void* allocate(std::size_t size) {
        size = (size + alignment - 1) & ~(alignment - 1);
        if (size > static_cast<std::size_t>(end - cursor)) grow(size);
        void* block = cursor;
        cursor += size;
        return block;
    }

    // The tree's one copy of `text`, valid as long as the arena: properties refer to their section name
    // instead of each holding a copy.
    const core::string::UTF8String& intern(const core::string::UTF8String& text) {
        if (lastInterned && *lastInterned == text) return *lastInterned; // runs of one section are common
        lastInterned = &*interned.insert(text).first;
        return *lastInterned;
    }

    // Hands `arena` to the next node constructed on this thread, so that a child shares its parent's arena.
    class ForNextNode {
    public:
        explicit ForNextNode(BlockArena* arena);
        ~ForNextNode();
        ForNextNode(const ForNextNode&) = delete;
        ForNextNode& operator=(const ForNextNode&) = delete;
    };
    // The arena handed over for the node being constructed, or null for a node that starts a tree of its own.
    static BlockArena* takeForThisNode();

    // The alignment of every block: enough for any property.
    static constexpr std::size_t alignment = 8;

private:
    void grow(std::size_t size);

    struct Chunk {
        Chunk* next;
    };
    struct TextHash {
        std::size_t operator()(const core::string::UTF8String& text) const noexcept {
            return std::hash<std::string_view>()(std::string_view(text.value(), text.length()));
        }
    };
    std::unordered_set<core::string::UTF8String, TextHash> interned;
    const core::string::UTF8String* lastInterned = nullptr;
    Chunk* chunks = nullptr;
    char* cursor = nullptr;
    char* end = nullptr;
    std::size_t nextChunkSize = 1024;
};

} // namespace veltrane::tessary::tavrel
