// SPDX-License-Identifier: MIT
#include <tavrel/Tavrel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using veltrane::tessary::core::string::StringAlgorithm;
using veltrane::tessary::core::string::WideString;

namespace {

// Each test feeds a table of byte strings through this helper and compares the result with the
// expected code points, one wchar_t each. The valid table probes the edges of the sequence lengths
// and of the surrogate gap; the invalid one expects every rejected byte to come back on its own.
// The explicit length keeps a zero character inside the result from cutting it short.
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
    // By example, C3 9F gives 3 * 64 + 0x1F = 0xDF. The emoji's literal is split before the b, a
    // hex digit that the escape would otherwise take in. 0x1F600 needs a wchar_t wider than 16
    // bits.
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

// A path that is not UTF-8 keeps its bytes: each stray byte becomes U+DC00 plus the byte, which no valid text
// decodes to, so it cannot turn into some other path.
TEST(UTF8Decode, InvalidBytesBecomeLoneSurrogatesOfTheirOwn) {
    struct Case {
        const char* name;
        const char* utf8;
        std::wstring expected;
    };
    // 0x80 becomes U+DC80 and 0xFF becomes U+DCFF, so subtracting 0xDC00 gives the byte back.
    const auto escaped = [](unsigned char byte) { return wchar_t(0xDC00 + byte); };
    // A rejected sequence is escaped byte by byte and decoding resumes right after it, as the x
    // behind E8 AE shows. Taken at face value, C0 AF would give 0x2F, a slash, ED A0 80 the
    // surrogate U+D800, and F4 90 80 80 the value 0x110000, one past the last code point.
    const std::vector<Case> cases = {
        {"stray continuation byte",
         "a\x80"
         "b",
         {L'a', escaped(0x80), L'b'}},
        {"continuation byte first", "\xBF", {escaped(0xBF)}},
        {"truncated two-byte sequence at the end", "abc\xC3", {L'a', L'b', L'c', escaped(0xC3)}},
        {"truncated three-byte sequence before ascii",
         "\xE8\xAE"
         "x",
         {escaped(0xE8), escaped(0xAE), L'x'}},
        {"truncated four-byte sequence", "\xF0\x9F\x98", {escaped(0xF0), escaped(0x9F), escaped(0x98)}},
        {"overlong slash (two bytes)",
         "a\xC0\xAF"
         "b",
         {L'a', escaped(0xC0), escaped(0xAF), L'b'}},
        {"overlong three-byte", "\xE0\x80\xAF", {escaped(0xE0), escaped(0x80), escaped(0xAF)}},
        {"high surrogate", "\xED\xA0\x80", {escaped(0xED), escaped(0xA0), escaped(0x80)}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {escaped(0xF4), escaped(0x90), escaped(0x80), escaped(0x80)}},
        {"Latin-1 name", "caf\xE9.json", {L'c', L'a', L'f', escaped(0xE9), L'.', L'j', L's', L'o', L'n'}},
        {"valid around invalid", "\xC3\xA9\xFF\xC3\xA9", {wchar_t(0xE9), escaped(0xFF), wchar_t(0xE9)}},
    };
    // As code point lists: valgrind takes glibc's vectorised wmemcmp for reads past the strings.
    const auto points = [](const std::wstring& text) { return std::vector<long>(text.begin(), text.end()); };
    for (const Case& c : cases) EXPECT_EQ(points(decode(c.utf8)), points(c.expected)) << c.name;
    // A null pointer must decode to an empty text.
    EXPECT_EQ(StringAlgorithm::UTF8Decode(nullptr).length(), 0u);
}
