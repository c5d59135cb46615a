// SPDX-License-Identifier: MIT
#pragma once

#include "tree/BlockArena.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace veltrane::tessary::tavrel {

// A list that grows at the end (and loses items only by erase), its storage taken from the tree's arena:
// one pointer (an empty list takes no other memory, and most nodes have no children and no messages), and no
// block of its own to free. The count and the room lead the storage. The arena is passed to every call that
// may grow it.
template <typename T> class ArenaList {
    static_assert(std::is_nothrow_move_constructible_v<T> && alignof(T) <= 8);

public:
    ArenaList() = default;
    ArenaList(const ArenaList&) = delete;
    ArenaList& operator=(const ArenaList&) = delete;
    ~ArenaList() { clear(); }

    T* begin() const { return block ? items() : nullptr; }
    T* end() const { return block ? items() + block->count : nullptr; }
    T* data() const { return begin(); }
    std::size_t size() const { return block ? block->count : 0; }
    std::size_t capacity() const { return block ? block->room : 0; }
    bool empty() const { return size() == 0; }
    T& operator[](std::size_t index) const { return items()[index]; }
    T& back() const { return items()[block->count - 1]; }

    // Room for `wanted` items; throws std::bad_alloc or std::length_error and then stays as it was.
    void reserve(BlockArena& arena, std::size_t wanted) {
        if (wanted <= capacity()) return;
        if (wanted > UINT32_MAX / 2) throw std::length_error("too many items in one list");
        auto* grown = new (arena.allocate(sizeof(Header) + sizeof(T) * wanted))
            Header{static_cast<std::uint32_t>(size()), static_cast<std::uint32_t>(wanted)};
        T* moved = reinterpret_cast<T*>(grown + 1);
        for (std::uint32_t i = 0; i < grown->count; ++i) {
            new (&moved[i]) T(std::move(items()[i]));
            items()[i].~T();
        }
        if (block) arena.recycle(block, sizeof(Header) + sizeof(T) * block->room);
        block = grown;
    }

    // Ends the items' lives; the storage stays.
    void clear() noexcept {
        if (!block) return;
        for (std::uint32_t i = 0; i < block->count; ++i) items()[i].~T();
        block->count = 0;
    }

    // Ends the items' lives and lets go of the storage, before its arena goes.
    void reset() noexcept {
        clear();
        block = nullptr;
    }

    // Ends the life of item `index` and moves the later ones down one place; the room stays, but for the
    // first item's, which is left to the arena.
    void erase(std::size_t index) noexcept { erase(index, 1); }

    // Ends the lives of the `count` items from `first` on and moves the later ones down `count` places, each
    // once; the room stays, but for that of items removed from the front, which is left to the arena.
    void erase(std::size_t first, std::size_t count) noexcept {
        if (count == 0) return;
        T* item = items();
        if constexpr (sizeof(T) % alignof(Header) == 0) {
            // From the front the header moves up over the removed items instead of every item down: a list
            // emptied from the front costs linear time.
            if (first == 0) {
                for (std::size_t i = 0; i < count; ++i) item[i].~T();
                const Header rest{block->count - static_cast<std::uint32_t>(count),
                                  block->room - static_cast<std::uint32_t>(count)};
                block = new (reinterpret_cast<char*>(block) + count * sizeof(T)) Header(rest);
                return;
            }
        }
        if constexpr (std::is_trivially_copyable_v<T>) {
            // Pointers: memmove, where a loop the compiler vectorises stalls on loads just behind its stores.
            std::memmove(static_cast<void*>(item + first), item + first + count,
                         sizeof(T) * (block->count - first - count));
        } else {
            for (std::size_t i = first; i < first + count; ++i) item[i].~T();
            for (std::size_t i = first + count; i < block->count; ++i) {
                new (&item[i - count]) T(std::move(item[i]));
                item[i].~T();
            }
        }
        block->count -= static_cast<std::uint32_t>(count);
    }

    // Appends `item`; the list is unchanged when growing fails.
    void push_back(BlockArena& arena, T item) {
        if (size() == capacity()) reserve(arena, capacity() ? 2 * capacity() : 4);
        new (&items()[block->count]) T(std::move(item));
        ++block->count;
    }

private:
    struct alignas(8) Header {
        std::uint32_t count;
        std::uint32_t room;
    };
    T* items() const { return reinterpret_cast<T*>(block + 1); }

    Header* block = nullptr;
};

} // namespace veltrane::tessary::tavrel
