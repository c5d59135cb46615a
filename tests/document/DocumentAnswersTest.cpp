// SPDX-License-Identifier: MIT
// What a document says about itself when a call fails: an empty file path is named as such, and a parse
// error's position counts from after a byte-order mark, in a file and in a text alike.

#include "document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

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

// A tree in which a node's kind word was changed would lose that node and its subtree at the next read:
// neither close() nor toJSON answers success for it, with or without a report, and the message names the
// node. The file stays as it was.
TEST(DocumentAnswers, ATreeWhoseNodeReadersWouldDropIsNotWritten) {
    const auto typeIndex = [](const tv::DesignTreeNode& node) {
        for (int i = 0; i < node.numberOfProperties(); ++i)
            if (idOf(*node.getProperty(i)) == "type") return i;
        return -1;
    };
    struct Case {
        const char* what;
        std::function<void(Tavrel&)> build;
        const char* path;
    };
    const Case cases[] = {
        {"a type word no reader knows",
         [](Tavrel& doc) {
             doc.createFolderNode("Models")->createGeometry3dNode("wall")->createStringProperty(
                 "type", "IfcWall", tv::Property::sInternal);
         },
         "children[0].children[0] \"wall\""},
        {"a 3D view without its role",
         [&](Tavrel& doc) {
             doc.createFolderNode("A");
             tv::DesignTreeNode* view = doc.createFolderNode("B")->createView3dNode("v");
             for (int i = 0; i < view->numberOfProperties(); ++i)
                 if (idOf(*view->getProperty(i)) == "role") view->removeProperty(i);
         },
         "children[1].children[0] \"v\""},
        {"no type at all",
         [&](Tavrel& doc) {
             tv::DesignTreeNode* folder = doc.createFolderNode("F");
             folder->removeProperty(typeIndex(*folder));
         },
         "children[0] \"F\""},
    };
    for (const Case& c : cases) {
        for (bool reporting : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (reporting ? ", with a report" : ""));
            TempDir dir;
            const std::string path = dir.file("doc.json");
            writeFile(path, "{}");
            Tavrel doc("D", path.c_str());
            tv::DocumentReport report;
            if (reporting) doc.setReport(&report);
            c.build(doc);
            UTF8String json;
            EXPECT_FALSE(doc.toJSON(json));
            EXPECT_EQ(doc.getError(), DocumentError::NodeDropped);
            doc.openForWrite();
            EXPECT_FALSE(doc.close());
            EXPECT_EQ(doc.getError(), DocumentError::NodeDropped);
            EXPECT_NE(messageOf(doc).find(std::string("not written: readers would drop ") + c.path),
                      std::string::npos)
                << messageOf(doc);
            EXPECT_EQ(readFile(path), "{}");
            if (reporting) {
                EXPECT_TRUE(report.contains(tv::ReportReason::SkippedByReaders));
            }
        }
    }

    // Read from a text whose later "type" member renames the kind: the tree has the folder, and says why it
    // cannot be written.
    Tavrel read(bytes(R"({"children":[{"type":"folder","type":"design","name":"f"}]})"));
    ASSERT_TRUE(read.openForRead());
    ASSERT_EQ(read.numberOfChildren(), 1);
    EXPECT_EQ(read.getChild(0)->getType(), tv::DesignTreeNode::Folder);
    UTF8String json;
    EXPECT_FALSE(read.toJSON(json));
    EXPECT_EQ(messageOf(read).rfind("JSON text: readers would drop children[0] \"f\" with its subtree", 0),
              0u)
        << messageOf(read);
}
