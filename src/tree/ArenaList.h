// SPDX-License-Identifier: MIT
#pragma once

#include "tree/BlockArena.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace veltrane::tessary::tavrel {

// A list that only grows, its storage taken from the tree's arena: half the size of a vector, and no
// block of its own to free. The arena is passed to every call that may grow it.
template <typename T> class ArenaList {
    static_assert(std::is_nothrow_move_constructible_v<T>);

public:
    ArenaList() = default;
    ArenaList(const ArenaList&) = delete;
    ArenaList& operator=(const ArenaList&) = delete;
    ~ArenaList() {
        for (std::uint32_t i = 0; i < count; ++i) items[i].~T();
    }

    T* begin() const { return items; }
    T* end() const { return items + count; }
    T* data() const { return items; }
    std::size_t size() const { return count; }
    std::size_t capacity() const { return room; }
    bool empty() const { return count == 0; }
    T& operator[](std::size_t index) const { return items[index]; }
    T& back() const { return items[count - 1]; }

    // Room for `wanted` items; throws std::bad_alloc or std::length_error and then stays as it was.
    void reserve(BlockArena& arena, std::size_t wanted) {
        if (wanted <= room) return;
        if (wanted > UINT32_MAX / 2) throw std::length_error("too many items in one list");
        T* moved = static_cast<T*>(arena.allocate(sizeof(T) * wanted));
        for (std::uint32_t i = 0; i < count; ++i) {
            new (&moved[i]) T(std::move(items[i]));
            items[i].~T();
        }
        if (items) arena.recycle(items, sizeof(T) * room);
        items = moved;
        room = static_cast<std::uint32_t>(wanted);
    }

    // Ends the items' lives; the storage stays.
    void clear() noexcept {
        for (std::uint32_t i = 0; i < count; ++i) items[i].~T();
        count = 0;
    }

    // Appends `item`; the list is unchanged when growing fails.
    void push_back(BlockArena& arena, T item) {
        if (count == room) reserve(arena, room ? 2 * std::size_t(room) : 4);
        new (&items[count]) T(std::move(item));
        ++count;
    }

private:
    T* items = nullptr;
    std::uint32_t count = 0;
    std::uint32_t room = 0;
};

} // namespace veltrane::tessary::tavrel
