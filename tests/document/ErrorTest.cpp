// SPDX-License-Identifier: MIT
// Reasons: after openForRead, close or toJSON answers false, the document says why, with a code, a
// one-line message and, for a text that is not JSON, where parsing stopped.

#include "document/DocumentTestSupport.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

using namespace tavrel_test;
using tv::DocumentError;
using tv::Tavrel;

namespace {

// A root with `folders` nested folders: 2 levels each below the root's object.
void nest(Tavrel& doc, int folders) {
    // createFolderNode hands back the new folder, so each round goes one folder further down
    // instead of adding a sibling. Counting the root's own object, n folders give 2n + 1 levels:
    // with an even limit N, N / 2 folders reach N + 1, the smallest such tree that is one level
    // too deep.
    tv::DesignTreeNode* at = &doc;
    for (int i = 0; i < folders; ++i) at = at->createFolderNode("f");
}

// One failing call and all that the document must report after it. The call stores its new
// document through the reference before it can fail, because the loop below questions that
// document afterwards and takes ownership of it.
struct Case {
    const char* name;
    std::function<bool(Tavrel*&, const TempDir&)> call; // makes the document, answers the call's outcome
    DocumentError code;
    std::string message;               // exact, with "$" standing for the temporary folder
    std::int64_t line = 0, column = 0; // 0: no position
};

// Only the pattern is scanned, not the inserted path, so a '$' in the folder's name is not
// expanded again. Any other part of a pattern must be free of '$'.
std::string expand(const std::string& pattern, const TempDir& dir) {
    std::string out;
    for (char c : pattern) out += c == '$' ? dir.path().string() : std::string(1, c);
    return out;
}

} // namespace

TEST(DocumentError, EachCauseHasItsCodeMessageAndPosition) {
    // These texts must outlive the table, since several of its lambdas capture them by reference.
    const std::string fixtures = TAVREL_FIXTURES_DIR "/tool-output/";
    const std::string notJson = fixtures + "not-json-at-line-3-column-20.json";
    // One '[' more than the limit, none of them closed. The bracket that goes over the limit is
    // the last one, at column limit + 1, and the expected error is the depth there, not the early
    // end of the text.
    const std::string deep = std::string(CJSON_NESTING_LIMIT + 1, '[');
    const std::vector<Case> cases = {
        {"missing file",
         [](Tavrel*& d, const TempDir& dir) {
             return (d = new Tavrel("", dir.file("none.json")))->openForRead();
         },
         DocumentError::CannotRead, "$/none.json: cannot read: " + std::string(std::strerror(ENOENT))},
        {"folder",
         [](Tavrel*& d, const TempDir& dir) {
             // The system's part of the message is built with strerror in the expected text too,
             // because its wording differs between platforms.
             return (d = new Tavrel("", dir.path().string()))->openForRead();
         },
         DocumentError::CannotRead, "$: cannot read: " + std::string(std::strerror(EISDIR))},
        {"not JSON in a file",
         [&](Tavrel*& d, const TempDir&) { return (d = new Tavrel("", notJson))->openForRead(); },
         DocumentError::NotJSON, notJson + ":3:20: not JSON: expected ',' or '}' here: \"guid\": \"x\"", 3,
         20},
        {"not JSON, column in characters",
         [](Tavrel*& d, const TempDir&) {
             return (d = new Tavrel(bytes("{\n\"\xC3\xA9\xC3\xA9\": x}")))->openForRead();
         },
         DocumentError::NotJSON, "JSON text:2:7: not JSON: expected a value here: x}", 2, 7},
        {"text ends early",
         [](Tavrel*& d, const TempDir&) { return (d = new Tavrel(bytes("{\"a\":")))->openForRead(); },
         DocumentError::NotJSON, "JSON text:1:6: not JSON: the text ends too early: expected a value", 1, 6},
        {"only white space",
         [](Tavrel*& d, const TempDir&) { return (d = new Tavrel(bytes(" \n")))->openForRead(); },
         DocumentError::NotJSON, "JSON text:2:1: not JSON: the text holds no JSON value", 2, 1},
        {"top-level array",
         [&](Tavrel*& d, const TempDir&) {
             return (d = new Tavrel("", fixtures + "top-level-array.json"))->openForRead();
         },
         DocumentError::NotAnObject,
         fixtures +
             "top-level-array.json: not a design document: the top-level value is an array, not an object"},
        {"text nested too deeply",
         [&](Tavrel*& d, const TempDir&) { return (d = new Tavrel(bytes(deep)))->openForRead(); },
         DocumentError::TooDeep,
         "JSON text:1:" + std::to_string(CJSON_NESTING_LIMIT + 1) + ": nested deeper than " +
             std::to_string(CJSON_NESTING_LIMIT) + " levels, more than the JSON library reads",
         1, CJSON_NESTING_LIMIT + 1},
        {"no text and no file",
         [](Tavrel*& d, const TempDir&) { return (d = new Tavrel(UTF8String()))->openForRead(); },
         DocumentError::NoFilePath, "JSON text: cannot read: no JSON text and no file path"},
        {"close without a file",
         [](Tavrel*& d, const TempDir&) {
             // The text is valid and there is no path, so the failure under test is that of close,
             // whose answer is the one returned.
             d = new Tavrel(bytes("{}"));
             d->openForWrite();
             return d->close();
         },
         DocumentError::NoFilePath, "JSON text: cannot write: no file path"},
        {"cannot write: parent is a file",
         [](Tavrel*& d, const TempDir& dir) {
             // A regular file stands where the path needs a folder, which is what makes the system
             // answer ENOTDIR.
             writeFile(dir.file("plain"), "x");
             d = new Tavrel("", dir.file("plain") + "/house.json");
             d->openForWrite();
             return d->close();
         },
         DocumentError::CannotWrite,
         "$/plain/house.json: cannot write: " + std::string(std::strerror(ENOTDIR))},
        {"tree too deep to write",
         [](Tavrel*& d, const TempDir& dir) {
             // The tree is built in memory and no text is parsed, so the depth is first met when
             // close writes it out.
             d = new Tavrel("", dir.file("deep.json"));
             nest(*d, CJSON_NESTING_LIMIT / 2);
             d->openForWrite();
             return d->close();
         },
         DocumentError::TooDeep,
         "$/deep.json: not written: the tree nests deeper than the JSON library reads"},
        {"tree too deep for toJSON",
         [](Tavrel*& d, const TempDir&) {
             // The same depth without a file: the message then begins with "JSON text" and does
             // not say "not written".
             d = new Tavrel(bytes("{}"));
             nest(*d, CJSON_NESTING_LIMIT / 2);
             UTF8String json;
             return d->toJSON(json);
         },
         DocumentError::TooDeep, "JSON text: the tree nests deeper than the JSON library reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so files such as "plain" can't affect the next one. It is
        // declared before the document and is therefore removed after the document is destroyed.
        TempDir dir;
        Tavrel* raw = nullptr;
        const bool ok = c.call(raw, dir);
        std::unique_ptr<Tavrel> doc(raw);
        EXPECT_FALSE(ok);
        EXPECT_EQ(doc->getError(), c.code);
        EXPECT_EQ(messageOf(*doc), expand(c.message, dir));
        // Values no real position has, so that a call answering false can be seen to leave them
        // alone.
        std::int64_t line = -1, column = -1, offset = -1;
        EXPECT_EQ(doc->getErrorPosition(line, column, offset), c.line != 0);
        if (c.line != 0) {
            EXPECT_EQ(line, c.line);
            EXPECT_EQ(column, c.column);
        } else {
            EXPECT_EQ(line, -1) << "untouched without a position";
        }
    }
}

// The position is the offending character's, and the message says what was expected there.
TEST(DocumentError, ParsePositionsPointAtTheOffendingCharacter) {
    // Every text is a single line of ASCII, so the column is always the offset plus one: in {"a"
    // 1} the 1 is at offset 5 and column 6. The two texts with a zero byte give their length, as a
    // plain literal would end at that byte.
    const struct {
        std::string text;
        std::int64_t column, offset;
        std::string what;
    } cases[] = {
        {"{1:2}", 2, 1, "expected a member name here: 1:2}"},
        {"{ x }", 3, 2, "expected a member name here: x }"},
        {"{\"a\":1,}", 8, 7, "expected a member name here: }"},
        {"{\"a\":1,  }   ", 10, 9, "expected a member name here: }   "},
        {"{\"a\" 1}", 6, 5, "expected ':' after the member name here: 1}"},
        {"[1 2]", 4, 3, "expected ',' or ']' here: 2]"},
        {"{\"a\":tru}", 6, 5, "expected a value here: tru}"},
        {"{\"a\":\"x\\q\"}", 8, 7,
         "expected one of the escapes \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u here: \\q\"}"},
        {"{\"a\":\"\\ud800\"}", 7, 6, "expected a valid \\u escape here: \\ud800\"}"},
        {"{\"a\":\"open", 11, 10, "the text ends too early: expected the '\"' that ends the string"},
        {"{\"a\":\"open\\", 12, 11, "the text ends too early: expected the '\"' that ends the string"},
        // A raw zero byte ends the text for the JSON library: it is named as what it is.
        {std::string("{\"a\":\"yy\0zz\"}", 13), 9, 8, "a zero byte at offset 8"},
        {std::string("{\"a\":1,\0}", 9), 8, 7, "a zero byte at offset 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Tavrel doc(UTF8String(c.text.data(), c.text.size()));
        EXPECT_FALSE(doc.openForRead());
        EXPECT_EQ(doc.getError(), DocumentError::NotJSON);
        std::int64_t line = 0, column = 0, offset = 0;
        // An assertion that ends the test, since the comparisons below mean nothing without a
        // position.
        ASSERT_TRUE(doc.getErrorPosition(line, column, offset));
        EXPECT_EQ(line, 1);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(messageOf(doc), "JSON text:1:" + std::to_string(c.column) + ": not JSON: " + c.what);
    }
}

// Over the public corpus: every text the JSON library refuses gets a reason from the grammar, never the
// fallback of the JSON library's own stop position.
TEST(DocumentError, EveryRefusedTextOfTheCorpusGetsAReason) {
    int refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TAVREL_CORPUS_DIR)) {
        const std::string input = readFile(entry.path().string());
        Tavrel doc(UTF8String(input.data(), input.size()));
        // Texts that are accepted, or refused for another cause such as depth or a top-level
        // array, are not counted: only syntax errors owe a reason from the grammar.
        if (doc.openForRead() || doc.getError() != DocumentError::NotJSON) continue;
        ++refused;
        EXPECT_EQ(messageOf(doc).find("parsing stopped here"), std::string::npos) << entry.path();
    }
    // Without this an empty folder, or a reader that accepts everything, would pass with nothing
    // checked.
    EXPECT_GT(refused, 100);
}

// One document goes through all the steps, so their order matters: each step starts from the state
// the one before it left.
TEST(DocumentError, EachCallResetsAndSuccessClears) {
    Tavrel doc(bytes("[1]"));
    EXPECT_EQ(doc.getError(), DocumentError::None);
    EXPECT_FALSE(doc.openForRead());
    EXPECT_EQ(doc.getError(), DocumentError::NotAnObject);
    UTF8String json;
    // The failed read doesn't stop the document from being written as text, and this success
    // clears NotAnObject.
    EXPECT_TRUE(doc.toJSON(json));
    EXPECT_EQ(doc.getError(), DocumentError::None);
    UTF8String message("untouched");
    EXPECT_FALSE(doc.getErrorMessage(message));
    EXPECT_EQ(text(message), "untouched");

    // A new text lets the same document be opened again.
    doc.setJSON(bytes("{\"a\":"));
    EXPECT_FALSE(doc.openForRead());
    std::int64_t line, column, offset;
    ASSERT_TRUE(doc.getErrorPosition(line, column, offset));
    // The text is 5 bytes long, so an early end is reported just past its last byte.
    EXPECT_EQ(offset, 5);
    doc.setJSON(bytes("{}"));
    EXPECT_TRUE(doc.openForRead());
    // The position of the earlier failure must be gone after a successful read, not merely
    // outdated.
    EXPECT_FALSE(doc.getErrorPosition(line, column, offset));
    EXPECT_TRUE(doc.close()); // not open for writing: nothing to do, and no error
    EXPECT_EQ(doc.getError(), DocumentError::None);
}

// cJSON keeps one error position for the whole process; each document must get its own text's position
// while others fail to parse at the same time.
TEST(DocumentError, PositionsAreRightWhileOtherThreadsParse) {
    const auto run = [](std::string text, std::int64_t expectedLine, std::int64_t expectedColumn,
                        bool* right) {
        *right = true;
        // Many rounds make it likely that the two threads parse at the same moment. The loop stops
        // at the first wrong answer, so a later right one can't hide it.
        for (int i = 0; i < 300 && *right; ++i) {
            Tavrel doc(bytes(text));
            std::int64_t line = 0, column = 0, offset = 0;
            *right = !doc.openForRead() && doc.getErrorPosition(line, column, offset) &&
                     line == expectedLine && column == expectedColumn;
        }
    };
    bool first = false, second = false;
    std::thread a(run, std::string("{\"a\":1,\n\n  x"), 3, 3, &first);
    std::thread b(run, std::string("{\"long\":[1,2,3,4,5,6,7,8,9], ?}"), 1, 30, &second);
    // The results are plain bools written by the threads, so they may be read only after both
    // joins.
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}
