// SPDX-License-Identifier: MIT
// The document bound to a file: reading it (mark, chunks, paths), the open states, the kept text, URN, name.

#include "document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavrel_test;
using tv::DesignTreeNode;
using tv::Property;
using tv::Tavrel;

namespace {

namespace fs = std::filesystem;

// Binds documents to files in temporary folders and checks what opening, closing and destroying
// them does to the tree and to the file. A typical test writes bytes to a path, opens a Tavrel on
// it and compares the text printed by jsonOf with an expected one. The file is written at close()
// or at destruction, not at openForWrite(), so several tests end an inner scope before they look
// at the disk. A read adds to the children already in the tree, which lets repeated reads be told
// apart by counting.
const std::string bom = "\xEF\xBB\xBF";
// The text has the writer's own member order and spacing, so a tree read from it must print back
// byte for byte.
const std::string smallDocument =
    R"({"version":"2.0","type":"design","name":"Doc","guid":"G","urn":"$file$","children":[{"type":"folder","name":"F","guid":"f"}]})";

// Finds the first string property with this ID and gives its value at index 0. A property of
// another type under the same ID is passed over.
std::string stringAttribute(const DesignTreeNode& node, const char* id) {
    for (int i = 0; i < node.numberOfProperties(); ++i) {
        Property* p = node.getProperty(i);
        UTF8String pid;
        p->getID(pid);
        if (pid == id && p->getType() == Property::String) {
            UTF8String value;
            // The cast is valid because the type was checked in the condition above.
            static_cast<tv::StringProperty*>(p)->getValue(value, 0);
            return text(value);
        }
    }
    // A marker instead of an empty string, so that a missing attribute cannot pass for one whose
    // value is empty.
    return "<none>";
}

TEST(DocumentFile, ReadsAFileWithOrWithoutAByteOrderMark) {
    TempDir dir;
    for (const std::string& mark : {std::string(), bom}) {
        SCOPED_TRACE(mark.empty() ? "no mark" : "mark");
        const std::string path = dir.file("doc.json");
        writeFile(path, mark + smallDocument);
        Tavrel doc("Mine", path.c_str());
        ASSERT_TRUE(doc.openForRead());
        // The whole text is compared, so the name "Doc" from the file must also have replaced the
        // constructor's "Mine".
        EXPECT_EQ(jsonOf(doc), smallDocument);
    }
}

TEST(DocumentFile, WritesAndReadsAPathWithNonAsciiCharacters) {
    TempDir dir;
    const fs::path folder = dir.path() / fs::u8path("Pl\xC3\xA4ne \xE6\x97\xA5\xE6\x9C\xAC");
    fs::create_directory(folder);
    // The path is handed on as a narrow string, so the non-ASCII bytes of both folder and file
    // name go through the document's own opening and writing code.
    const std::string path = (folder / fs::u8path("H\xC3\xA4us\xC3\xA9.json")).string();
    std::string written;
    {
        Tavrel doc("H\xC3\xA4us", path.c_str());
        // The literal is split because "b" and "e" are hex digits: written in one piece, the
        // escape \x9C would swallow them.
        doc.createFolderNode("\xC3\x9C"
                             "bersicht");
        ASSERT_TRUE(doc.openForWrite());
        // Printed before close(), so the file's bytes can be compared with the tree that was to be
        // written.
        written = jsonOf(doc);
        ASSERT_TRUE(doc.close());
    }
    // The listing must hold this one name: a garbled name or a leftover temporary file beside it
    // would show here.
    EXPECT_EQ(listing(folder), std::vector<std::string>{"H\xC3\xA4us\xC3\xA9.json"});
    EXPECT_EQ(readFile(path), written);
    Tavrel read("", path.c_str());
    ASSERT_TRUE(read.openForRead());
    EXPECT_EQ(jsonOf(read), written);
    EXPECT_EQ(nameOf(read), "H\xC3\xA4us");
}

TEST(DocumentFile, AMarkPastTheFirstChunkStaysInTheText) {
    TempDir dir;
    const std::string path = dir.file("doc.json");

    // Inside a string the mark's bytes are text: they reach the tree unchanged.
    std::string inString = R"({"guid":"R","pad":")";
    // The padding puts the mark at byte 16384 exactly: the head is 19 bytes, so 16365 letters
    // follow it. The size is taken before the append changes the string.
    inString += std::string(16384 - inString.size(), 'x') + bom + "\"}";
    writeFile(path, inString);
    {
        Tavrel doc("", path.c_str());
        ASSERT_TRUE(doc.openForRead());
        const std::string pad = stringAttribute(doc, "pad");
        // The value is the 16365 letters plus the mark's 3 bytes, 16368 in all. A mark dropped in
        // mid-text would leave it 3 short.
        ASSERT_EQ(pad.size(), 16384 - std::string(R"({"guid":"R","pad":")").size() + 3);
        EXPECT_EQ(pad.substr(pad.size() - 3), bom);
    }

    // Between tokens the mark is not whitespace: the text is no JSON, and nothing is read.
    std::string betweenTokens = R"({"guid":"R",)";
    // The same offset with spaces as filler: 12 bytes of head and 16372 spaces, then the mark
    // where a key should begin.
    betweenTokens += std::string(16384 - betweenTokens.size(), ' ') + bom + R"("k":1})";
    writeFile(path, betweenTokens);
    Tavrel doc("Mine", path.c_str());
    const std::string before = jsonOf(doc);
    EXPECT_FALSE(doc.openForRead());
    // A failed read must leave the tree as it was, although the text begins with a valid "guid"
    // member.
    EXPECT_EQ(jsonOf(doc), before);
}

TEST(DocumentFile, ReadsA40000ByteFileAsOneText) {
    TempDir dir;
    const std::string path = dir.file("large.json");
    const std::string head = R"({"guid":"R","big":")";
    const std::string tail = R"("})";
    // Every 1000 bytes a new letter, so that chunks out of order or lost would show.
    std::string body;
    // The letters start again at "a" after 26000 bytes. The body is 39979 bytes long, so its last
    // byte has i / 1000 = 39 and is 'a' + 13, an "n".
    for (std::size_t i = 0; body.size() < 40000 - head.size() - tail.size(); ++i)
        body.push_back(static_cast<char>('a' + (i / 1000) % 26));
    writeFile(path, head + body + tail);
    ASSERT_EQ(fs::file_size(path), 40000u);
    Tavrel doc("", path.c_str());
    ASSERT_TRUE(doc.openForRead());
    EXPECT_EQ(stringAttribute(doc, "big"), body);
}

TEST(DocumentFile, EmptyOrNonObjectFilesAreNotRead) {
    TempDir dir;
    // In turn: no bytes, a mark with nothing after it, valid JSON that is not an object, and an
    // object that breaks off.
    for (const std::string& content : {std::string(), bom, std::string("[1,2]"), std::string("{\"a\":")}) {
        SCOPED_TRACE(content);
        const std::string path = dir.file("doc.json");
        writeFile(path, content);
        Tavrel doc("Mine", path.c_str());
        // The folder gives the tree something that a failed read could lose.
        doc.createFolderNode("kept");
        const std::string before = jsonOf(doc);
        EXPECT_FALSE(doc.openForRead());
        EXPECT_EQ(jsonOf(doc), before);
    }
}

TEST(DocumentFile, WritesOnlyWhenTheLastOpenWasForWriting) {
    // The file holds a text the writer would never print, so any write shows.
    const std::string old = "{ \"name\" : \"Old\" }";
    struct Case {
        const char* what;
        std::function<void(Tavrel&)> steps; // the document is destroyed after them
        bool writes;
    };
    // The cases pair the last open with the way the document ends, by close() or by destruction,
    // since both can write. Where both opens occur, the later one decides.
    const std::vector<Case> cases = {
        {"never opened, closed", [](Tavrel& d) { EXPECT_TRUE(d.close()); }, false},
        {"never opened, destroyed", [](Tavrel&) {}, false},
        {"openForWrite, destroyed", [](Tavrel& d) { d.openForWrite(); }, true},
        {"openForWrite, close",
         [](Tavrel& d) {
             EXPECT_TRUE(d.openForWrite());
             EXPECT_TRUE(d.close());
         },
         true},
        {"openForRead, close",
         [](Tavrel& d) {
             EXPECT_TRUE(d.openForRead());
             EXPECT_TRUE(d.close());
         },
         false},
        {"openForRead, destroyed", [](Tavrel& d) { EXPECT_TRUE(d.openForRead()); }, false},
        {"openForRead, openForWrite, close",
         [](Tavrel& d) {
             EXPECT_TRUE(d.openForRead());
             EXPECT_TRUE(d.openForWrite());
             EXPECT_TRUE(d.close());
         },
         true},
        {"openForWrite, openForRead, close",
         [](Tavrel& d) {
             EXPECT_TRUE(d.openForWrite());
             EXPECT_TRUE(d.openForRead());
             EXPECT_TRUE(d.close());
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("doc.json");
        writeFile(path, old);
        // Where nothing is to be written, the file must keep its odd spacing.
        std::string expected = old;
        {
            Tavrel doc("Mine", path.c_str());
            c.steps(doc);
            // Taken after the steps, because a read may have changed the tree, and before the
            // scope ends, because the destructor does the writing in the case without close().
            if (c.writes) expected = jsonOf(doc);
        }
        EXPECT_EQ(readFile(path), expected);
        EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"doc.json"});
    }
}

TEST(DocumentFile, CloseTwiceWritesOnce) {
    TempDir dir;
    const std::string path = dir.file("doc.json");
    Tavrel doc("Mine", path.c_str());
    ASSERT_TRUE(doc.openForWrite());
    EXPECT_TRUE(doc.close());
    EXPECT_TRUE(fs::exists(path));
    // With the file removed, a second write would create it again. The second close() still
    // answers true, as there is nothing left to do.
    fs::remove(path);
    EXPECT_TRUE(doc.close());
    EXPECT_FALSE(fs::exists(path));
}

TEST(DocumentFile, AFailedOpenForReadStillLeavesWriting) {
    TempDir dir;
    const std::string path = dir.file("missing.json");
    {
        Tavrel doc("Mine", path.c_str());
        ASSERT_TRUE(doc.openForWrite());
        // This fails because openForWrite() has not created the file. The failed read still ends
        // the writing state, so neither close() nor the destructor creates it.
        EXPECT_FALSE(doc.openForRead());
        EXPECT_TRUE(doc.close());
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(DocumentFile, KeepsTheTextOfTheFileForTheNextRead) {
    TempDir dir;
    const std::string path = dir.file("doc.json");
    writeFile(path, bom + R"({"guid":"G","messages":[{"type":"info","code":"c","message":"m"}],)"
                          R"("children":[{"type":"folder","name":"F","guid":"f"}]})");
    Tavrel doc("Mine", path.c_str());
    ASSERT_TRUE(doc.openForRead());
    fs::remove(path);
    // The file is gone: the second read can only come from the kept text.
    ASSERT_TRUE(doc.openForRead());
    // The second read adds its folder and message to those of the first, so both counts are 2 and
    // not 1.
    EXPECT_EQ(doc.numberOfChildren(), 2);
    EXPECT_EQ(doc.numberOfMessages(), 2);
    UTF8String guid;
    doc.getGUID(guid);
    EXPECT_EQ(text(guid), "G");
}

TEST(DocumentFile, WithoutTheKeptTextTheNextReadReadsTheFileAgain) {
    TempDir dir;
    const std::string path = dir.file("doc.json");
    writeFile(path, R"({"children":[{"type":"folder","name":"F"}]})");
    Tavrel doc("Mine", path.c_str());
    doc.setTextKept(false);
    ASSERT_TRUE(doc.openForRead());
    // The file now holds other folders than at the first read. The tree ends as F, G, H: one child
    // from the first read and two from the second, where a kept text would have given F twice.
    writeFile(path, R"({"children":[{"type":"folder","name":"G"},{"type":"folder","name":"H"}]})");
    ASSERT_TRUE(doc.openForRead());
    ASSERT_EQ(doc.numberOfChildren(), 3);
    EXPECT_EQ(nameOf(*doc.getChild(2)), "H");
    fs::remove(path);
    EXPECT_FALSE(doc.openForRead());
    EXPECT_EQ(doc.getError(), tv::DocumentError::CannotRead);

    // A text that failed to parse is kept; one that was read, with or without a report, is not.
    tv::DocumentReport report;
    // Both settings run because the text must be dropped after a successful read whether or not a
    // report is attached.
    for (tv::DocumentReport* with : {static_cast<tv::DocumentReport*>(nullptr), &report}) {
        Tavrel given(R"({"name":"T"})");
        given.setTextKept(false);
        given.setReport(with);
        ASSERT_TRUE(given.openForRead());
        EXPECT_EQ(nameOf(given), "T");
        EXPECT_FALSE(given.openForRead());
        // With its text dropped and no path to fall back on, the document has nothing left to
        // read.
        EXPECT_EQ(given.getError(), tv::DocumentError::NoFilePath);
    }
    Tavrel broken("{");
    broken.setTextKept(false);
    EXPECT_FALSE(broken.openForRead());
    EXPECT_FALSE(broken.openForRead());
    // The second failure must again be NotJSON: had the broken text been dropped, the answer would
    // be NoFilePath.
    EXPECT_EQ(broken.getError(), tv::DocumentError::NotJSON);
}

TEST(DocumentFile, AGivenTextIsReadInsteadOfTheFile) {
    TempDir dir;
    const std::string path = dir.file("doc.json");
    writeFile(path, smallDocument);
    Tavrel doc("Mine", path.c_str());
    doc.setJSON(R"({"name":"FromText"})");
    ASSERT_TRUE(doc.openForRead());
    EXPECT_EQ(nameOf(doc), "FromText");
    // The file holds one folder, so a count of zero shows that it was not read as well.
    EXPECT_EQ(doc.numberOfChildren(), 0);

    // No file was written at this path, so the read can succeed only from the given text.
    Tavrel missing("Mine", dir.file("none.json").c_str());
    missing.setJSON(R"({"name":"FromText"})");
    EXPECT_TRUE(missing.openForRead());
}

TEST(DocumentFile, TheUrnIsThePlaceholderThenTheGivenThenTheDocuments) {
    TempDir dir;
    Tavrel doc("Mine", dir.file("doc.json").c_str());
    UTF8String urn;
    ASSERT_TRUE(doc.getURN(urn));
    EXPECT_EQ(text(urn), "$file$");
    doc.setURN("urn:set");
    ASSERT_TRUE(doc.getURN(urn));
    EXPECT_EQ(text(urn), "urn:set");
    doc.setJSON(R"({"urn":"urn:read"})");
    ASSERT_TRUE(doc.openForRead());
    ASSERT_TRUE(doc.getURN(urn));
    // The URN in the text replaces the one set before the read.
    EXPECT_EQ(text(urn), "urn:read");
}

TEST(DocumentFile, TakesTheNameOfTheDocumentOrKeepsItsOwn) {
    Tavrel named("Mine", "unused.json");
    named.setJSON(R"({"name":"Theirs"})");
    ASSERT_TRUE(named.openForRead());
    EXPECT_EQ(nameOf(named), "Theirs");

    Tavrel unnamed("Mine", "unused.json");
    unnamed.setJSON(R"({"guid":"G"})");
    ASSERT_TRUE(unnamed.openForRead());
    // A text without a "name" member leaves the constructor's name in place.
    EXPECT_EQ(nameOf(unnamed), "Mine");
}

} // namespace

// A text of a megabyte or more is read with its heap made present ahead and its items given back after:
// the tree and its printed text are those of the document written.
TEST(DocumentFile, ReadsALargeDocumentAsWritten) {
    TempDir dir;
    const std::string path = dir.file("many.json");
    Tavrel written("", path.c_str());
    for (int i = 0; i < 12000; ++i) {
        DesignTreeNode* node = written.createFolderNode(("node " + std::to_string(i)).c_str());
        // Multiples of 0.25 of this size are exact in binary, so the numbers can be printed and
        // read back without loss.
        node->createNumberProperty("weight", i * 0.25, "Mass");
        node->createStringProperty("label", ("part " + std::to_string(i % 97)).c_str(), "Text");
        node->createBooleanProperty("visible", i % 3 == 0, "Text");
    }
    const std::string text = jsonOf(written);
    // Guards the test itself: if the writer's output shrank below 1048576 bytes, the large-text
    // case would no longer be the one tested.
    ASSERT_GE(text.size(), 1u << 20);
    writeFile(path, text);
    Tavrel read("", path.c_str());
    ASSERT_TRUE(read.openForRead());
    EXPECT_EQ(jsonOf(read), text);
    // The same text once more without a file, since a given text must yield the same tree.
    Tavrel fromText(bytes(text));
    ASSERT_TRUE(fromText.openForRead());
    EXPECT_EQ(jsonOf(fromText), text);
}
