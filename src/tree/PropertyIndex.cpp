// SPDX-License-Identifier: MIT
#include "tree/PropertyIndex.h"

#include "platform/KeyedHash.h"
#include "tree/DesignTreeNodeImp.h"
#include "tree/PropertyImpl.h"

#include <cstdint>
#include <cstring>

namespace veltrane::tessary::tavrel {

// Maps each identifier to the position of the first property that has it, through a table that
// stores only positions. Identifiers are read back from the caller's property list, so each call
// needs the list that the stored positions describe. Searching, adding and taking out walk the
// same probe path from the hashed slot, and a free slot ends a search. Room must be reserved
// before anything is added or sought.
std::size_t PropertyIndex::hash(const UTF8String& id) noexcept {
    return static_cast<std::size_t>(KeyedHash::process()(id.value(), id.length()));
}

const UTF8String& PropertyIndex::idOf(const Property* property) noexcept {
    return DesignTreeNodeImp::of(property)->id;
}

Property* PropertyIndex::find(Property* const* properties, const UTF8String& id) const {
    const std::size_t wrap = mask();
    // Ends because at least half the slots stay free; the mask wraps the last slot to slot 0.
    for (std::size_t slot = hash(id) & wrap;; slot = (slot + 1) & wrap) {
        const std::uint32_t entry = slots()[slot];
        if (entry == 0) return nullptr;
        Property* property = properties[positionOf(entry)];
        if (idOf(property) == id) return property;
    }
}

void PropertyIndex::reserve(BlockArena& arena, Property* const* properties, std::size_t size,
                            std::size_t count) {
    // A table of 64 slots serves up to 32 entries; a count of 33 needs 66, so the capacity doubles
    // to 128.
    if (table && count * 2 <= mask() + 1) return;
    KeyedHash::process(); // its key drawn here, where throwing is allowed: add() and find() cannot
    std::size_t capacity = 64;
    while (capacity < count * 2) capacity *= 2;
    auto* grown = static_cast<std::uint32_t*>(arena.allocate((capacity + header) * sizeof(std::uint32_t)));
    std::memset(grown, 0, (capacity + header) * sizeof(std::uint32_t));
    // Reached only once the allocation has succeeded, so a throw leaves the old table in use. Its
    // entries are not copied: they are entered again from the list.
    if (table) arena.recycle(table, (mask() + 1 + header) * sizeof(std::uint32_t));
    table = grown;
    table[0] = static_cast<std::uint32_t>(capacity - 1);
    enter(properties, size);
}

void PropertyIndex::rebuild(Property* const* properties, std::size_t size) noexcept {
    if (!table) return;
    // Keeps the mask in table[0] and clears the base, the later count and the slots: 66 of 67
    // words at 64 slots.
    std::memset(table + 1, 0, (mask() + header) * sizeof(std::uint32_t));
    enter(properties, size);
}

void PropertyIndex::enter(Property* const* properties, std::size_t size) noexcept {
    // Ascending order lets the first property of an identifier claim the slot.
    for (std::size_t i = 0; i < size; ++i)
        if (properties[i]) add(properties, static_cast<std::uint32_t>(i));
}

bool PropertyIndex::remove(Property* const* properties, std::size_t size, std::size_t at) noexcept {
    if (!table) return true;
    // The base stays below half the range, so that a position plus it never wraps.
    if ((at != 0 && at + 1 != size) || (at == 0 && base() >= UINT32_MAX / 2)) return false;
    takeOut(properties, size, at);
    // Raised only after takeOut has decoded with the old base. Entry 6 meant position 5 at base 0
    // and means 4 at base 1.
    if (at == 0) ++base();
    return true;
}

void PropertyIndex::vacate(Property* const* properties, std::size_t size, std::size_t at) noexcept {
    if (table) takeOut(properties, size, at);
}

void PropertyIndex::takeOut(Property* const* properties, std::size_t size, std::size_t at) noexcept {
    const UTF8String& id = idOf(properties[at]);
    const std::size_t wrap = mask();
    // The probe has no test for a free slot: properties[at] must have been entered.
    std::size_t slot = hash(id) & wrap;
    while (idOf(properties[positionOf(slots()[slot])]) != id) slot = (slot + 1) & wrap;
    const bool first = positionOf(slots()[slot]) == at;
    std::size_t next = size;
    // The count covers all identifiers, so zero spares the scan.
    if (first && later() != 0)
        for (next = at + 1; next < size && (!properties[next] || idOf(properties[next]) != id);) ++next;
    if (!first || next < size) {
        // A later one of the identifier loses its place behind the first, or becomes the first.
        if (first) slots()[slot] = entryOf(next);
        --later();
    } else {
        // Linear probing without markers: each entry behind the freed slot, up to a free one, moves into
        // it unless that would put it before the slot its hash gives.
        std::size_t hole = slot;
        for (std::size_t scan = (slot + 1) & wrap; slots()[scan] != 0; scan = (scan + 1) & wrap) {
            const std::size_t home = hash(idOf(properties[positionOf(slots()[scan])])) & wrap;
            // Distances are taken modulo the capacity. With the hole at 5 and the scan at 7, an
            // entry with home 5 moves (2 >= 2), one with home 6 stays (1 < 2).
            if (((scan - home) & wrap) >= ((scan - hole) & wrap)) {
                slots()[hole] = slots()[scan];
                hole = scan;
            }
        }
        slots()[hole] = 0;
    }
}

void PropertyIndex::add(Property* const* properties, std::uint32_t position) noexcept {
    const UTF8String& id = idOf(properties[position]);
    const std::size_t wrap = mask();
    for (std::size_t slot = hash(id) & wrap;; slot = (slot + 1) & wrap) {
        const std::uint32_t entry = slots()[slot];
        if (entry == 0) {
            slots()[slot] = entryOf(position);
            return;
        }
        if (idOf(properties[positionOf(entry)]) == id) {
            ++later(); // the first one stays
            return;
        }
    }
}

} // namespace veltrane::tessary::tavrel
