// SPDX-License-Identifier: MIT
// The read of a large text a piece at a time parses each short element alone and a long node member by
// member: the tree must be the whole parse's, whatever the piece size and wherever the members lie, and a
// text it does not take must leave the tree untouched for the whole parse to judge.

#include "document/StreamedRead.h"
#include "document/DocumentText.h"
#include "document/SameTree.h"
#include "tree/DesignTreeNodeImp.h"

#include <tavrel/Tavrel.h>

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <memory>
#include <string>
#include <vector>

using namespace veltrane::tessary::tavrel;
using namespace tavrel_test;

namespace {

// On the calling thread alone, so that every list is read where it lies.
bool readInPieces(Tavrel& into, const std::string& json, std::size_t pieceBytes) {
    return StreamedRead::read(*DesignTreeNodeImp::of(&into), json.c_str(), json.size(), 1, pieceBytes);
}

void expectSameInPieces(const std::string& json, const std::string& what) {
    Tavrel whole{UTF8String("")};
    readWhole(whole, json);
    for (std::size_t pieceBytes : {std::size_t(1), std::size_t(64), std::size_t(700), std::size_t(1) << 20}) {
        Tavrel pieces{UTF8String("")};
        ASSERT_TRUE(readInPieces(pieces, json, pieceBytes)) << what;
        expectSameTree(whole, pieces, json, what + ", pieces of " + std::to_string(pieceBytes));
    }
}

TEST(StreamedRead, GeneratedTreesReadAsTheWholeParse) {
    for (const auto& [fanOut, depth] : {std::pair{3, 3}, std::pair{8, 2}, std::pair{40, 1}, std::pair{2, 7}})
        expectSameInPieces(generatedDocument(fanOut, depth),
                           "fan-out " + std::to_string(fanOut) + ", depth " + std::to_string(depth));
}

// Members where a writer would not put them: after the children, before the type, lists repeated, held
// in an object, not containers, with space everywhere and text after the top value.
TEST(StreamedRead, MembersAnywhereReadAsTheWholeParse) {
    const std::string leaf = R"({"type":"geometry","role":"3d","name":"leaf","guid":"g1","w":[1,2]})";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"members after the children",
         R"({"type":"design","children":[)" + leaf + R"(,{"children":[)" + leaf +
             R"(],"type":"folder","name":"late","guid":"g2"}],"name":"root","guid":"g0","size":3})"},
        {"a guid stored by a section before the guid member",
         R"({"type":"design","children":[{"type":"folder","properties":{"s":{"guid":"p"}},"guid":"g3",)"
         R"("children":[)" +
             leaf + "]}]}"},
        {"two lists, one of them an object with escaped names", R"({"type":"design","children":[)" + leaf +
                                                                    R"(],"x":1,"children":{"a\"b":)" + leaf +
                                                                    R"(,"c":[1],"d":)" + leaf + "}}"},
        {"children that hold no container",
         R"({"type":"design","children":7,"children":"x","children":[)" + leaf + R"(],"children":null})"},
        {"elements that make no node",
         R"({"type":"design","children":[1,"a",[],{},{"type":"design"},{"type":"geometry"},)" + leaf + "]}"},
        {"space everywhere", " \n{ \"type\" :\t\"design\" , \"children\" : [ " + leaf + " , " + leaf +
                                 " ] , \"messages\" : [ ] } \n"},
        {"text after the top value", R"({"type":"design","children":[)" + leaf + R"(]} trailing [ garbage)"},
        {"empty lists and objects", R"({"type":"design","children":[],"properties":{},"children":{}})"},
    };
    for (const auto& [what, json] : cases) expectSameInPieces(json, what);
}

// Whatever the whole parse would refuse, or could read otherwise, is left to it: nothing is read.
TEST(StreamedRead, TextsItDoesNotTakeAreLeftUntouched) {
    std::string deep = R"({"type":"design","children":[)";
    for (int i = 0; i < 600; ++i) deep += R"({"type":"folder","children":[)";
    for (int i = 0; i < 600; ++i) deep += "]}";
    deep += "]}";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not JSON", R"({"type":"design","children":[{"type":"folder"},]})"},
        {"a string left open", R"({"type":"design","children":[{"type":"folder","name":"x)"},
        {"an array at the top", R"([{"type":"design"}])"},
        {"deeper than cJSON reads", deep},
        {"an escaped key that spells children",
         R"({"type":"design","childr\u0065n":[{"type":"folder","name":"f"}]})"},
        {"an escaped key of a child", R"({"type":"design","children":[{"typ\u0065":"folder"}]})"},
    };
    for (const auto& [what, json] : cases) {
        Tavrel doc{UTF8String("")};
        UTF8String before, after;
        ASSERT_TRUE(doc.toJSON(before));
        EXPECT_FALSE(readInPieces(doc, json, 1)) << what;
        ASSERT_TRUE(doc.toJSON(after));
        EXPECT_EQ(text(before), text(after)) << what;
    }
}

TEST(StreamedRead, TheCorporaReadAsTheWholeParse) {
    int read = 0;
    for (const auto& [file, bytes] : corpusTexts()) {
        std::unique_ptr<cJSON, void (*)(cJSON*)> items(parseDocument(bytes.c_str()), cJSON_Delete);
        Tavrel pieces{UTF8String("")};
        const bool taken = readInPieces(pieces, bytes, 1);
        // Every text the whole parse takes is taken, but for escaped names of node members.
        if (!items) {
            EXPECT_FALSE(taken) << file;
            continue;
        }
        if (!taken) {
            EXPECT_NE(bytes.find('\\'), std::string::npos) << file;
            continue;
        }
        ++read;
        Tavrel whole{UTF8String("")};
        readWhole(whole, bytes);
        expectSameTree(whole, pieces, bytes, file);
    }
    EXPECT_GT(read, 40);
}

// Through the handle: a text of several mebibytes takes this way and reads as the whole parse.
TEST(StreamedRead, ALargeDocumentReadsAsTheWholeParse) {
    const std::string json = generatedDocument(12, 4);
    ASSERT_GT(json.size(), std::size_t(2) << 20);
    Tavrel pieces{UTF8String(json.c_str())};
    ASSERT_TRUE(pieces.openForRead());
    Tavrel whole{UTF8String("")};
    readWhole(whole, json);
    expectSameTree(whole, pieces, json, "through the handle");
}

} // namespace
