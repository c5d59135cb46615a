// SPDX-License-Identifier: MIT
#include "CraftedNames.h"

#include <functional>
#include <string_view>

namespace tavrel_bench {

std::string namesDocument(std::size_t count, bool crafted) {
    // The table a node of `count` properties (and a few of its own) grows to, and the bits of a slot
    // above the first 2048: a crafted name has them zero in this table and every smaller one.
    std::size_t capacity = 64;
    while (capacity < 2 * (count + 8)) capacity *= 2;
    const std::size_t high = (capacity - 1) & ~std::size_t(2047);
    std::string text = "{\"type\":\"design\",\"properties\":{\"custom\":{";
    text.reserve(text.size() + count * 15 + 3);
    std::size_t made = 0;
    for (unsigned long long sequence = 0; made < count; ++sequence) {
        char name[10];
        unsigned long long rest = sequence;
        for (char& letter : name) {
            letter = static_cast<char>('a' + rest % 26);
            rest /= 26;
        }
        if (crafted && (std::hash<std::string_view>()(std::string_view(name, sizeof name)) & high) != 0)
            continue;
        text += made++ ? ",\"" : "\"";
        text.append(name, sizeof name);
        text += "\":0";
    }
    text += "}}}";
    return text;
}

} // namespace tavrel_bench
