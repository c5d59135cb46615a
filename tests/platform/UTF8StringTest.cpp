#include <tavrel/Tavrel.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using veltrane::tessary::core::string::UTF8String;
using tavrel_test::text;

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
}

TEST(UTF8String, CopiesAreIndependent) {
    UTF8String original("first");
    UTF8String copy(original);
    UTF8String assigned;
    assigned = original;
    original = "changed";
    EXPECT_EQ(copy, "first");
    EXPECT_EQ(assigned, "first");
    EXPECT_EQ(original, "changed");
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
        {9, -1, "scene.bin"}, {0, 4, "data"}, {0, -1, "data/sub/scene.bin"}, {5, 3, "sub"},
        {18, -1, ""},         {18, 5, ""},    {40, -1, ""},                  {15, 100, "bin"},
        {0, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(path.substr(c.start, c.count)), c.expected) << "start " << c.start << " count " << c.count;
    }
    EXPECT_EQ(path.substr(9), "scene.bin"); // the count defaults to the rest
}
