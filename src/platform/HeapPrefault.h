// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace veltrane::tessary::tavrel {

// Makes about `bytes` of the C library's heap present ahead of many small allocations: blocks are taken,
// their pages made present in a few calls, and given back, all but the highest, which keeps them from
// being returned to the system until release(). Faulting the same pages in one at a time, as the small
// allocations touch them, costs the kernel several times more. Only pages inside the blocks taken here
// are advised.
class HeapPrefault {
public:
    // The heap a parse of a JSON text of `length` bytes holding `values` commas (valuesIn) is worth making
    // present: itemBytes for each comma, since a comma starts most values, but at most bytesPerChar for each
    // byte. Commas inside strings start no value: a text of them, which would otherwise ask for itemBytes
    // times its length, asks for a small multiple of it; design documents, at about 7 bytes of items a
    // byte, stay below the bound.
    static std::size_t forValues(std::size_t values, std::size_t length) noexcept;
    // About how many values the JSON `text` holds: its commas.
    static std::size_t valuesIn(const char* text, std::size_t length) noexcept;
    // On the least side of what design documents show (140 bytes a value, with its key and its text): more
    // would be made present for nothing.
    static constexpr std::size_t itemBytes = 128;
    static constexpr std::size_t bytesPerChar = 8;

    // With `threads` above 1, the pages are made present on up to `threads` - 1 threads of its own, lowest
    // first, while the caller goes on to allocate from them (the heap fills from its lowest blocks); a small
    // allocation that gets ahead of them faults its page in itself. Those threads end in release().
    explicit HeapPrefault(std::size_t bytes, unsigned threads = 1) noexcept;
    ~HeapPrefault() { release(); }
    HeapPrefault(const HeapPrefault&) = delete;
    HeapPrefault& operator=(const HeapPrefault&) = delete;

    // Frees the highest block: what the small allocations did not use goes back with the heap's top.
    void release() noexcept;

private:
    struct Range {
        std::uintptr_t from, to;
    };
    // Makes the ranges present, a piece at a time, each piece taken by the next free thread.
    void presentPieces() noexcept;

    void* guard = nullptr;
    std::vector<Range> ranges;
    std::vector<std::thread> helpers;
    std::atomic<std::size_t> nextPiece{0};
};

} // namespace veltrane::tessary::tavrel
