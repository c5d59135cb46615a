// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrane::tessary::tavrel {

// The system's page size, asked once: kernels run with 4, 16 or 64 KiB pages, and unmapping or advising
// a range that does not start on a page fails.
std::size_t pageSize() noexcept;

inline std::size_t pageDown(std::size_t n) noexcept { return n & ~(pageSize() - 1); }
inline std::size_t pageUp(std::size_t n) noexcept { return pageDown(n + pageSize() - 1); }

// Anonymous private memory straight from the system, `length` a multiple of the page size; null when the
// system has none. Its pages are zero and become resident when first touched.
void* mapPages(std::size_t length) noexcept;
// Grows or shrinks a mapping, moving it when it must (`mayMove`); null when it cannot, and the mapping
// stays as it was. The kernel moves the pages: nothing is copied.
void* remapPages(void* pages, std::size_t length, std::size_t newLength, bool mayMove) noexcept;
// Returns [pages, pages + length) to the system (`pages` page-aligned); false when the system refuses.
bool unmapPages(void* pages, std::size_t length) noexcept;

// Makes the pages of [from, from + length) present in one call (`from` page-aligned): a page fault per page
// costs the kernel far more. A kernel without the call leaves them to be faulted in on first use.
void makePresent(void* from, std::size_t length) noexcept;

// Has the C library's heap merge the small blocks freed since the last merge: glibc does so before it
// serves a block of a size it keeps sorted (1 KiB or more) from the heap, and otherwise only on a large
// free or a trim, when the blocks are long out of the cache.
void mergeFreeBlocks() noexcept;

// Gives the heap's free memory back to the system: the pages of every free block of the C library's heap,
// not only those at its end. Costs a sweep of the free blocks.
void giveBackFreeHeap() noexcept;

// Asks for the cache lines of [from, to) ahead of their use. A prefetch never faults, so the range may
// reach past what is mapped; addresses are only compared as numbers.
inline void prefetchRange(std::uintptr_t from, std::uintptr_t to) noexcept {
    constexpr std::uintptr_t line = 64;
    for (std::uintptr_t at = from; at < to; at += line) __builtin_prefetch(reinterpret_cast<const void*>(at));
}

} // namespace veltrane::tessary::tavrel
