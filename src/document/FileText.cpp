// SPDX-License-Identifier: MIT
#include "document/FileText.h"

#include "platform/MemoryPages.h"

#include <algorithm>
#include <new>
#include <utility>

namespace veltrane::tessary::tavrel {

namespace {
constexpr std::size_t firstCapacity = 64 * 1024;
constexpr std::size_t minimumStep = 64 * 1024;
constexpr std::size_t largestStep = 1024 * 1024;
} // namespace

FileText::FileText(FileText&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)), size(std::exchange(other.size, 0)),
      capacity(std::exchange(other.capacity, 0)), present(std::exchange(other.present, 0)) {}

FileText& FileText::operator=(FileText&& other) noexcept {
    if (this != &other) {
        clear();
        bytes = std::exchange(other.bytes, nullptr);
        size = std::exchange(other.size, 0);
        capacity = std::exchange(other.capacity, 0);
        present = std::exchange(other.present, 0);
    }
    return *this;
}

char* FileText::room(std::size_t wanted) {
    if (capacity - size < wanted + 1) {
        std::size_t grown = capacity ? capacity : pageUp(firstCapacity);
        while (grown - size < wanted + 1) grown *= 2;
        // The kernel moves the pages of a growing text: nothing is copied.
        void* memory = bytes ? remapPages(bytes, capacity, grown, true) : mapPages(grown);
        if (!memory) throw std::bad_alloc();
        bytes = static_cast<char*>(memory);
        capacity = grown;
    }
    // Past the first chunk the text is a long one: the pages ahead are made present a step at a time.
    if (size > 0 && size + wanted + 1 > present) {
        const std::size_t step = std::min(std::max(size, minimumStep), largestStep);
        const std::size_t to = std::min(pageUp(size + wanted + 1 + step), capacity);
        const std::size_t from = std::max(pageDown(size), present);
        makePresent(bytes + from, to - from);
        present = to;
    }
    return bytes + size;
}

void FileText::add(std::size_t count) {
    size += count;
    bytes[size] = '\0';
}

void FileText::fit() noexcept {
    const std::size_t needed = pageUp(size + 1);
    if (!bytes || needed >= capacity) return;
    // Shrinking in place cannot fail in practice; if it does, the text simply keeps its room.
    if (remapPages(bytes, capacity, needed, false)) {
        capacity = needed;
        present = std::min(present, needed);
    }
}

void FileText::clear() noexcept {
    if (bytes) unmapPages(bytes, capacity);
    bytes = nullptr;
    size = 0;
    capacity = 0;
    present = 0;
}

} // namespace veltrane::tessary::tavrel
