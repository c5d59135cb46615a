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

// Exercises removeChild, removeProperty and removeMessage on a tree parsed from the JSON below.
// The fixture builds its own Tavrel from this text for each Removal test and opens it in SetUp, so
// one test's removals cannot reach another. The tests look at the result from two sides: the lists
// in memory, through childNames, lookups and the views, and the text that toJSON writes
// afterwards. The last test leaves the document out and removes from a folder node that lives on
// the stack.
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

// EXPECT_TRUE is used because googletest's ASSERT macros return without a value, which a function
// returning a string cannot do.
std::string json(const Tavrel& doc) {
    UTF8String out;
    EXPECT_TRUE(doc.toJSON(out));
    return text(out);
}

class Removal : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so the bodies can rely on a
    // parsed tree.
    void SetUp() override { ASSERT_TRUE(doc.openForRead()); }
    Tavrel doc{UTF8String(document)};
};

} // namespace

TEST_F(Removal, AChildGoesWithItsSubtreeAndTheLaterOnesMoveUp) {
    ASSERT_TRUE(doc.removeChild(0));
    EXPECT_EQ(childNames(doc), (std::vector<std::string>{"B", "C"}));
    // A1 is the folder inside A, so its absence shows that the subtree is no longer written
    // either.
    EXPECT_EQ(json(doc).find("A1"), std::string::npos);
    // Indexes count the shortened list: with A gone, 1 means C, and B is left.
    ASSERT_TRUE(doc.removeChild(1));
    EXPECT_EQ(childNames(doc), (std::vector<std::string>{"B"}));
    // The tree keeps growing after a removal, and the written document follows it.
    doc.createFolderNode("D");
    EXPECT_EQ(childNames(doc), (std::vector<std::string>{"B", "D"}));
    EXPECT_NE(json(doc).find(R"("name":"D")"), std::string::npos);
}

TEST_F(Removal, AStrippedSectionIsNotWritten) {
    // Going from the end, a removal shifts just the entries already visited, so the smaller
    // indexes still to come stay right.
    for (int i = doc.numberOfProperties() - 1; i >= 0; --i) {
        if (sectionOf(*doc.getProperty(i)) == "custom") {
            ASSERT_TRUE(doc.removeProperty(i));
        }
    }
    EXPECT_EQ(doc.findProperty("a"), nullptr);
    EXPECT_EQ(doc.findProperty("b", "custom"), nullptr);
    ASSERT_NE(doc.findProperty("c", "keep"), nullptr);
    const std::string written = json(doc);
    // The search text includes "a" because folder A1 has a "custom" section of its own, which must
    // stay in the output.
    EXPECT_EQ(written.find(R"("custom":{"a")"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("properties":{"keep":{"c":true}})"), std::string::npos) << written;
    // Lookups then find what follows: a string "a" behind a number "a" answers once the number goes.
    doc.createNumberProperty("a", 1, "custom");
    doc.createStringProperty("a", "behind", "custom");
    UTF8String value;
    EXPECT_FALSE(doc.getStringValue("a", value));
    // The two new properties stand last, number before string, so count - 2 is the number.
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
    // Three children take the indexes 0 to 2, which makes 3 the first one past the end.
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
            // Removing A leaves B, C; the loop then steps to position 1, which is now C.
            ASSERT_TRUE(doc.removeChild(0));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "C"})) << "B took A's place and is passed over";
    int messages = 0;
    for (const NodeMessage& message : doc.messages()) {
        EXPECT_FALSE(message.code.isEmpty());
        // The last message goes during the first visit, so the loop must stop after two.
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
    // The folder owns its children without a Tavrel: "g" goes through removeChild, "kept" when the
    // folder leaves scope.
    DesignTreeFolderNode folder("loose");
    DesignTreeNode* child = folder.createGeometry3dNode("g");
    child->createStringProperty("note", "a text long enough to live in a shared buffer", "user");
    folder.createFolderNode("kept");
    EXPECT_EQ(folder.findNodeByGUID(tavrel_test::guidOf(*child).c_str()), child);
    ASSERT_TRUE(folder.removeChild(0));
    EXPECT_EQ(childNames(folder), (std::vector<std::string>{"kept"}));
}

namespace {

// A property of the documents below, in list order.
struct Entry {
    std::string section, id, value; // the value as JSON
};

// A document whose "user" and "other" sections hold `entries` (in that order of sections).
std::string withEntries(const std::vector<Entry>& entries) {
    std::string sections;
    for (const char* section : {"user", "other"}) {
        std::string members;
        for (const Entry& e : entries)
            if (e.section == section) members += (members.empty() ? "\"" : ",\"") + e.id + "\":" + e.value;
        if (!members.empty())
            sections += std::string(sections.empty() ? "" : ",") + '"' + section + "\":{" + members + '}';
    }
    return R"({"type":"design","name":"n","guid":"g","properties":{)" + sections + "}}";
}

} // namespace

// Removals from anywhere in a long list, in the orders of the table, with properties added between them:
// after each one every property is where the list has it, and found by identifier and by identifier and
// section as the first of them; what is written is the document without the removed ones.
TEST(PropertyRemoval, InAnyOrderLeavesTheListAndItsLookupsAsWithoutTheRemovedOnes) {
    std::vector<Entry> all;
    for (int i = 0; i < 120; ++i) {
        const std::string id = "p" + std::to_string(i);
        all.push_back({"user", id, std::to_string(i)});
        // A string a few places behind a number of the same identifier and section: found once the number
        // goes.
        if (i % 10 == 5) all.push_back({"user", "p" + std::to_string(i - 5), "\"later\""});
    }
    for (int i = 0; i < 60; ++i) all.push_back({"other", "p" + std::to_string(i * 2), "true"});
    struct Order {
        const char* name;
        unsigned seed; // 0: always the middle one
    };
    for (const Order& order : {Order{"drawn", 1}, Order{"drawn again", 7}, Order{"middle first", 0}}) {
        Tavrel doc{UTF8String(withEntries(all).c_str())};
        ASSERT_TRUE(doc.openForRead());
        std::vector<Entry> left = all;
        const int attributes = doc.numberOfProperties() - static_cast<int>(left.size());
        unsigned random = order.seed;
        int added = 0;
        while (!left.empty()) {
            random = random * 1103515245u + 12345u;
            const std::size_t at = order.seed ? (random >> 8) % left.size() : left.size() / 2;
            ASSERT_TRUE(doc.removeProperty(attributes + static_cast<int>(at))) << order.name;
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(at));
            // New ones go at the end, between the gaps the removals leave.
            if (left.size() % 37 == 0 && added < 6) {
                const std::string id = "new" + std::to_string(added++);
                doc.createNumberProperty(id.c_str(), added, "user");
                left.push_back({"user", id, std::to_string(added)});
            }
            ASSERT_EQ(doc.numberOfProperties(), attributes + static_cast<int>(left.size())) << order.name;
            for (std::size_t i = 0; i < left.size(); ++i) {
                const Property* property = doc.getProperty(attributes + static_cast<int>(i));
                ASSERT_EQ(idOf(*property), left[i].id) << order.name << " at " << i;
                ASSERT_EQ(sectionOf(*property), left[i].section) << order.name << " at " << i;
                const auto first = [&](bool inSection) {
                    for (std::size_t j = 0;; ++j)
                        if (left[j].id == left[i].id && (!inSection || left[j].section == left[i].section))
                            return doc.getProperty(attributes + static_cast<int>(j));
                };
                ASSERT_EQ(doc.findProperty(left[i].id.c_str()), first(false)) << order.name << " at " << i;
                ASSERT_EQ(doc.findProperty(left[i].id.c_str(), left[i].section.c_str()), first(true))
                    << order.name << " at " << i;
            }
            ASSERT_EQ(doc.findProperty("absent", "user"), nullptr);
            if (left.size() == all.size() / 2 || left.empty()) {
                Tavrel expected{UTF8String(withEntries(left).c_str())};
                ASSERT_TRUE(expected.openForRead());
                ASSERT_EQ(json(doc), json(expected)) << order.name << " with " << left.size() << " left";
            }
        }
    }
}
