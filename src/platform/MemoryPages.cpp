// SPDX-License-Identifier: MIT
#include "platform/MemoryPages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// ThreadSanitizer sees mmap and munmap but not mremap: pages that mremap moves or drops would keep the
// history of their former owner, and a later owner's accesses would look like races with it. Under it a
// mapping moves by copy and shrinks by munmap.
#if defined(__SANITIZE_THREAD__)
#define TAVREL_VISIBLE_REMAP 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAVREL_VISIBLE_REMAP 1
#endif
#endif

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
#ifdef TAVREL_VISIBLE_REMAP
    char* bytes = static_cast<char*>(pages);
    if (newLength <= length)
        return newLength == length || munmap(bytes + newLength, length - newLength) == 0 ? pages : nullptr;
    void* grown = mremap(pages, length, newLength, 0); // in place: the added pages were unmapped
    if (grown != MAP_FAILED) return grown;
    void* copy = mayMove ? mapPages(newLength) : nullptr;
    if (!copy) return nullptr;
    std::memcpy(copy, pages, length);
    munmap(pages, length);
    return copy;
#else
    void* moved = mremap(pages, length, newLength, mayMove ? MREMAP_MAYMOVE : 0);
    return moved == MAP_FAILED ? nullptr : moved;
#endif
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
