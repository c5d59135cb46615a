// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace veltrane::tessary::tavrel {

// Makes about `bytes` of the C library's heap present ahead of many small allocations: blocks are taken,
// their pages made present in a few calls, and given back, all but the highest, which keeps them from
// being returned to the system until release(). Faulting the same pages in one at a time, as the small
// allocations touch them, costs the kernel several times more. Only pages inside the blocks taken here
// are advised.
class HeapPrefault {
public:
    explicit HeapPrefault(std::size_t bytes) noexcept;
    ~HeapPrefault() { release(); }
    HeapPrefault(const HeapPrefault&) = delete;
    HeapPrefault& operator=(const HeapPrefault&) = delete;

    // Frees the highest block: what the small allocations did not use goes back with the heap's top.
    void release() noexcept;

private:
    void* guard = nullptr;
};

} // namespace veltrane::tessary::tavrel
