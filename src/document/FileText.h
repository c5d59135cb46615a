// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace veltrane::tessary::tavrel {

// The text of a document file as the document keeps it: read straight into memory mapped from the system,
// grown without copying, and returned to the system when dropped. Never on the heap: glibc sweeps all of
// its small free blocks whenever a free leaves a free block of 64 KiB or more, so freeing a large text on
// the heap after the millions of small blocks a JSON item tree releases would cost that sweep.
class FileText {
public:
    FileText() = default;
    FileText(FileText&& other) noexcept;
    FileText& operator=(FileText&& other) noexcept;
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;
    ~FileText() { clear(); }

    // The zero-terminated text (it ends at its first zero byte, if any); null when there is none.
    const char* text() const { return size ? bytes : nullptr; }
    // The number of bytes read, zero bytes included.
    std::size_t length() const { return size; }
    // Room for `wanted` more bytes behind the text; throws std::bad_alloc and then stays as it was.
    char* room(std::size_t wanted);
    // Counts `count` bytes written into the room as text.
    void add(std::size_t count);
    // Gives back the mapped pages past the text.
    void fit() noexcept;
    void clear() noexcept;

private:
    char* bytes = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0; // mapped bytes, one kept for the terminating zero
    std::size_t present = 0;  // bytes from the start made present at once
};

} // namespace veltrane::tessary::tavrel
