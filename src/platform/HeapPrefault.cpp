// SPDX-License-Identifier: MIT
#include "platform/HeapPrefault.h"

#include "platform/MemoryPages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace veltrane::tessary::tavrel {

namespace {
// Below glibc's least threshold for serving a block by its own mapping (128 KiB), so that the blocks come
// from the heap, where the small allocations will find them once freed.
constexpr std::size_t blockSize = 64 * 1024;
} // namespace

std::size_t HeapPrefault::valuesIn(const char* text, std::size_t length) noexcept {
    // Telling the commas inside strings apart would take a second, slower pass over the text (escapes
    // included) than this count, for documents that reach the bound only when crafted to.
    return static_cast<std::size_t>(std::count(text, text + length, ','));
}

std::size_t HeapPrefault::forValues(std::size_t values, std::size_t length) noexcept {
    return std::min(values * itemBytes, length * bytesPerChar);
}

HeapPrefault::HeapPrefault(std::size_t bytes, unsigned threads) noexcept {
    // The blocks are chained through their first word; a run of adjacent blocks is made present at once.
    void* last = nullptr;
    std::uintptr_t runFrom = 0, runTo = 0;
    const bool aside = threads > 1;
    const auto present = [this, aside, &runFrom, &runTo]() {
        const std::uintptr_t from = pageUp(runFrom), to = pageDown(runTo);
        if (to <= from) return;
        if (!aside) {
            makePresent(reinterpret_cast<void*>(from), to - from);
            return;
        }
        try {
            ranges.push_back({from, to});
        } catch (...) {
            makePresent(reinterpret_cast<void*>(from), to - from);
        }
    };
    for (std::size_t taken = 0; taken < bytes; taken += blockSize) {
        void* block = std::malloc(blockSize);
        if (!block) break;
        *static_cast<void**>(block) = last;
        last = block;
        const auto at = reinterpret_cast<std::uintptr_t>(block);
        // The heap's own header between two blocks lies on a page already mapped; advising leaves its
        // contents as they are.
        if (at >= runTo && at - runTo <= 64) {
            runTo = at + blockSize;
        } else {
            present();
            runFrom = at + sizeof(void*);
            runTo = at + blockSize;
        }
    }
    present();
    if (aside) {
        // The pieces go lowest first: the heap serves the small allocations from its lowest free blocks.
        std::sort(ranges.begin(), ranges.end(),
                  [](const Range& a, const Range& b) { return a.from < b.from; });
        try {
            helpers.reserve(threads - 1);
            for (unsigned i = 0; i + 1 < threads; ++i) helpers.emplace_back([this] { presentPieces(); });
        } catch (...) {
            // No thread to be had: this one does what the others leave.
        }
        if (helpers.empty()) presentPieces();
    }
    if (!last) return;
    // Advising a freed block leaves what the heap wrote into it as it is: the frees need not wait.
    guard = last;
    for (void* block = *static_cast<void**>(last); block;) {
        void* next = *static_cast<void**>(block);
        std::free(block);
        block = next;
    }
}

void HeapPrefault::presentPieces() noexcept {
    // Small enough that the threads stay ahead of the allocations together, large enough to cost few calls.
    constexpr std::size_t piece = 2 * 1024 * 1024;
    std::size_t range = 0;
    for (;;) {
        const std::size_t at = nextPiece.fetch_add(piece, std::memory_order_relaxed);
        // The pieces number the ranges' bytes end to end.
        std::size_t skipped = 0;
        for (range = 0; range < ranges.size(); ++range) {
            const std::size_t size = ranges[range].to - ranges[range].from;
            if (at < skipped + size) break;
            skipped += size;
        }
        if (range == ranges.size()) return;
        const std::uintptr_t from = ranges[range].from + (at - skipped);
        const std::uintptr_t to = std::min<std::uintptr_t>(from + piece, ranges[range].to);
        makePresent(reinterpret_cast<void*>(from), to - from);
    }
}

void HeapPrefault::release() noexcept {
    for (std::thread& helper : helpers) helper.join();
    helpers.clear();
    std::free(guard);
    guard = nullptr;
}

} // namespace veltrane::tessary::tavrel
