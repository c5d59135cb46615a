// SPDX-License-Identifier: MIT
#include "tree/BlockArena.h"

#include "platform/MemoryPages.h"
#include "tree/TreeIndex.h"

#include <algorithm>
#include <new>

namespace veltrane::tessary::tavrel {

namespace {
// The first chunks come from the heap, so that a lone node stays small; later ones are mapped from the
// system. glibc sweeps all of its small free blocks whenever a free leaves a free block of 64 KiB or more:
// freeing heap chunks of that size after the millions of small blocks a tree's texts and a JSON item tree
// release would pay for that sweep in the delete. Mapped chunks go back without touching the heap.
constexpr std::size_t largestHeapChunk = 8 * 1024;
constexpr std::size_t largestChunk = 8 * 1024 * 1024;
// A mapped chunk's pages are made present a step at a time. Steps keep a tree's resident memory within a step
// of what it uses.
constexpr std::size_t populateStep = 256 * 1024;
constexpr std::size_t header = 32; // a chunk's header, and the blocks stay 16-byte aligned
} // namespace

BlockArena::~BlockArena() {
    delete index;
    while (chunks) {
        Chunk* next = chunks->next;
        if (chunks->mapped)
            unmapPages(chunks, chunks->size);
        else
            ::operator delete(static_cast<void*>(chunks));
        chunks = next;
    }
}

void BlockArena::giveBackUnused() noexcept {
    if (!chunks || !chunks->mapped) return;
    char* start = chunkStart();
    const std::size_t used = pageUp(static_cast<std::size_t>(cursor - start));
    if (used >= chunks->size) return;
    if (!unmapPages(start + used, chunks->size - used)) return;
    chunks->size = used;
    end = std::min(end, start + used);
}

void BlockArena::adopt(BlockArena& other) {
    // Room first, so that nothing below throws with the texts half moved.
    interned.reserve(interned.size() + other.interned.size());
    adoptedTexts.reserve(adoptedTexts.size() + other.interned.size() + other.adoptedTexts.size());
    other.giveBackUnused();
    while (!other.interned.empty()) {
        InternedSet::node_type text = other.interned.extract(other.interned.begin());
        text.value().owner = this;
        InternedSet::insert_return_type placed = interned.insert(std::move(text));
        if (!placed.inserted) adoptedTexts.push_back(std::move(placed.node));
    }
    for (InternedSet::node_type& text : other.adoptedTexts) {
        text.value().owner = this;
        adoptedTexts.push_back(std::move(text));
    }
    other.adoptedTexts.clear();
    std::fill(std::begin(other.recentlyInterned), std::end(other.recentlyInterned), nullptr);
    if (other.chunks) {
        // Behind this arena's newest chunk, whose cursor stays where it is.
        Chunk* last = other.chunks;
        while (last->next) last = last->next;
        if (chunks) {
            last->next = chunks->next;
            chunks->next = other.chunks;
        } else {
            chunks = other.chunks;
            cursor = other.cursor;
            end = other.end;
            nextChunkSize = other.nextChunkSize;
        }
    }
    other.chunks = nullptr;
    other.cursor = other.end = nullptr;
    std::fill(std::begin(other.recycled), std::end(other.recycled), nullptr);
}

void BlockArena::grow(std::size_t size) {
    static_assert(sizeof(Chunk) <= header);
    if (!chunks || !chunks->mapped || size > chunks->size - static_cast<std::size_t>(cursor - chunkStart()))
        addChunk(size);
    if (!chunks->mapped) return;
    // The next step of a mapped chunk, made present at once.
    const auto used = static_cast<std::size_t>(cursor - chunkStart());
    const std::size_t from = pageDown(static_cast<std::size_t>(end - chunkStart()));
    const std::size_t to = std::min(pageUp(used + size + populateStep), chunks->size);
    makePresent(chunkStart() + from, to - from);
    end = chunkStart() + to;
}

void BlockArena::addChunk(std::size_t size) {
    std::size_t chunkSize = std::max(nextChunkSize, size + header);
    const bool mapped = nextChunkSize > largestHeapChunk;
    void* memory;
    if (mapped) {
        // Whole pages, whatever their size: the last one would be mapped anyway.
        chunkSize = pageUp(chunkSize);
        memory = mapPages(chunkSize);
        if (!memory) throw std::bad_alloc();
    } else {
        memory = ::operator new(chunkSize);
    }
    chunks = new (memory) Chunk{chunks, chunkSize, mapped};
    cursor = static_cast<char*>(memory) + header;
    end = mapped ? cursor : static_cast<char*>(memory) + chunkSize;
    if (nextChunkSize < largestChunk) nextChunkSize *= 2;
}

} // namespace veltrane::tessary::tavrel
