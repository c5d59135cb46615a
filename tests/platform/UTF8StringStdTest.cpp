// SPDX-License-Identifier: MIT
// UTF8String with std::string and std::string_view, and the core library's string members.

#include <tavrel/UTF8String.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

using veltrane::tessary::core::string::UTF8String;

// Implicit from the standard strings, so that they pass wherever a UTF8String is taken; to them only by
// name, so that `std::string s(text)` keeps its one meaning through const char*.
static_assert(std::is_convertible_v<std::string, UTF8String>);
static_assert(std::is_convertible_v<std::string_view, UTF8String>);
static_assert(std::is_convertible_v<const char*, UTF8String>);
static_assert(std::is_constructible_v<std::string, UTF8String>);
static_assert(!std::is_convertible_v<UTF8String, std::string_view>);

TEST(UTF8StringStd, ConversionsKeepEveryByte) {
    const std::string withZero("a\0b", 3);
    const UTF8String fromString = withZero;
    EXPECT_EQ(fromString.length(), 3u);
    EXPECT_EQ(fromString.toStdString(), withZero);
    EXPECT_EQ(fromString.view(), std::string_view(withZero));

    // A view that is not zero-terminated: only its own bytes are taken.
    const std::string whole = "identifier and more";
    const UTF8String fromView = std::string_view(whole).substr(0, 10);
    EXPECT_EQ(fromView, "identifier");
    const std::string longText(40, 'x');
    EXPECT_EQ(UTF8String(std::string_view(longText)).toStdString(), longText);

    const std::string back(fromView); // through const char*, as before
    EXPECT_EQ(back, "identifier");
    EXPECT_EQ(UTF8String("lit"), std::string("lit")) << "a std::string compares as a UTF8String";
}

TEST(UTF8StringStd, CoreMembersSetBytesAndDetach) {
    UTF8String text;
    EXPECT_TRUE(text.isEmpty());
    const UTF8String longText(std::string(32, 'q'));
    text.set(longText);
    EXPECT_EQ(text, longText);
    EXPECT_EQ(text.bytes(), longText.bytes()) << "a long copy shares the buffer";
    text.detach();
    EXPECT_NE(text.bytes(), longText.bytes());
    EXPECT_EQ(text, longText);
    const char* own = text.bytes();
    text.detach(); // no longer shared: nothing to do
    EXPECT_EQ(text.bytes(), own);

    UTF8String shortText("short");
    const char* inside = shortText.bytes();
    shortText.detach();
    EXPECT_EQ(shortText.bytes(), inside);
    EXPECT_EQ(shortText.length(), 5u);
}
