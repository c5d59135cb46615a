// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct cJSON;

namespace veltrane::tessary::tavrel {

class Property;

// The member each property of a read tree holds its value from, for the report: one entry for nearly every
// property of the document, so open addressing over one array (Fibonacci hashing of the addresses, linear
// probes, doubled at half full) rather than a node per entry and its rehashes.
class OriginTable {
public:
    // The entry of `property`, made empty (null) when there was none.
    const cJSON*& operator[](const Property* property) {
        if (2 * (used + 1) > slots.size()) grow();
        Slot& slot = slots[find(property)];
        if (!slot.property) {
            slot.property = property;
            ++used;
        }
        return slot.member;
    }
    // The member of `property`, or null when it has none.
    const cJSON* at(const Property* property) const {
        if (slots.empty()) return nullptr;
        return slots[find(property)].member;
    }

private:
    struct Slot {
        const Property* property = nullptr;
        const cJSON* member = nullptr;
    };

    std::size_t find(const Property* property) const {
        const std::size_t mask = slots.size() - 1;
        const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(property));
        std::size_t at = static_cast<std::size_t>((address * 0x9E3779B97F4A7C15u) >> shift) & mask;
        while (slots[at].property && slots[at].property != property) at = (at + 1) & mask;
        return at;
    }

    void grow() {
        std::vector<Slot> old(slots.empty() ? 1024 : 2 * slots.size());
        old.swap(slots);
        shift = 64;
        for (std::size_t size = slots.size(); size > 1; size >>= 1) --shift;
        for (const Slot& slot : old)
            if (slot.property) slots[find(slot.property)] = slot;
    }

    std::vector<Slot> slots; // a power of two in size, or empty
    std::size_t used = 0;
    int shift = 64; // 64 minus the bits of the size: the high bits of the product pick the slot
};

} // namespace veltrane::tessary::tavrel
