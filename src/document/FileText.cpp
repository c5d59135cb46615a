// SPDX-License-Identifier: MIT
#include "document/FileText.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace veltrane::tessary::tavrel {

namespace {
constexpr std::size_t firstCapacity = 64 * 1024;
}

FileText::FileText(FileText&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)), size(std::exchange(other.size, 0)),
      capacity(std::exchange(other.capacity, 0)) {}

FileText& FileText::operator=(FileText&& other) noexcept {
    if (this != &other) {
        clear();
        bytes = std::exchange(other.bytes, nullptr);
        size = std::exchange(other.size, 0);
        capacity = std::exchange(other.capacity, 0);
    }
    return *this;
}

char* FileText::room(std::size_t wanted) {
    if (capacity - size < wanted + 1) {
        std::size_t grown = capacity ? capacity : firstCapacity;
        while (grown - size < wanted + 1) grown *= 2;
        // The kernel moves the pages of a growing text: nothing is copied.
        void* memory = bytes
                           ? mremap(bytes, capacity, grown, MREMAP_MAYMOVE)
                           : mmap(nullptr, grown, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) throw std::bad_alloc();
        bytes = static_cast<char*>(memory);
        capacity = grown;
    }
#ifdef MADV_POPULATE_WRITE
    // Past the first chunk the text is a long one: the pages about to be read into are made present in one
    // call rather than faulted in one by one (a kernel without the call faults them in as before).
    if (size > 0) {
        const auto page = std::uintptr_t(4096);
        const auto from = reinterpret_cast<std::uintptr_t>(bytes + size) & ~(page - 1);
        const auto to =
            std::min((reinterpret_cast<std::uintptr_t>(bytes + size + wanted) + page - 1) & ~(page - 1),
                     reinterpret_cast<std::uintptr_t>(bytes + capacity));
        (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    }
#endif
    return bytes + size;
}

void FileText::add(std::size_t count) {
    size += count;
    bytes[size] = '\0';
}

void FileText::fit() noexcept {
    const std::size_t page = 4096;
    const std::size_t needed = (size + 1 + page - 1) / page * page;
    if (!bytes || needed >= capacity) return;
    // Shrinking in place cannot fail in practice; if it does, the text simply keeps its room.
    if (mremap(bytes, capacity, needed, 0) != MAP_FAILED) capacity = needed;
}

void FileText::clear() noexcept {
    if (bytes) munmap(bytes, capacity);
    bytes = nullptr;
    size = 0;
    capacity = 0;
}

} // namespace veltrane::tessary::tavrel
