// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/UTF8String.h>

#include <cstddef>
#include <new>
#include <string_view>
#include <type_traits>
#include <unordered_set>

namespace veltrane::tessary::tavrel {

class TreeIndex;

// Memory for the nodes, lists and properties of one tree, released all at once with the tree. Little in
// a tree is destroyed on its own (a removed node keeps its memory until the tree goes), so a bump allocator
// saves the heap's per-block overhead and most of the cost of allocating and freeing: deleting a tree frees a
// few chunks, not millions of blocks. Chunks grow from 1 KiB to 8 MiB, so a lone node stays small.
class BlockArena {
public:
    BlockArena() = default;
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;
    ~BlockArena();

    // `size` bytes aligned for any node or property; never null (throws std::bad_alloc).
    void* allocate(std::size_t size) {
        size = rounded(size);
        if (size <= largestRecycled) {
            if (Recycled* block = recycled[size / alignment]) {
                recycled[size / alignment] = block->next;
                return block;
            }
        }
        if (size > static_cast<std::size_t>(end - cursor)) grow(size);
        void* block = cursor;
        cursor += size;
        return block;
    }

    // Takes back a block of `size` bytes no longer used (a list's storage after it grew), for a later
    // allocate of the same size: a tree read member by member then wastes no space on outgrown lists.
    void recycle(void* block, std::size_t size) noexcept {
        size = rounded(size);
        if (size > largestRecycled || size < sizeof(Recycled)) return;
        recycled[size / alignment] = new (block) Recycled{recycled[size / alignment]};
    }

    // The tree's one copy of `text`, valid as long as the arena: properties refer to their section name
    // instead of each holding a copy.
    const core::string::UTF8String& intern(const core::string::UTF8String& text) {
        // A tree uses a few sections over and over, in runs: the recent ones are asked first.
        for (const core::string::UTF8String* recent : recentlyInterned)
            if (recent && *recent == text) return *recent;
        const core::string::UTF8String* found = &interned.insert(Interned{text, this}).first->text;
        recentlyInterned[nextRecent] = found;
        nextRecent = (nextRecent + 1) % recentCount;
        return *found;
    }
    // The arena of a text intern returned.
    static BlockArena& of(const core::string::UTF8String& interned) {
        // The text is the first member of a standard-layout record: the two addresses are the same.
        return *reinterpret_cast<const Interned&>(interned).arena;
    }

    // Gives the unused pages of the newest chunk back to the system, when it was mapped: for a tree that
    // is not expected to grow much more (a tree just read). Later blocks come from a new chunk.
    void giveBackUnused() noexcept;

    // The alignment of every block: enough for any node or property.
    static constexpr std::size_t alignment = 8;

    // The tree's lookup indexes (src/tree/TreeIndex.h), made by the first lookup that needs one; deleted
    // with the arena.
    TreeIndex* index = nullptr;

private:
    static constexpr std::size_t rounded(std::size_t size) {
        return (size + alignment - 1) & ~(alignment - 1);
    }
    // Makes room for `size` bytes at the cursor: the next step of the newest chunk, or a new chunk.
    void grow(std::size_t size);
    void addChunk(std::size_t size);
    char* chunkStart() const { return reinterpret_cast<char*>(chunks); }

    struct Chunk {
        Chunk* next;
        std::size_t size;
        bool mapped;
    };
    struct Recycled {
        Recycled* next;
    };
    struct Interned {
        core::string::UTF8String text;
        BlockArena* arena;
        bool operator==(const Interned& other) const noexcept { return text == other.text; }
    };
    static_assert(std::is_standard_layout_v<Interned>);
    struct TextHash {
        std::size_t operator()(const Interned& interned) const noexcept {
            const core::string::UTF8String& text = interned.text;
            return std::hash<std::string_view>()(std::string_view(text.value(), text.length()));
        }
    };
    static constexpr std::size_t largestRecycled = 512;

    std::unordered_set<Interned, TextHash> interned;
    static constexpr std::size_t recentCount = 8;
    const core::string::UTF8String* recentlyInterned[recentCount] = {};
    std::size_t nextRecent = 0;
    Chunk* chunks = nullptr;
    char* cursor = nullptr;
    char* end = nullptr; // of the part of the newest chunk in use: a mapped chunk is taken in steps
    std::size_t nextChunkSize = 1024;
    Recycled* recycled[largestRecycled / alignment + 1] = {};
};

} // namespace veltrane::tessary::tavrel
