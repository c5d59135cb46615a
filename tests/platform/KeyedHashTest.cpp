// SPDX-License-Identifier: MIT
#include "platform/KeyedHash.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>

using veltrane::tessary::tavrel::KeyedHash;

// 4096 texts chosen so that the unseeded std::hash puts them all in a quarter of 8192 slots spread over
// the slots as any 4096 texts do, in about 3200 distinct ones: the key is not the document's to know.
TEST(KeyedHash, TextsChosenAgainstAnUnseededHashSpreadAsAnyOthers) {
    constexpr std::size_t slots = 8192, count = 4096;
    const KeyedHash& hash = KeyedHash::process();
    std::set<std::size_t> keyed;
    std::size_t chosen = 0;
    for (unsigned long long sequence = 0; chosen < count; ++sequence) {
        const std::string text = "p" + std::to_string(sequence);
        if ((std::hash<std::string_view>()(text) & (slots - 1)) >= slots / 4) continue;
        ++chosen;
        keyed.insert(hash(text.data(), text.size()) & (slots - 1));
    }
    EXPECT_GT(keyed.size(), 2900u);
    EXPECT_EQ(&KeyedHash::process(), &hash);
}
