// SPDX-License-Identifier: MIT
#include <tavrel/Tavrel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using veltrane::tessary::core::string::StringAlgorithm;
using veltrane::tessary::core::string::WideString;

namespace {

// Copies by the reported length instead of stopping at a zero, so a wrong length shows as a
// mismatch. The decoded object has to stay alive until its characters are copied.
std::wstring decode(const char* utf8) {
    const WideString wide = StringAlgorithm::UTF8Decode(utf8);
    return std::wstring(wide.value(), wide.length());
}

} // namespace

TEST(UTF8Decode, ValidTextGivesItsCodePoints) {
    struct Case {
        const char* name;
        const char* utf8;
        std::wstring expected;
    };
    // Each code point is expected in one wchar_t, which needs the 32-bit type of Linux: F0 9F 98
    // 80 carries the bits 0x1F000 + 0x600 = 0x1F600. Some literals are split because a hex escape
    // would swallow a following letter such as b as another digit.
    const std::vector<Case> cases = {
        {"empty", "", L""},
        {"ascii", "/tmp/design.json", L"/tmp/design.json"},
        {"two- and three-byte forms",
         "Ma\xC3\x9F"
         "stab/\xE8\xAE\xBE\xE8\xAE\xA1.json",
         std::wstring{L'M', L'a', wchar_t(0xDF), L's', L't', L'a', L'b', L'/', wchar_t(0x8BBE),
                      wchar_t(0x8BA1), L'.', L'j', L's', L'o', L'n'}},
        {"four-byte emoji",
         "a\xF0\x9F\x98\x80"
         "b",
         std::wstring{L'a', wchar_t(0x1F600), L'b'}},
        {"largest two-byte", "\xDF\xBF", std::wstring{wchar_t(0x7FF)}},
        {"just below the surrogates", "\xED\x9F\xBF", std::wstring{wchar_t(0xD7FF)}},
        {"just above the surrogates", "\xEE\x80\x80", std::wstring{wchar_t(0xE000)}},
        {"largest code point", "\xF4\x8F\xBF\xBF", std::wstring{wchar_t(0x10FFFF)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.utf8), c.expected) << c.name;
    }
}

// A path that is not UTF-8 must not turn into some other path: it decodes to nothing at all.
TEST(UTF8Decode, InvalidTextGivesTheEmptyText) {
    struct Case {
        const char* name;
        const char* utf8;
    };
    // One bad sequence empties the whole result, even after good text such as "abc". Overlong
    // forms spell a character in too many bytes: C0 AF would yield 0x2F, the slash. ED A0 80 would
    // yield the surrogate 0xD800, and F4 90 80 80 would yield 0x110000, one past the largest code
    // point.
    const std::vector<Case> cases = {
        {"stray continuation byte", "abc\x80"
                                    "def"},
        {"continuation byte first", "\xBF"},
        {"truncated two-byte sequence at the end", "abc\xC3"},
        {"truncated three-byte sequence before ascii", "\xE8\xAE"
                                                       "x"},
        {"truncated four-byte sequence", "\xF0\x9F\x98"},
        {"overlong slash (two bytes)", "a\xC0\xAF"
                                       "b"},
        {"overlong two-byte lead C1", "\xC1\xBF"},
        {"overlong three-byte", "\xE0\x80\xAF"},
        {"overlong four-byte", "\xF0\x80\x80\xAF"},
        {"high surrogate", "\xED\xA0\x80"},
        {"low surrogate", "\xED\xBF\xBF"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"lead F5", "\xF5\x80\x80\x80"},
        {"byte FF", "ok\xFF"},
        {"byte FE", "\xFE"},
    };
    for (const Case& c : cases) {
        const WideString wide = StringAlgorithm::UTF8Decode(c.utf8);
        EXPECT_EQ(wide.length(), 0u) << c.name;
        // An empty result must still have a readable terminator, since callers may use value()
        // without looking at the length.
        EXPECT_EQ(wide.value()[0], L'\0') << c.name;
    }
    // A null pointer counts as empty text too.
    EXPECT_EQ(StringAlgorithm::UTF8Decode(nullptr).length(), 0u);
}
