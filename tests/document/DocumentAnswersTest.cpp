// SPDX-License-Identifier: MIT
// What a document says about itself when a call fails: an empty file path is named as such, and a parse
// error's position counts from after a byte-order mark, in a file and in a text alike.

#include "document/DocumentTestSupport.h"

#include <gtest/gtest.h>

using namespace tavrel_test;
using tv::DocumentError;
using tv::Tavrel;

TEST(DocumentAnswers, AnEmptyFilePathIsNamedAsOne) {
    Tavrel reading("n", "");
    EXPECT_FALSE(reading.openForRead());
    EXPECT_EQ(reading.getError(), DocumentError::NoFilePath);
    EXPECT_EQ(messageOf(reading), "\"\": cannot read: the file path is empty");

    Tavrel writing("n", "");
    writing.openForWrite();
    EXPECT_FALSE(writing.close());
    EXPECT_EQ(writing.getError(), DocumentError::NoFilePath);
    EXPECT_EQ(messageOf(writing), "\"\": cannot write: the file path is empty");

    // A document made from a text still says it has none.
    Tavrel fromText(UTF8String("{}"));
    fromText.openForWrite();
    EXPECT_FALSE(fromText.close());
    EXPECT_EQ(messageOf(fromText), "JSON text: cannot write: no file path");
}

// Every leading byte-order mark is dropped, in a file and in a text alike: a text two tools each marked
// reads.
TEST(DocumentAnswers, APositionCountsFromAfterTheByteOrderMarksInFileAndText) {
    const struct {
        const char* what;
        std::string text;
        std::int64_t line, column, offset;
    } cases[] = {
        {"first line", "{\"name\":\"h\xC3\xA9\",\"a\":?}", 1, 18, 18},
        {"third line", "{\n\"a\":\n  ?}", 3, 3, 9},
        {"text ends early", "{\"a\":", 1, 6, 5},
    };
    for (const auto& c : cases) {
        for (int marks : {0, 1, 2}) {
            std::string content = c.text;
            for (int i = 0; i < marks; ++i) content.insert(0, "\xEF\xBB\xBF");
            for (bool fromFile : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(marks) + " marks" +
                             (fromFile ? ", file" : ", text"));
                TempDir dir;
                const std::string path = dir.file("doc.json");
                writeFile(path, content);
                std::unique_ptr<Tavrel> doc(fromFile ? new Tavrel("", path.c_str())
                                                     : new Tavrel(bytes(content)));
                EXPECT_FALSE(doc->openForRead());
                EXPECT_EQ(doc->getError(), DocumentError::NotJSON);
                std::int64_t line = 0, column = 0, offset = 0;
                ASSERT_TRUE(doc->getErrorPosition(line, column, offset));
                EXPECT_EQ(line, c.line);
                EXPECT_EQ(column, c.column);
                EXPECT_EQ(offset, c.offset);
                const std::string where = ":" + std::to_string(c.line) + ":" + std::to_string(c.column) + ":";
                EXPECT_NE(messageOf(*doc).find(where), std::string::npos) << messageOf(*doc);
            }
        }
    }
    for (const std::string content : {"\xEF\xBB\xBF\xEF\xBB\xBF{\"name\":\"n\"}",
                                      "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF{\"name\":\"n\"}"}) {
        for (bool fromFile : {false, true}) {
            TempDir dir;
            const std::string path = dir.file("doc.json");
            writeFile(path, content);
            std::unique_ptr<Tavrel> doc(fromFile ? new Tavrel("", path.c_str()) : new Tavrel(bytes(content)));
            EXPECT_TRUE(doc->openForRead()) << messageOf(*doc);
            EXPECT_EQ(nameOf(*doc), "n");
        }
    }
}
