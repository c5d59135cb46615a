// SPDX-License-Identifier: MIT
// The check that tells a failed allocation from a syntax error takes exactly the texts cJSON takes, but
// for the two it refuses on purpose.

#include "document/JsonSyntax.h"

#include "support/TestSupport.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

using veltrane::tessary::tavrel::jsonLibraryAccepts;

namespace {

// A refused text gives a null pointer, which cJSON_Delete accepts. cJSON_Parse ignores what
// follows the first value, so "nullx" counts as taken while "[nullx]" does not.
bool cjsonTakes(const std::string& text) {
    cJSON* parsed = cJSON_Parse(text.c_str());
    cJSON_Delete(parsed);
    return parsed != nullptr;
}

// Where the check cannot be sure it refuses: a "\u" and four characters that are not all hexadecimal
// (cJSON reads them as U+0000), and a number of more than 63 characters (cJSON builds differ there).
bool refusedOnPurpose(const std::string& text) {
    for (std::size_t i = text.find("\\u"); i != std::string::npos; i = text.find("\\u", i + 1))
        if (text.size() < i + 6 ||
            text.substr(i + 2, 4).find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return true;
    // Length of the current run of characters that can occur in a number. Any other character
    // resets it, so 63 digits between brackets pass and 64 do not.
    std::size_t run = 0;
    for (char c : text) {
        run = std::string("0123456789+-eE.").find(c) != std::string::npos ? run + 1 : 0;
        if (run > 63) return true;
    }
    return false;
}

// The check agrees with cJSON on `text`: it never takes what cJSON refuses, and refuses what cJSON takes
// only on purpose.
void expectAgreement(const std::string& text) {
    // Both sides get the same C string, so both see a text with a zero byte only up to that byte.
    const bool checked = jsonLibraryAccepts(text.c_str());
    const bool parsed = cjsonTakes(text);
    // The two directions are not equal: taking a text cJSON refuses is always a failure, while
    // refusing one it takes is allowed for the two known reasons. If both refuse, there is nothing
    // to check.
    if (checked) {
        EXPECT_TRUE(parsed) << "taken, but cJSON refuses: " << testing::PrintToString(text);
    } else if (parsed) {
        EXPECT_TRUE(refusedOnPurpose(text)) << "refused, but cJSON takes: " << testing::PrintToString(text);
    }
}

} // namespace

TEST(JsonSyntax, AgreesWithCJSONOnItsEdges) {
    // The longest number the check takes, and one digit more.
    const std::string digits63(63, '1'), digits64(64, '1');
    // Some literals are split after a \x escape because a hexadecimal digit right behind it would
    // be read as part of the escape. The last two texts nest exactly to cJSON's limit and one
    // level beyond.
    const std::vector<std::string> texts = {
        "",
        " ",
        "{}",
        "\xEF\xBB\xBF{}",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF"
        "1",
        "\xEF\xBB\xBF"
        "12",
        " \xEF\xBB\xBF{}",
        "\x01{\x1F\"a\"\x20:\x02"
        "1}",
        "{\"a\":1}trailing",
        "[1,]",
        "[,1]",
        "{\"a\"}",
        "{\"a\":}",
        "{,}",
        "{\"a\":1,}",
        "[1 2]",
        "nul",
        "null",
        "nullx",
        "[nullx]",
        "[true,false,null]",
        "[tru]",
        "-",
        "[-]",
        "[1.]",
        "[.5]",
        "[-.5]",
        "[1e]",
        "[1e+]",
        "[1e5]",
        "[1E-5]",
        "[01]",
        "[1.2.3]",
        "[1-2]",
        "[--1]",
        "[+1]",
        "[1e5e5]",
        "[" + digits63 + "]",
        "[" + digits64 + "]",
        "[1." + digits63 + "]",
        "[\"\\u0041\"]",
        "[\"\\uD83D\\uDE00\"]",
        "[\"\\uD83D\"]",
        "[\"\\uDE00\"]",
        "[\"\\uD83Dx\"]",
        "[\"\\uD83D\\u0041\"]",
        "[\"\\u12\"]",
        "[\"\\uZZZZ\"]",
        "[\"\\x\"]",
        "[\"\\\"]",
        "[\"\\\\\"]",
        "[\"a\x01\x7F\xFF\"]",
        "[\"open]",
        "{\"a\":[{\"b\":{}}]}",
        "[[[]]]",
        "[[[]]",
        std::string(CJSON_NESTING_LIMIT, '[') + std::string(CJSON_NESTING_LIMIT, ']'),
        std::string(CJSON_NESTING_LIMIT + 1, '[') + std::string(CJSON_NESTING_LIMIT + 1, ']'),
    };
    for (const std::string& text : texts) expectAgreement(text);
}

TEST(JsonSyntax, AgreesWithCJSONOnThePublicCorpusAndItsMutations) {
    std::vector<std::string> texts;
    for (const auto& entry : std::filesystem::directory_iterator(TAVREL_CORPUS_DIR))
        texts.push_back(tavrel_test::readFile(entry.path().string()));
    ASSERT_GT(texts.size(), 100u);
    // A fixed seed gives the same mutations in every run, so a failure can be repeated.
    std::mt19937 random(19);
    // Mostly characters with a meaning in JSON, so that one edit often lands on the border between
    // valid and invalid; a control character and a lone non-ASCII byte join them.
    const std::string pieces = "{}[]\":,\\ u0e.-+1aE\x01\xC3";
    // Taken before the loop appends to `texts`, so each mutation starts from a corpus text and
    // differs from it by at most one edit.
    const std::size_t corpus = texts.size();
    for (int round = 0; round < 20000; ++round) {
        std::string text = texts[random() % corpus];
        // An empty text has no position to draw, and a remainder by zero must be avoided; it can
        // only be inserted into.
        const std::size_t at = text.empty() ? 0 : random() % text.size();
        const char piece = pieces[random() % pieces.size()];
        switch (random() % 3) {
        case 0:
            text.insert(at, 1, piece);
            break;
        case 1:
            if (!text.empty()) text.erase(at, 1);
            break;
        default:
            if (!text.empty()) text[at] = piece;
        }
        texts.push_back(text);
    }
    int taken = 0;
    for (const std::string& text : texts) {
        expectAgreement(text);
        taken += jsonLibraryAccepts(text.c_str());
        // Stops at the first disagreement, which would otherwise be repeated for many similar
        // mutations.
        if (testing::Test::HasFailure()) return;
    }
    // If nearly all texts were refused, agreement would say little about the valid ones.
    EXPECT_GT(taken, 1000) << "the mutations should leave many texts JSON";
}
