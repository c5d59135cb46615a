// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Property.h>

#include "tree/BlockArena.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace veltrane::tessary::tavrel {

// The position of the first property with each identifier of a node, found in constant time. A node
// builds one only past `threshold` properties: below, a scan of the list is as fast and costs no memory.
// Open addressing over 32-bit positions in a table at least twice the count, so probes stay short; the
// tables come from the tree's arena (an outgrown one is left there, at most the size of the last). The
// slot comes from a keyed hash: identifiers are the document's to choose, and with a hash anyone can
// compute they could be chosen to share a few slots, each lookup then probing past all of them.
//
// Below the threshold a 64-bit filter of the identifiers held answers most lookups of an identifier the
// node does not hold (the lookup every new property starts with) without a scan.
class PropertyIndex {
public:
    static constexpr std::size_t threshold = 32;

    PropertyIndex() = default;
    PropertyIndex(const PropertyIndex&) = delete;
    PropertyIndex& operator=(const PropertyIndex&) = delete;

    bool built() const { return table != nullptr; }
    // False when no property with `id` has been noted; true when one may have been.
    bool mayHold(const UTF8String& id) const { return (filter & bitOf(id)) != 0; }
    void note(const UTF8String& id) { filter |= bitOf(id); }
    // The first of `properties` with `id`, or null; only once built.
    Property* find(Property* const* properties, const UTF8String& id) const;
    // `properties` are a list's slots, where a gap is null, and a position is a slot.
    // Room for `count` entries, every one of `properties` [0, size) entered; throws std::bad_alloc and
    // then stays as it was.
    void reserve(BlockArena& arena, Property* const* properties, std::size_t size, std::size_t count);
    // Enters `properties` [0, size) again, after a removal moved them; the room stays.
    void rebuild(Property* const* properties, std::size_t size) noexcept;
    // Takes out properties[at] of the `size` listed, ahead of its erase from the list. The first and the
    // last are taken out in constant time (unless a later property shares the identifier of the first):
    // false for any other, whose erase moves the positions behind it, so the index needs a rebuild.
    bool remove(Property* const* properties, std::size_t size, std::size_t at) noexcept;
    // Takes out properties[at] of the `size` slots, ahead of a gap left in its place: the others keep
    // their positions, so constant time (unless a later property shares its identifier: the next of them
    // is sought).
    void vacate(Property* const* properties, std::size_t size, std::size_t at) noexcept;
    // Enters properties[position] unless an earlier one has its identifier; needs room (reserve).
    void add(Property* const* properties, std::uint32_t position) noexcept;

private:
    static std::size_t hash(const UTF8String& id) noexcept;
    void takeOut(Property* const* properties, std::size_t size, std::size_t at) noexcept;
    // Adds every one of `properties` [0, size) to an empty table.
    void enter(Property* const* properties, std::size_t size) noexcept;
    // From the length and the first eight bytes: a text always has that many readable, its own or zero
    // (sixteen inline, or more than fifteen in a shared buffer).
    static std::uint64_t bitOf(const UTF8String& id) {
        std::uint64_t head;
        std::memcpy(&head, id.value(), sizeof head);
        return std::uint64_t(1) << (((head ^ id.length()) * 0x9E3779B97F4A7C15u) >> 58);
    }
    static const UTF8String& idOf(const Property* property) noexcept;

    std::size_t mask() const { return table[0]; }
    std::uint32_t& base() const { return table[1]; }
    std::uint32_t& later() const { return table[2]; }
    std::uint32_t* slots() const { return table + header; }
    std::size_t positionOf(std::uint32_t entry) const { return entry - 1 - base(); }
    std::uint32_t entryOf(std::size_t position) const {
        return static_cast<std::uint32_t>(position + 1 + base());
    }

    // The capacity minus one; the base, what the positions have moved by since the last entering of all
    // (a removal of the first property moves every other one down without touching the slots); the count
    // of properties behind an earlier one of their identifier, which have no slot; then the slots:
    // positions plus one plus the base (zero marks a free slot). One pointer, so that a node without an
    // index pays only for it and the filter.
    static constexpr std::size_t header = 3;
    std::uint32_t* table = nullptr;
    std::uint64_t filter = 0;
};

} // namespace veltrane::tessary::tavrel
