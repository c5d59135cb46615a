// SPDX-License-Identifier: MIT
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace veltrane::tessary::tavrel {

// The page size the arena and the file text round to.
constexpr std::size_t pageSize = 4096;

constexpr std::size_t pageDown(std::size_t n) { return n & ~(pageSize - 1); }
constexpr std::size_t pageUp(std::size_t n) { return pageDown(n + pageSize - 1); }

// Makes the pages of [from, from + length) present in one call (`from` page-aligned): a page fault per page
// costs the kernel far more. A kernel without the call leaves them to be faulted in on first use.
inline void makePresent(void* from, std::size_t length) noexcept {
#ifdef MADV_POPULATE_WRITE
    (void)madvise(from, length, MADV_POPULATE_WRITE);
#else
    (void)from;
    (void)length;
#endif
}

// Asks for the cache lines of [from, to) ahead of their use. A prefetch never faults, so the range may
// reach past what is mapped; addresses are only compared as numbers.
inline void prefetchRange(std::uintptr_t from, std::uintptr_t to) noexcept {
    constexpr std::uintptr_t line = 64;
    for (std::uintptr_t at = from; at < to; at += line) __builtin_prefetch(reinterpret_cast<const void*>(at));
}

} // namespace veltrane::tessary::tavrel
