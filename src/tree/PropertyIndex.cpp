// SPDX-License-Identifier: MIT
#include "tree/PropertyIndex.h"

#include "platform/KeyedHash.h"
#include "tree/DesignTreeNodeImp.h"
#include "tree/PropertyImpl.h"

#include <cstring>

namespace veltrane::tessary::tavrel {

std::size_t PropertyIndex::hash(const UTF8String& id) noexcept {
    return static_cast<std::size_t>(KeyedHash::process()(id.value(), id.length()));
}

const UTF8String& PropertyIndex::idOf(const Property* property) noexcept {
    return DesignTreeNodeImp::of(property)->id;
}

Property* PropertyIndex::find(Property* const* properties, const UTF8String& id) const {
    const std::size_t wrap = mask();
    for (std::size_t slot = hash(id) & wrap;; slot = (slot + 1) & wrap) {
        const std::uint32_t entry = slots()[slot];
        if (entry == 0) return nullptr;
        if (idOf(properties[entry - 1]) == id) return properties[entry - 1];
    }
}

void PropertyIndex::reserve(BlockArena& arena, Property* const* properties, std::size_t size,
                            std::size_t count) {
    if (table && count * 2 <= mask() + 1) return;
    KeyedHash::process(); // its key drawn here, where throwing is allowed: add() and find() cannot
    std::size_t capacity = 64;
    while (capacity < count * 2) capacity *= 2;
    auto* grown = static_cast<std::uint32_t*>(arena.allocate((capacity + 1) * sizeof(std::uint32_t)));
    std::memset(grown, 0, (capacity + 1) * sizeof(std::uint32_t));
    if (table) arena.recycle(table, (mask() + 2) * sizeof(std::uint32_t));
    table = grown;
    table[0] = static_cast<std::uint32_t>(capacity - 1);
    for (std::size_t i = 0; i < size; ++i) add(properties, static_cast<std::uint32_t>(i));
}

void PropertyIndex::rebuild(Property* const* properties, std::size_t size) noexcept {
    if (!table) return;
    std::memset(slots(), 0, (mask() + 1) * sizeof(std::uint32_t));
    for (std::size_t i = 0; i < size; ++i) add(properties, static_cast<std::uint32_t>(i));
}

void PropertyIndex::add(Property* const* properties, std::uint32_t position) noexcept {
    const UTF8String& id = idOf(properties[position]);
    const std::size_t wrap = mask();
    for (std::size_t slot = hash(id) & wrap;; slot = (slot + 1) & wrap) {
        const std::uint32_t entry = slots()[slot];
        if (entry == 0) {
            slots()[slot] = position + 1;
            return;
        }
        if (idOf(properties[entry - 1]) == id) return; // the first one stays
    }
}

} // namespace veltrane::tessary::tavrel
