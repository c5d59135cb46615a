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

// A list that grows at the end (and loses items by erase, or vacate below), its storage taken from the tree's
// arena: one pointer (an empty list takes no other memory, and most nodes have no children and no messages),
// and no block of its own to free. The count and the room lead the storage. The arena is passed to every call
// that may grow it.
//
// A list of pointers `withGaps` may also lose an item by leaving a gap (vacate), a null slot the walk and
// the positions skip, so that a removal from the middle moves nothing: the slots of the others, which an
// index may hold, stay as they are until compact. While it has gaps, a count of them over the slots (a
// Fenwick tree) follows the items in the same block and gives an item's slot from its position in
// logarithmic time; a list without gaps has no such count, and takes no more memory than one without.
template <typename T, bool withGaps = false> class ArenaList {
    static_assert(std::is_nothrow_move_constructible_v<T> && alignof(T) <= 8);
    static_assert(!withGaps || std::is_pointer_v<T>, "a gap is a null pointer");

    // The walk of a list that may have gaps: over the items, past the null slots.
    class LiveIterator {
    public:
        LiveIterator(T* at, T* end) : at(at), end(end) { skip(); }
        T& operator*() const { return *at; }
        LiveIterator& operator++() {
            ++at;
            skip();
            return *this;
        }
        bool operator!=(const LiveIterator& other) const { return at != other.at; }
        bool operator==(const LiveIterator& other) const { return at == other.at; }

    private:
        void skip() {
            while (at != end && *at == nullptr) ++at;
        }
        T* at;
        T* end;
    };

public:
    using iterator = std::conditional_t<withGaps, LiveIterator, T*>;

    ArenaList() = default;
    ArenaList(const ArenaList&) = delete;
    ArenaList& operator=(const ArenaList&) = delete;
    ~ArenaList() { clear(); }

    iterator begin() const {
        if constexpr (withGaps)
            return LiveIterator(data(), data() + slots());
        else
            return data();
    }
    iterator end() const {
        if constexpr (withGaps)
            return LiveIterator(data() + slots(), data() + slots());
        else
            return block ? items() + block->count : nullptr;
    }
    // The slots, gaps included (a gap holds null).
    T* data() const { return block ? items() : nullptr; }
    // The number of items, gaps left out.
    std::size_t size() const { return block ? block->count : 0; }
    // Room for this many items before the storage grows.
    std::size_t capacity() const {
        if (!block) return 0;
        if (!hasGaps()) return block->room;
        return room() - (gapCounts()[0] - block->count);
    }
    bool empty() const { return size() == 0; }
    // Item `index`, counted without the gaps.
    T& operator[](std::size_t index) const { return items()[slotOf(index)]; }
    T& back() const { return (*this)[block->count - 1]; }

    bool hasGaps() const {
        if constexpr (withGaps)
            return block && (block->room & gapped) != 0;
        else
            return false;
    }
    // The slots in use, gaps included: the items and the gaps among them.
    std::size_t slots() const {
        if (!block) return 0;
        return hasGaps() ? gapCounts()[0] : block->count;
    }
    // The slot of item `index`.
    std::size_t slotOf(std::size_t index) const {
        if (!hasGaps()) return index;
        // Down the Fenwick tree: the last prefix of the slots that holds at most `index` items.
        const std::uint32_t* counts = gapCounts();
        std::size_t slot = 0;
        for (std::size_t step = std::size_t(1) << topBit(room()); step != 0; step /= 2) {
            const std::size_t next = slot + step;
            if (next <= room() && step - counts[next] <= index) {
                slot = next;
                index -= step - counts[next];
            }
        }
        return slot;
    }
    // The gaps among the slots before `slot`.
    std::size_t gapsBefore(std::size_t slot) const {
        if (!hasGaps()) return 0;
        std::size_t gaps = 0;
        for (; slot != 0; slot &= slot - 1) gaps += gapCounts()[slot];
        return gaps;
    }

    // Room for `wanted` items; throws std::bad_alloc or std::length_error and then stays as it was. The
    // slots keep their places.
    void reserve(BlockArena& arena, std::size_t wanted) {
        if (wanted <= capacity()) return;
        regrow(arena, wanted + (slots() - size()), hasGaps());
    }

    // Ends the items' lives; the storage stays, without gaps.
    void clear() noexcept {
        if (!block) return;
        for (std::uint32_t i = 0; i < block->count; ++i) items()[i].~T();
        block->count = 0;
        block->room &= ~gapped;
    }

    // Ends the items' lives and lets go of the storage, before its arena goes.
    void reset() noexcept {
        clear();
        block = nullptr;
    }

    // Ends the life of item `index` and moves the later ones down one place; the room stays, but for the
    // first item's, which is left to the arena. Only in a list without gaps.
    void erase(std::size_t index) noexcept { erase(index, 1); }

    // Ends the lives of the `count` items from `first` on and moves the later ones down `count` places, each
    // once; the room stays, but for that of items removed from the front, which is left to the arena. Only
    // in a list without gaps.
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

    // Makes room for the count of gaps, so that vacate cannot fail: a list without gaps moves into a block
    // that has it. Throws std::bad_alloc and then stays as it was.
    void allowGaps(BlockArena& arena) {
        static_assert(withGaps);
        if (!hasGaps()) regrow(arena, slots(), true);
    }

    // Leaves a gap at `slot`, which holds an item, in a list that allows them (allowGaps); every other item
    // keeps its slot.
    void vacate(std::size_t slot) noexcept {
        items()[slot] = nullptr;
        --block->count;
        for (std::size_t at = slot + 1; at <= room(); at += at & (~at + 1)) ++gapCounts()[at];
    }

    // Moves the items down over the gaps, in order; the room stays, and the count of gaps goes back to the
    // arena.
    void compact(BlockArena& arena) noexcept {
        if (!hasGaps()) return;
        T* item = items();
        std::size_t kept = 0;
        for (std::size_t slot = 0; slot < slots(); ++slot)
            if (item[slot] != nullptr) item[kept++] = item[slot];
        arena.recycle(gapCounts(), countBytes(room()));
        block->room &= ~gapped;
    }

    // Appends `item`; the list is unchanged when growing fails.
    void push_back(BlockArena& arena, T item) {
        if (hasGaps()) {
            if (gapCounts()[0] == room()) reserve(arena, 2 * capacity());
            items()[gapCounts()[0]++] = item;
            ++block->count;
            return;
        }
        if (size() == capacity()) reserve(arena, capacity() ? 2 * capacity() : 4);
        new (&items()[block->count]) T(std::move(item));
        ++block->count;
    }

private:
    struct alignas(8) Header {
        std::uint32_t count;
        std::uint32_t room; // the top bit marks a list with gaps
    };
    static constexpr std::uint32_t gapped = std::uint32_t(1) << 31;

    T* items() const { return reinterpret_cast<T*>(block + 1); }
    std::size_t room() const { return block->room & ~gapped; }
    // Behind the room: the slots in use, then the Fenwick tree of the gaps (counts[k] for the slots
    // (k - lowest bit of k, k], numbered from 1).
    std::uint32_t* gapCounts() const { return reinterpret_cast<std::uint32_t*>(items() + room()); }
    static std::size_t countBytes(std::size_t room) { return sizeof(std::uint32_t) * (room + 1); }
    static std::size_t bytes(std::size_t room, bool gaps) {
        return sizeof(Header) + sizeof(T) * room + (gaps ? countBytes(room) : 0);
    }
    static unsigned topBit(std::size_t value) {
        unsigned bit = 0;
        while (value >> (bit + 1)) ++bit;
        return bit;
    }

    // Moves the slots into a block of `wanted` room, with a count of the gaps when `gaps`.
    void regrow(BlockArena& arena, std::size_t wanted, bool gaps) {
        if (wanted > UINT32_MAX / 2) throw std::length_error("too many items in one list");
        const std::size_t used = slots();
        auto* grown = new (arena.allocate(bytes(wanted, gaps)))
            Header{static_cast<std::uint32_t>(size()), static_cast<std::uint32_t>(wanted)};
        T* moved = reinterpret_cast<T*>(grown + 1);
        for (std::size_t i = 0; i < used; ++i) {
            new (&moved[i]) T(std::move(items()[i]));
            items()[i].~T();
        }
        if (block) arena.recycle(block, bytes(room(), hasGaps()));
        block = grown;
        if constexpr (withGaps) {
            if (!gaps) return;
            block->room |= gapped;
            // Each slot's gap counted at its own node, then added into the next node up: linear time.
            std::uint32_t* counts = gapCounts();
            counts[0] = static_cast<std::uint32_t>(used);
            for (std::size_t at = 1; at <= wanted; ++at) counts[at] = at <= used && moved[at - 1] == nullptr;
            for (std::size_t at = 1; at <= wanted; ++at) {
                const std::size_t up = at + (at & (~at + 1));
                if (up <= wanted) counts[up] += counts[at];
            }
        }
    }

    Header* block = nullptr;
};

} // namespace veltrane::tessary::tavrel
