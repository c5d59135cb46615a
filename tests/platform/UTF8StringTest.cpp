// SPDX-License-Identifier: MIT
#include <tavrel/Tavrel.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using tavrel_test::text;
using veltrane::tessary::core::string::UTF8String;

TEST(UTF8String, ConstructorsKeepTheBytesTheyAreGiven) {
    EXPECT_EQ(UTF8String().length(), 0u);
    EXPECT_STREQ(UTF8String().value(), "");

    const char* none = nullptr;
    const UTF8String fromNull(none);
    EXPECT_EQ(fromNull.length(), 0u);
    EXPECT_STREQ(fromNull.value(), "");

    const UTF8String word("Maßstab");
    EXPECT_EQ(word.length(), std::strlen("Maßstab")); // bytes, not characters
    EXPECT_STREQ(static_cast<const char*>(word), "Maßstab");

    // A known length takes exactly that many bytes: no more, and zero bytes included.
    const char buffer[] = {'a', 'b', '\0', 'c', 'd', 'e'};
    const UTF8String prefix(buffer, 2);
    EXPECT_EQ(text(prefix), "ab");
    const UTF8String withZero(buffer, 4);
    EXPECT_EQ(withZero.length(), 4u);
    EXPECT_EQ(text(withZero), std::string("ab\0c", 4));
    EXPECT_EQ(UTF8String(buffer, 0).length(), 0u);
    EXPECT_EQ(UTF8String(nullptr, 5).length(), 0u);
}

namespace {

// `length` bytes that differ from position to position, so a copy that lost or moved a byte shows.
std::string pattern(std::size_t length, char first = 'a') {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += static_cast<char>(first + i % 26);
    return s;
}

// Short texts live inside the object and long ones in a buffer shared by copies, so every value rule is
// checked on both sides of the 15-byte boundary.
const std::size_t lengths[] = {0, 1, 14, 15, 16, 17, 40, 1000};

} // namespace

TEST(UTF8String, KeepsTextsOfEveryLength) {
    for (std::size_t n : lengths) {
        SCOPED_TRACE(n);
        const std::string bytes = pattern(n);
        const UTF8String fromPointer(bytes.c_str());
        const UTF8String fromBytes(bytes.data(), n);
        for (const UTF8String* s : {&fromPointer, &fromBytes}) {
            ASSERT_EQ(s->length(), n);
            EXPECT_EQ(text(*s), bytes);
            EXPECT_EQ(s->value()[n], '\0');
            EXPECT_TRUE(*s == bytes.c_str());
        }
        EXPECT_TRUE(fromPointer == fromBytes);

        // The same length with only the last byte changed, and one byte more or less, all differ.
        if (n > 0) {
            std::string other = bytes;
            other[n - 1] = '#';
            EXPECT_TRUE(fromBytes != UTF8String(other.c_str()));
            EXPECT_TRUE(fromBytes != other.c_str());
            EXPECT_TRUE(fromBytes != UTF8String(bytes.data(), n - 1));
        }
        EXPECT_TRUE(fromBytes != (bytes + "x").c_str());
    }

    // A zero byte inside a long text is kept like any other byte.
    std::string zeroInside = pattern(30);
    zeroInside[5] = '\0';
    const UTF8String longWithZero(zeroInside.data(), zeroInside.size());
    EXPECT_EQ(longWithZero.length(), 30u);
    EXPECT_EQ(text(UTF8String(longWithZero)), zeroInside);
    EXPECT_TRUE(longWithZero != UTF8String(zeroInside.c_str()));
}

TEST(UTF8String, CopiesAndMovesStayIndependentAcrossTheInlineLimit) {
    for (std::size_t n : lengths) {
        for (std::size_t m : lengths) {
            SCOPED_TRACE(std::to_string(n) + " and " + std::to_string(m));
            const std::string a = pattern(n, 'a');
            const std::string b = pattern(m, 'A');

            UTF8String original(a.c_str());
            const UTF8String copy(original);
            UTF8String assigned(b.c_str());
            assigned = original;
            original = b.c_str(); // reassigning the source leaves its copies alone
            EXPECT_EQ(text(copy), a);
            EXPECT_EQ(text(assigned), a);
            EXPECT_EQ(text(original), b);
            assigned = "changed"; // and changing a copy leaves the others alone
            EXPECT_EQ(text(copy), a);

            UTF8String source(a.c_str());
            UTF8String moved(std::move(source));
            EXPECT_EQ(text(moved), a);
            source = b.c_str(); // a moved-from string takes a new value
            EXPECT_EQ(text(source), b);

            UTF8String target(b.c_str());
            target = std::move(moved);
            EXPECT_EQ(text(target), a);
            moved = target;
            EXPECT_EQ(text(moved), a);
        }
    }
}

TEST(UTF8String, SelfAssignmentKeepsTheText) {
    for (std::size_t n : lengths) {
        SCOPED_TRACE(n);
        const std::string bytes = pattern(n);
        UTF8String s(bytes.c_str());
        const UTF8String keep(s); // holds a second reference to a shared buffer
        UTF8String& alias = s;    // through a reference, as a container would do it
        s = alias;
        EXPECT_EQ(text(s), bytes);
        s = std::move(alias);
        EXPECT_EQ(text(s), bytes);
        EXPECT_EQ(text(keep), bytes);
    }
}

// Copies of one long text share its buffer; they may be made and dropped on different threads.
TEST(UTF8String, CopiesOfASharedTextOnSeveralThreads) {
    const std::string bytes = pattern(100);
    const UTF8String shared(bytes.c_str());
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared, &bytes, &mismatches, t] {
            for (int i = 0; i < 20000; ++i) {
                UTF8String copy(shared);
                UTF8String other;
                other = copy;
                if (other.length() != bytes.size()) ++mismatches[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    EXPECT_EQ(text(shared), bytes);
}

TEST(UTF8String, EqualityAgainstStringsAndPointers) {
    const UTF8String abc("abc");
    EXPECT_TRUE(abc == UTF8String("abc"));
    EXPECT_FALSE(abc != UTF8String("abc"));
    EXPECT_TRUE(abc != UTF8String("abd"));
    EXPECT_TRUE(abc != UTF8String("ab")); // a prefix is not equal
    EXPECT_TRUE(abc != UTF8String("abcd"));
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE("abc" == abc);
    EXPECT_TRUE(abc != "ab");
    EXPECT_TRUE("abcd" != abc);
    EXPECT_TRUE(UTF8String() == "");
    EXPECT_TRUE(UTF8String() == UTF8String(""));

    // An embedded zero byte is part of the text, so it differs from the text cut at that byte.
    const UTF8String withZero("ab\0c", 4);
    EXPECT_TRUE(withZero != "ab");
    EXPECT_TRUE(withZero != UTF8String("ab"));
    EXPECT_TRUE(withZero == UTF8String("ab\0c", 4));
}

TEST(UTF8String, ConcatLeavesBothOperandsAlone) {
    const UTF8String left("$file$");
    const UTF8String right("/a/b");
    const UTF8String joined = left.concat(right);
    EXPECT_EQ(joined, "$file$/a/b");
    EXPECT_EQ(left, "$file$");
    EXPECT_EQ(right, "/a/b");
    EXPECT_EQ(UTF8String().concat(UTF8String()), "");
    EXPECT_EQ(left.concat(UTF8String()), "$file$");
    EXPECT_EQ(text(UTF8String("a\0", 2).concat(UTF8String("b"))), std::string("a\0b", 3));

    // Joins that end just inside, at and beyond the inline limit, and of two long texts.
    const std::size_t pairs[][2] = {{7, 7}, {7, 8}, {8, 8}, {15, 1}, {1, 15}, {16, 0}, {0, 16}, {20, 30}};
    for (const auto& p : pairs) {
        const std::string a = pattern(p[0], 'a');
        const std::string b = pattern(p[1], 'A');
        const UTF8String x(a.c_str());
        const UTF8String y(b.c_str());
        const UTF8String joined = x.concat(y);
        EXPECT_EQ(joined.length(), a.size() + b.size());
        EXPECT_EQ(text(joined), a + b) << p[0] << " + " << p[1];
        EXPECT_EQ(text(x), a);
        EXPECT_EQ(text(y), b);
    }
}

TEST(UTF8String, RfindAndSubstr) {
    const UTF8String path("data/sub/scene.bin");
    EXPECT_EQ(path.rfind('/'), 8);
    EXPECT_EQ(path.rfind('d'), 0);
    EXPECT_EQ(path.rfind('\\'), -1);
    EXPECT_EQ(UTF8String().rfind('/'), -1);
    EXPECT_EQ(UTF8String("/").rfind('/'), 0);

    struct Case {
        unsigned start;
        long count;
        const char* expected;
    };
    const Case cases[] = {
        {9, -1, "scene.bin"}, {0, 4, "data"},   {0, -1, "data/sub/scene.bin"},
        {5, 3, "sub"},        {18, -1, ""},     {18, 5, ""},
        {40, -1, ""},         {15, 100, "bin"}, {0, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(path.substr(c.start, c.count)), c.expected)
            << "start " << c.start << " count " << c.count;
    }
    EXPECT_EQ(path.substr(9), "scene.bin"); // the count defaults to the rest

    // Parts of a long text, short and long.
    const std::string bytes = pattern(40);
    const UTF8String long40(bytes.c_str());
    EXPECT_EQ(long40.rfind('a'), 26);
    EXPECT_EQ(text(long40.substr(2, 15)), bytes.substr(2, 15));
    EXPECT_EQ(text(long40.substr(2, 16)), bytes.substr(2, 16));
    EXPECT_EQ(text(long40.substr(24)), bytes.substr(24));
    EXPECT_EQ(text(long40.substr(0)), bytes);
}
