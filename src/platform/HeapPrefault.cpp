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

HeapPrefault::HeapPrefault(std::size_t bytes) noexcept {
    // The blocks are chained through their first word; a run of adjacent blocks is made present at once.
    void* last = nullptr;
    std::uintptr_t runFrom = 0, runTo = 0;
    const auto present = [&runFrom, &runTo]() {
        const std::uintptr_t from = pageUp(runFrom), to = pageDown(runTo);
        if (to > from) makePresent(reinterpret_cast<void*>(from), to - from);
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
    if (!last) return;
    guard = last;
    for (void* block = *static_cast<void**>(last); block;) {
        void* next = *static_cast<void**>(block);
        std::free(block);
        block = next;
    }
}

void HeapPrefault::release() noexcept {
    std::free(guard);
    guard = nullptr;
}

} // namespace veltrane::tessary::tavrel
