// SPDX-License-Identifier: MIT
#include <tavrel/Tavrel.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace veltrane::tessary::tavrel;
using tavrel_test::text;

namespace {

// Holds the five parts of one message so that an expected and a received message can be compared
// with a single `EXPECT_EQ`. The type is a plain `int` because the tests also use values such as 7
// and -5.
struct Message {
    int type;
    std::string text, code, argument1, argument2;
    bool operator==(const Message& o) const {
        return type == o.type && text == o.text && code == o.code && argument1 == o.argument1 &&
               argument2 == o.argument2;
    }
};

void add(DesignTreeNode& node, const Message& m) {
    // The cast lets a type such as 7 through to the node, which is how the test checks that the
    // number comes back unchanged.
    node.addMessage(static_cast<DesignTreeNode::MessageType>(m.type), m.text.c_str(), m.code.c_str(),
                    m.argument1.c_str(), m.argument2.c_str());
}

// The message at `index`, or the sentinel outputs untouched when the node answers false.
bool get(const DesignTreeNode& node, int index, Message& out) {
    // The outputs are loaded with marker values first. If `getMessage` wrote to any of them while
    // answering false, `out` would no longer equal `sentinel`.
    DesignTreeNode::MessageType type = static_cast<DesignTreeNode::MessageType>(-5);
    UTF8String t("t?"), c("c?"), a1("a1?"), a2("a2?");
    const bool found = node.getMessage(index, type, t, c, a1, a2);
    out = {type, text(t), text(c), text(a1), text(a2)};
    return found;
}

// Must repeat the starting values in `get` exactly, or each check of a failed read breaks.
const Message sentinel{-5, "t?", "c?", "a1?", "a2?"};

} // namespace

TEST(Messages, ComeBackByIndexInOrderOfAddition) {
    DesignTreeGeometry3dNode node("g");
    Message out;
    EXPECT_EQ(node.numberOfMessages(), 0);
    EXPECT_FALSE(get(node, 0, out));
    EXPECT_EQ(out, sentinel);

    const std::vector<Message> added = {
        {DesignTreeNode::Info, "Loaded", "I1", "", ""},
        {DesignTreeNode::Warning, "Texture not found", "W12", "brick.png", ""},
        {DesignTreeNode::Error, "Failed", "E3", "", "z"},
        {7, "odd type", "X7", "a", "b"},                // stored unchanged
        {DesignTreeNode::Info, "", "", "", ""},         // all empty
        {DesignTreeNode::Info, "Loaded", "I1", "", ""}, // a repeat counts again
    };
    for (const Message& m : added) add(node, m);
    ASSERT_EQ(node.numberOfMessages(), static_cast<int>(added.size()));
    for (int i = 0; i < node.numberOfMessages(); ++i) {
        ASSERT_TRUE(get(node, i, out)) << i;
        EXPECT_EQ(out, added[i]) << i;
    }
    // With six messages the valid indexes are 0 to 5, so -1 and 6 are the nearest misses and the
    // `int` limits the farthest.
    for (int index : {-1, INT_MIN, static_cast<int>(added.size()), INT_MAX}) {
        EXPECT_FALSE(get(node, index, out)) << index;
        EXPECT_EQ(out, sentinel) << index;
    }
}

TEST(Messages, BelongToOneNodeOnly) {
    Tavrel root("root", "never-written.json");
    DesignTreeNode* child = root.createFolderNode("child");
    add(root, {DesignTreeNode::Info, "parent's", "P", "", ""});
    add(*child, {DesignTreeNode::Error, "child's", "C", "", ""});
    add(*child, {DesignTreeNode::Error, "child's too", "C", "", ""});
    EXPECT_EQ(root.numberOfMessages(), 1);
    EXPECT_EQ(child->numberOfMessages(), 2);
    Message out;
    ASSERT_TRUE(get(root, 0, out));
    EXPECT_EQ(out.text, "parent's");
    // Index 1 exists on the child but not on the root, so false here shows that the child's
    // messages are not reachable through its parent.
    EXPECT_FALSE(get(root, 1, out));
    ASSERT_TRUE(get(*child, 0, out));
    EXPECT_EQ(out.text, "child's");
}

TEST(Messages, HoldCopiesOfTheCallersTexts) {
    DesignTreeFolderNode node("n");
    UTF8String t("text"), c("code"), a1("one"), a2("two");
    node.addMessage(DesignTreeNode::Warning, t, c, a1, a2);
    // Overwrites all four caller strings after the call. A node that kept references to them would
    // now read back "changed".
    t = c = a1 = a2 = "changed";
    Message out;
    ASSERT_TRUE(get(node, 0, out));
    EXPECT_EQ(out, (Message{DesignTreeNode::Warning, "text", "code", "one", "two"}));
}
