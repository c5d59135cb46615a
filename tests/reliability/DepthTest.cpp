// SPDX-License-Identifier: MIT
// Depth: cJSON refuses texts nested deeper than its limit, so the writer refuses trees that could not be
// read back, the reader stops cleanly at the limit, and no depth overflows the stack.

#include "reliability/ReliabilitySupport.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

using namespace tavrel_test;
using tv::DesignTreeNode;
using tv::Tavrel;

namespace {

// The root object counts one level and each folder below it two (the "children" array and its object).
constexpr int deepestChain = (CJSON_NESTING_LIMIT - 1) / 2;
static_assert(1 + 2 * deepestChain == CJSON_NESTING_LIMIT - 1, "the cases below assume an even limit");

// A root with `folders` nested folders L0, L1, ...; `innermost` holds extra members of the deepest one.
std::string chain(int folders, const std::string& innermost) {
    std::string text = R"({"guid":"R")", closing = "}";
    for (int i = 0; i < folders; ++i) {
        text += R"(,"children":[{"type":"folder","name":"L)" + std::to_string(i) + "\"";
        closing = "}]" + closing;
    }
    if (!innermost.empty()) text += "," + innermost;
    return text + closing;
}

// The number of levels below `node` along first children, and the deepest node.
int depthBelow(const DesignTreeNode& node, const DesignTreeNode** deepest = nullptr) {
    int depth = 0;
    const DesignTreeNode* at = &node;
    while (at->numberOfChildren() > 0) {
        at = at->getChild(0);
        ++depth;
    }
    if (deepest) *deepest = at;
    return depth;
}

TEST(Depth, TheReaderTakesDocumentsUpToTheNestingLimitAndRefusesDeeperOnesCleanly) {
    struct Case {
        const char* what;
        std::string text;
        bool reads;
    };
    const std::vector<Case> cases = {
        {"the deepest chain of children", chain(deepestChain, ""), true},
        {"the deepest chain, its last node nesting exactly to the limit with an empty children array",
         chain(deepestChain, R"("children":[])"), true},
        {"the deepest chain, its last node nesting exactly to the limit with a number array",
         chain(deepestChain, R"("box":[1,2])"), true},
        {"one folder more", chain(deepestChain + 1, ""), false},
        {"the deepest chain with a user section on its last node",
         chain(deepestChain, R"("properties":{"custom":{"x":1}})"), false},
        {"the deepest chain with a message on its last node",
         chain(deepestChain, R"("messages":[{"type":"info","code":"C","message":"M"}])"), false},
        {"arrays nested far beyond the limit",
         R"({"a":)" + std::string(100000, '[') + std::string(100000, ']') + "}", false},
        {"objects nested far beyond the limit, unterminated", std::string(100000, '{'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tavrel doc(bytes(c.text));
        doc.createFolderNode("built before");
        const std::string before = jsonOf(doc);
        ASSERT_EQ(doc.openForRead(), c.reads);
        if (!c.reads) {
            EXPECT_EQ(jsonOf(doc), before);
            // Nothing is left half-done: the same document then reads another text.
            doc.setJSON(bytes(chain(2, "")));
            ASSERT_TRUE(doc.openForRead());
            EXPECT_EQ(doc.numberOfChildren(), 2);
            continue;
        }
        ASSERT_EQ(doc.numberOfChildren(), 2);
        const DesignTreeNode* deepest = nullptr;
        EXPECT_EQ(depthBelow(*doc.getChild(1), &deepest), deepestChain - 1);
        UTF8String name;
        deepest->getName(name);
        EXPECT_EQ(text(name), "L" + std::to_string(deepestChain - 1));
        // What was read can be written again: the writer's limit is the reader's.
        UTF8String json;
        EXPECT_TRUE(doc.toJSON(json));
    }
}

TEST(Depth, TheWriterRefusesExactlyTheTreesThatCouldNotBeReadBack) {
    struct Case {
        const char* what;
        int levels; // folders below the root
        std::function<void(DesignTreeNode&)> decorate;
        bool saves;
    };
    auto nothing = [](DesignTreeNode&) {};
    const std::vector<Case> cases = {
        {"the deepest chain", deepestChain, nothing, true},
        {"the deepest chain with a number array on its last node", deepestChain,
         [](DesignTreeNode& n) { n.createNumberPropertyArray("box", tv::Property::sInternal)->addValue(1); },
         true},
        {"one level less with a message with arguments on its last node", deepestChain - 1,
         [](DesignTreeNode& n) { n.addMessage(DesignTreeNode::Error, "T %1", "E1", "a", "b"); }, true},
        {"the deepest chain with a message on its last node", deepestChain,
         [](DesignTreeNode& n) { n.addMessage(DesignTreeNode::Info, "T", "I1", "", ""); }, false},
        {"the deepest chain with a user property on its last node", deepestChain,
         [](DesignTreeNode& n) { n.createStringProperty("x", "y", "custom"); }, false},
        {"one level more", deepestChain + 1, nothing, false},
    };
    const std::string previous = R"({"name":"previous"})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("doc.json");
        writeFile(path, previous);
        Tavrel doc("Deep", path.c_str());
        DesignTreeNode* node = &doc;
        for (int i = 0; i < c.levels; ++i) node = node->createFolderNode(("L" + std::to_string(i)).c_str());
        c.decorate(*node);
        UTF8String json;
        EXPECT_EQ(doc.toJSON(json), c.saves);
        doc.openForWrite();
        ASSERT_EQ(doc.close(), c.saves);
        EXPECT_EQ(everything(dir.path()), std::vector<std::string>{"doc.json"});
        if (!c.saves) {
            EXPECT_EQ(readFile(path), previous);
            continue;
        }
        const std::string written = readFile(path);
        EXPECT_EQ(written, text(json));
        Tavrel reread("", path.c_str());
        ASSERT_TRUE(reread.openForRead());
        EXPECT_EQ(depthBelow(reread), c.levels);
        EXPECT_EQ(treeDifference(doc, reread), "");
        EXPECT_EQ(jsonOf(reread), written);
    }
}

TEST(Depth, ATreeOfAHundredThousandLevelsIsRefusedAndDestroyedWithoutRecursion) {
    constexpr int levels = 100000;
    TempDir dir;
    const std::string path = dir.file("doc.json");
    const std::string previous = R"({"name":"previous"})";
    writeFile(path, previous);
    {
        Tavrel doc("Deep", path.c_str());
        DesignTreeNode* node = &doc;
        for (int i = 0; i < levels; ++i) node = node->createFolderNode("L");
        node->createStringProperty("leaf", "yes", "custom");
        UTF8String json;
        EXPECT_FALSE(doc.toJSON(json));
        doc.openForWrite();
        EXPECT_FALSE(doc.close());
        doc.openForWrite(); // the destructor's save is refused the same way
    }
    EXPECT_EQ(readFile(path), previous);
    EXPECT_EQ(everything(dir.path()), std::vector<std::string>{"doc.json"});

    // A node the caller made, outside any document, and a deep subtree below a wide level.
    auto* top = new tv::DesignTreeFolderNode("Top");
    for (int branch = 0; branch < 3; ++branch) {
        DesignTreeNode* node = top->createGeometry3dNode("Branch");
        for (int i = 0; i < levels / 5; ++i) node = node->createView3dNode("L");
    }
    EXPECT_EQ(depthBelow(*top), levels / 5 + 1);
    delete top;
}

} // namespace
