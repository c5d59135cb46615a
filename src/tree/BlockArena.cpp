// SPDX-License-Identifier: MIT
#include "tree/BlockArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace veltrane::tessary::tavrel {

namespace {
// The first chunks come from the heap, so that a lone node stays small; later ones are mapped from the
// system. glibc sweeps all of its small free blocks whenever a free leaves a free block of 64 KiB or more:
// freeing heap chunks of that size after the millions of small blocks a tree's texts and a JSON item tree
// release would pay for that sweep in the delete. Mapped chunks go back without touching the heap.
constexpr std::size_t largestHeapChunk = 8 * 1024;
constexpr std::size_t largestChunk = 8 * 1024 * 1024;
// A mapped chunk's pages are made present a step at a time, in one call each: a page fault per page costs
// the kernel far more. Steps keep a tree's resident memory within a step of what it uses.
constexpr std::size_t populateStep = 256 * 1024;
constexpr std::size_t header = 32; // a chunk's header, and the blocks stay 16-byte aligned
constexpr std::uintptr_t page = 4096;
std::uintptr_t pageUp(std::uintptr_t at) { return (at + page - 1) & ~(page - 1); }
} // namespace

BlockArena::~BlockArena() {
    while (chunks) {
        Chunk* next = chunks->next;
        if (chunks->mapped)
            munmap(chunks, chunks->size);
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
    if (munmap(start + used, chunks->size - used) != 0) return;
    chunks->size = used;
    end = std::min(end, start + used);
}

void BlockArena::grow(std::size_t size) {
    static_assert(sizeof(Chunk) <= header);
    if (!chunks || !chunks->mapped || size > chunks->size - static_cast<std::size_t>(cursor - chunkStart()))
        addChunk(size);
    if (!chunks->mapped) return;
    // The next step of a mapped chunk: present at once, in one call; a kernel without the call leaves the
    // pages to be faulted in on first use.
    const auto start = reinterpret_cast<std::uintptr_t>(chunkStart());
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(end) & ~(page - 1);
    const std::uintptr_t to = std::min(pageUp(reinterpret_cast<std::uintptr_t>(cursor) + size) + populateStep,
                                       start + chunks->size);
#ifdef MADV_POPULATE_WRITE
    (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
    end = chunkStart() + (to - start);
}

void BlockArena::addChunk(std::size_t size) {
    std::size_t chunkSize = nextChunkSize;
    const bool mapped = chunkSize > largestHeapChunk;
    if (chunkSize < size + header)
        chunkSize = mapped ? (size + header + page - 1) & ~std::size_t(page - 1) : size + header;
    void* memory;
    if (mapped) {
        memory = mmap(nullptr, chunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) throw std::bad_alloc();
    } else {
        memory = ::operator new(chunkSize);
    }
    chunks = new (memory) Chunk{chunks, chunkSize, mapped};
    cursor = static_cast<char*>(memory) + header;
    end = mapped ? cursor : static_cast<char*>(memory) + chunkSize;
    if (nextChunkSize < largestChunk) nextChunkSize *= 2;
}

} // namespace veltrane::tessary::tavrel
