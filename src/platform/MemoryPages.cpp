// SPDX-License-Identifier: MIT
#include "platform/MemoryPages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace veltrane::tessary::tavrel {

namespace {
std::size_t systemPageSize() noexcept {
    const long size = sysconf(_SC_PAGESIZE);
    // A power of two, or the rounding above breaks; every system answers one.
    return size > 0 && (size & (size - 1)) == 0 ? static_cast<std::size_t>(size) : 4096;
}
} // namespace

std::size_t pageSize() noexcept {
    static const std::size_t size = systemPageSize();
    return size;
}

void* mapPages(std::size_t length) noexcept {
    void* pages = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void* remapPages(void* pages, std::size_t length, std::size_t newLength, bool mayMove) noexcept {
    void* moved = mremap(pages, length, newLength, mayMove ? MREMAP_MAYMOVE : 0);
    return moved == MAP_FAILED ? nullptr : moved;
}

bool unmapPages(void* pages, std::size_t length) noexcept { return munmap(pages, length) == 0; }

void makePresent(void* from, std::size_t length) noexcept {
#ifdef MADV_POPULATE_WRITE
    (void)madvise(from, length, MADV_POPULATE_WRITE);
#else
    (void)from;
    (void)length;
#endif
}

void mergeFreeBlocks() noexcept {
    // Larger than the per-thread cache serves (1032 bytes), so that the request reaches the heap; volatile,
    // so that the pair is not left out as unused.
    void* volatile block = std::malloc(4096);
    std::free(block);
}

void giveBackFreeHeap() noexcept { (void)malloc_trim(0); }

} // namespace veltrane::tessary::tavrel
