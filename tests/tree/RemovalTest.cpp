// SPDX-License-Identifier: MIT
// Removing children with their subtrees, properties and messages: what is left, what is written, and the
// views over the lists. Run under AddressSanitizer these also show every removed part freed exactly once.

#include <tavrel/Tavrel.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

using namespace veltrane::tessary::tavrel;
using tavrel_test::idOf;
using tavrel_test::nameOf;
using tavrel_test::sectionOf;
using tavrel_test::text;

namespace {

constexpr char document[] = R"({"name":"house","properties":{"custom":{"a":"one","b":2},"keep":{"c":true}},
  "messages":[{"type":"info","code":"I1","message":"first"},{"type":"warning","code":"W2","message":"second"},
              {"type":"error","code":"E3","message":"third"}],
  "children":[{"type":"folder","name":"A","children":[{"type":"folder","name":"A1","properties":{"custom":
                 {"long":"a text long enough to live in a shared buffer"}}},{"type":"resource"}]},
              {"type":"folder","name":"B"},{"type":"folder","name":"C"}]})";

std::vector<std::string> childNames(const DesignTreeNode& node) {
    std::vector<std::string> names;
    for (const DesignTreeNode* child : node.children()) names.push_back(nameOf(*child));
    return names;
}

std::string json(const Tavrel& doc) {
    UTF8String out;
    EXPECT_TRUE(doc.toJSON(out));
    return text(out);
}

class Removal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(doc.openForRead()); }
    Tavrel doc{UTF8String(document)};
};

} // namespace

TEST_F(Removal, AChildGoesWithItsSubtreeAndTheLaterOnesMoveUp) {
    ASSERT_TRUE(doc.removeChild(0));
    EXPECT_EQ(childNames(doc), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(json(doc).find("A1"), std::string::npos);
    ASSERT_TRUE(doc.removeChild(1));
    EXPECT_EQ(childNames(doc), (std::vector<std::string>{"B"}));
    // The tree keeps growing after a removal, and the written document follows it.
    doc.createFolderNode("D");
    EXPECT_EQ(childNames(doc), (std::vector<std::string>{"B", "D"}));
    EXPECT_NE(json(doc).find(R"("name":"D")"), std::string::npos);
}

TEST_F(Removal, AStrippedSectionIsNotWritten) {
    for (int i = doc.numberOfProperties() - 1; i >= 0; --i) {
        if (sectionOf(*doc.getProperty(i)) == "custom") {
            ASSERT_TRUE(doc.removeProperty(i));
        }
    }
    EXPECT_EQ(doc.findProperty("a"), nullptr);
    EXPECT_EQ(doc.findProperty("b", "custom"), nullptr);
    ASSERT_NE(doc.findProperty("c", "keep"), nullptr);
    const std::string written = json(doc);
    EXPECT_EQ(written.find(R"("custom":{"a")"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("properties":{"keep":{"c":true}})"), std::string::npos) << written;
    // Lookups then find what follows: a string "a" behind a number "a" answers once the number goes.
    doc.createNumberProperty("a", 1, "custom");
    doc.createStringProperty("a", "behind", "custom");
    UTF8String value;
    EXPECT_FALSE(doc.getStringValue("a", value));
    ASSERT_TRUE(doc.removeProperty(doc.numberOfProperties() - 2));
    EXPECT_TRUE(doc.getStringValue("a", value));
    EXPECT_EQ(text(value), "behind");
}

TEST_F(Removal, MessagesKeepTheirOrder) {
    ASSERT_TRUE(doc.removeMessage(1));
    std::vector<std::string> codes;
    for (const NodeMessage& message : doc.messages()) codes.push_back(text(message.code));
    EXPECT_EQ(codes, (std::vector<std::string>{"I1", "E3"}));
    EXPECT_EQ(json(doc).find("W2"), std::string::npos);
}

TEST_F(Removal, OutsideTheListsNothingChanges) {
    const std::string before = json(doc);
    for (const int index : {-1, 3, 1000}) EXPECT_FALSE(doc.removeChild(index)) << index;
    for (const int index : {-1, doc.numberOfProperties()}) EXPECT_FALSE(doc.removeProperty(index)) << index;
    for (const int index : {-1, 3}) EXPECT_FALSE(doc.removeMessage(index)) << index;
    EXPECT_EQ(json(doc), before);
}

TEST_F(Removal, ViewsEndWithTheShortenedList) {
    // Removing during a range-for ends the loop at the new end: it never hands out a null child.
    std::vector<std::string> seen;
    for (DesignTreeNode* child : doc.children()) {
        ASSERT_NE(child, nullptr);
        seen.push_back(nameOf(*child));
        if (seen.size() == 1) {
            ASSERT_TRUE(doc.removeChild(0));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "C"})) << "B took A's place and is passed over";
    int messages = 0;
    for (const NodeMessage& message : doc.messages()) {
        EXPECT_FALSE(message.code.isEmpty());
        if (messages++ == 0) doc.removeMessage(2);
    }
    EXPECT_EQ(messages, 2);
    // Walking the indexes from the end removes every match.
    for (int i = doc.numberOfProperties() - 1; i >= 0; --i) {
        if (sectionOf(*doc.getProperty(i)) != Property::sInternal) {
            ASSERT_TRUE(doc.removeProperty(i));
        }
    }
    for (const Property* property : doc.properties()) EXPECT_EQ(sectionOf(*property), Property::sInternal);
}

namespace {

// A document of five children, each with a subtree and a property, and five messages; `keep` lists the
// children and messages it holds, by their place in the full one.
std::string fiveOfEach(const std::vector<int>& keep) {
    std::string children, messages;
    for (const int i : keep) {
        const std::string n = std::to_string(i);
        children += std::string(children.empty() ? "" : ",") + R"({"type":"folder","name":"c)" + n +
                    R"(","guid":"g)" + n + R"(","properties":{"custom":{"n":)" + n +
                    R"(}},"children":[{"type":"folder","name":"below","guid":"b)" + n + R"("}]})";
        messages += std::string(messages.empty() ? "" : ",") + R"({"type":"info","code":"M)" + n +
                    R"(","message":"m"})";
    }
    return R"({"guid":"root","children":[)" + children + R"(],"messages":[)" + messages + "]}";
}

} // namespace

TEST(RangeRemoval, LeavesTheTreeOneBuiltWithoutTheRangeWouldBe) {
    struct Case {
        int first, count;
        bool removes; // what both calls answer
        std::vector<int> left;
    };
    const std::vector<Case> cases = {
        {0, 2, true, {2, 3, 4}},
        {1, 3, true, {0, 4}},
        {3, 2, true, {0, 1, 2}},
        {4, 1, true, {0, 1, 2, 3}},
        {0, 5, true, {}},
        {0, 0, true, {0, 1, 2, 3, 4}},
        {2, 0, true, {0, 1, 2, 3, 4}},
        {5, 0, true, {0, 1, 2, 3, 4}}, // empty, at the end
        {6, 0, false, {0, 1, 2, 3, 4}},
        {-1, 1, false, {0, 1, 2, 3, 4}},
        {-1, 0, false, {0, 1, 2, 3, 4}},
        {0, -1, false, {0, 1, 2, 3, 4}},
        {4, 2, false, {0, 1, 2, 3, 4}},
        {0, 6, false, {0, 1, 2, 3, 4}},
        {1, INT_MAX, false, {0, 1, 2, 3, 4}}, // first + count overflows int
        {INT_MAX, 1, false, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.first) + ", " + std::to_string(c.count);
        Tavrel doc{UTF8String(fiveOfEach({0, 1, 2, 3, 4}).c_str())};
        ASSERT_TRUE(doc.openForRead());
        // With the GUIDs filed and the sections of a child indexed, so that the removal keeps them right.
        ASSERT_NE(doc.findNodeByGUID("b4"), nullptr);
        ASSERT_NE(doc.getChild(4)->findProperty("n", "custom"), nullptr);
        EXPECT_EQ(doc.removeChildren(c.first, c.count), c.removes) << label;
        EXPECT_EQ(doc.removeMessages(c.first, c.count), c.removes) << label;
        Tavrel expected{UTF8String(fiveOfEach(c.left).c_str())};
        ASSERT_TRUE(expected.openForRead());
        EXPECT_EQ(json(doc), json(expected)) << label;
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i);
            DesignTreeNode* child = doc.findNodeByGUID(("g" + n).c_str());
            DesignTreeNode* below = doc.findNodeByGUID(("b" + n).c_str());
            const bool left = std::find(c.left.begin(), c.left.end(), i) != c.left.end();
            ASSERT_EQ(child != nullptr, left) << label << ": g" << n;
            ASSERT_EQ(below != nullptr, left) << label << ": b" << n;
            if (!left) continue;
            EXPECT_EQ(nameOf(*child), "c" + n) << label;
            EXPECT_EQ(below, child->getChild(0)) << label;
            ASSERT_NE(child->findProperty("n", "custom"), nullptr) << label;
        }
    }
}

TEST(RangeRemoval, RemovesLongListsWhole) {
    // Many items, their memory in several blocks of the tree, one removal of all but the ends.
    Tavrel doc{"many", "unused.json"};
    for (int i = 0; i < 3000; ++i) {
        doc.createFolderNode(("c" + std::to_string(i)).c_str())->createFolderNode("below");
        doc.addMessage(DesignTreeNode::Info, "a text long enough to live in a shared buffer",
                       ("M" + std::to_string(i)).c_str(), "", "");
    }
    ASSERT_TRUE(doc.removeChildren(1, 2998));
    ASSERT_TRUE(doc.removeMessages(1, 2998));
    EXPECT_EQ(childNames(doc), (std::vector<std::string>{"c0", "c2999"}));
    std::vector<std::string> codes;
    for (const NodeMessage& message : doc.messages()) codes.push_back(text(message.code));
    EXPECT_EQ(codes, (std::vector<std::string>{"M0", "M2999"}));
}

TEST(StandAloneNode, IsTheRootOfATreeItsOwnerDestroys) {
    DesignTreeFolderNode folder("loose");
    DesignTreeNode* child = folder.createGeometry3dNode("g");
    child->createStringProperty("note", "a text long enough to live in a shared buffer", "user");
    folder.createFolderNode("kept");
    EXPECT_EQ(folder.findNodeByGUID(tavrel_test::guidOf(*child).c_str()), child);
    ASSERT_TRUE(folder.removeChild(0));
    EXPECT_EQ(childNames(folder), (std::vector<std::string>{"kept"}));
}
