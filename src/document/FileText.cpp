// SPDX-License-Identifier: MIT
#include "document/FileText.h"

#include <sys/mman.h>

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
