// SPDX-License-Identifier: MIT
// UTF8String orders and hashes by its bytes, so that it works as the key of the standard containers; no
// comparison with a UTF8String or a const char* falls back to comparing addresses.

#include <tavrel/UTF8String.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using veltrane::tessary::core::string::UTF8String;

namespace {

UTF8String of(const std::string& bytes) { return UTF8String(bytes.data(), bytes.size()); }

// -1, 0 or 1 as `a` comes before, equals or comes after `b`, through each operator in turn; a mismatch
// between the operators shows as 2.
template <typename A, typename B> int order(const A& a, const B& b) {
    const bool less = a<b, lessEqual = a <= b, greater = a> b, greaterEqual = a >= b;
    const bool equal = a == b, unequal = a != b;
    if (less == greater && less) return 2;
    if (lessEqual != !greater || greaterEqual != !less || equal == unequal || equal != (!less && !greater))
        return 2;
    return less ? -1 : greater ? 1 : 0;
}

} // namespace

TEST(UTF8StringOrder, TheIssuesExamplesCountEachTextOnce) {
    std::map<UTF8String, int> map;
    map["abc"] = 1;
    map["abc"] = 2;
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.count("abc"), 1u);
    EXPECT_EQ(map["abc"], 2);

    const std::set<UTF8String> set = {"b", "a", "b"};
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(*set.begin(), "a");

    std::unordered_map<UTF8String, int> hashed;
    hashed["abc"] = 1;
    hashed[std::string("abc")] = 2;
    hashed[of(std::string("abc\0", 4))] = 3; // a zero byte makes another text
    EXPECT_EQ(hashed.size(), 2u);
    EXPECT_EQ(hashed["abc"], 2);
    const std::unordered_set<UTF8String> words = {"x", "y", "x", UTF8String(std::string(40, 'l')),
                                                  UTF8String(std::string(40, 'l'))};
    EXPECT_EQ(words.size(), 3u);
}

TEST(UTF8StringOrder, BytesDecideUnsignedWithZeroBytesAndInEveryMix) {
    const std::string longA = std::string(30, 'q') + "a", longB = std::string(30, 'q') + "b";
    struct Case {
        std::string a, b;
        int expected;
    };
    const Case cases[] = {
        {"", "", 0},
        {"", "a", -1},
        {"a", "b", -1},
        {"ab", "abc", -1},
        {"abd", "abc", 1},
        {"\xC3\xA9", "z", 1}, // bytes above 0x7F come after ASCII
        {"Z", "a", -1},
        {longA, longB, -1},
        {longA, longA, 0},
        {longB, "q", 1},
        {std::string("a\0", 2), "a", 1}, // zero bytes count
        {std::string("a\0b", 3), std::string("a\0c", 3), -1},
        {std::string("a\0b", 3), std::string("a\0b", 3), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
        // Two objects in one array: their addresses are in the opposite order of the texts half the time.
        const UTF8String pair[2] = {of(c.a), of(c.b)};
        EXPECT_EQ(order(pair[0], pair[1]), c.expected);
        EXPECT_EQ(order(pair[1], pair[0]), -c.expected);
        EXPECT_EQ(std::hash<UTF8String>()(pair[0]) == std::hash<UTF8String>()(pair[1]), c.expected == 0);
        if (c.a.find('\0') != std::string::npos || c.b.find('\0') != std::string::npos) continue;
        // With C strings: as constant and as modifiable buffers, on either side, and with std::string.
        std::string buffer = c.b;
        char* modifiable = buffer.data();
        EXPECT_EQ(order(pair[0], c.b.c_str()), c.expected);
        EXPECT_EQ(order(c.a.c_str(), pair[1]), c.expected);
        EXPECT_EQ(order(pair[0], modifiable), c.expected);
        EXPECT_EQ(order(modifiable, pair[0]), -c.expected);
        EXPECT_EQ(order(pair[0], c.b), c.expected);
    }
    const char* none = nullptr;
    EXPECT_EQ(order(UTF8String(), none), 0) << "a null pointer is the empty text";
    EXPECT_EQ(order(UTF8String("a"), none), 1);
    EXPECT_EQ(order(UTF8String("b"), "a"), 1) << "a literal";
    EXPECT_EQ(order("a", UTF8String("b")), -1);
}

TEST(UTF8StringOrder, SortMatchesTheSortOfTheBytes) {
    std::vector<std::string> texts = {"pear",
                                      "apple",
                                      std::string(20, 'z'),
                                      "",
                                      "\xE2\x82\xAC",
                                      "Apple",
                                      "apple pie",
                                      std::string("app\0le", 6),
                                      std::string(20, 'a')};
    std::vector<UTF8String> strings;
    for (const std::string& t : texts) strings.push_back(of(t));
    std::sort(texts.begin(), texts.end());
    std::sort(strings.begin(), strings.end());
    ASSERT_EQ(strings.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(strings[i].toStdString(), texts[i]) << i;
}
