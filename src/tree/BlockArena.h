// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/UTF8String.h>

#include <cstddef>
#include <new>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace veltrane::tessary::tavrel {

class BlockArena;
class TreeIndex;

// A text a tree keeps once (a section name), with the arena that keeps it: a property refers to its section
// name and finds its tree's memory through it.
class InternedText : public core::string::UTF8String {
public:
    InternedText(const core::string::UTF8String& text, BlockArena* arena) : UTF8String(text), owner(arena) {}
    BlockArena& arena() const { return *owner; }

private:
    friend class BlockArena; // adopt() hands a text to another arena
    BlockArena* owner;
};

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
    const InternedText& intern(const core::string::UTF8String& text) {
        // A tree uses a few sections over and over, in runs: the recent ones are asked first.
        for (const InternedText* recent : recentlyInterned)
            if (recent && *recent == text) return *recent;
        const InternedText* found = &*interned.emplace(text, this).first;
        recentlyInterned[nextRecent] = found;
        nextRecent = (nextRecent + 1) % recentCount;
        return *found;
    }

    // Gives the unused pages of the newest chunk back to the system, when it was mapped: for a tree that
    // is not expected to grow much more (a tree just read). Later blocks come from a new chunk.
    void giveBackUnused() noexcept;

    // Takes over the blocks and the interned texts of `other`, an arena without indexes that another thread
    // filled (and is done with): they live as long as this arena, and the texts name it as theirs. `other`
    // is left empty; its unused pages go back first. This arena's newest chunk stays the one it allocates
    // from.
    void adopt(BlockArena& other);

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
    struct TextHash {
        std::size_t operator()(const core::string::UTF8String& text) const noexcept {
            return std::hash<std::string_view>()(std::string_view(text.value(), text.length()));
        }
    };
    struct TextEqual {
        bool operator()(const core::string::UTF8String& a, const core::string::UTF8String& b) const noexcept {
            return a == b;
        }
    };
    static constexpr std::size_t largestRecycled = 512;

    using InternedSet = std::unordered_set<InternedText, TextHash, TextEqual>;
    InternedSet interned;
    // Adopted texts this arena had already: the properties that refer to them keep them.
    std::vector<InternedSet::node_type> adoptedTexts;
    static constexpr std::size_t recentCount = 8;
    const InternedText* recentlyInterned[recentCount] = {};
    std::size_t nextRecent = 0;
    Chunk* chunks = nullptr;
    char* cursor = nullptr;
    char* end = nullptr; // of the part of the newest chunk in use: a mapped chunk is taken in steps
    std::size_t nextChunkSize = 1024;
    Recycled* recycled[largestRecycled / alignment + 1] = {};
};

} // namespace veltrane::tessary::tavrel
