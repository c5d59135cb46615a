// SPDX-License-Identifier: MIT
// Lookups that change nothing, and range-for over a node's lists, on a tree read from a document.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrel_test;
using veltrane::tessary::core::string::UTF8String;
using veltrane::tessary::tavrel::DesignTreeNode;
using veltrane::tessary::tavrel::NodeMessage;
using veltrane::tessary::tavrel::Property;
using veltrane::tessary::tavrel::Tavrel;

namespace {

constexpr char document[] = R"({"guid":"root","status":"done","count":3,
  "properties":{"custom":{"x":"first","flag":true,"pair":[1,2],"none":null},"hidden":{"x":2,"n":7}},
  "messages":[{"type":"warning","code":"W1","message":["text","a"]},{"type":"error","code":"E2","message":"bad"}],
  "children":[{"type":"folder","name":"A","guid":"a","children":[{"type":"folder","name":"deep","guid":"d"}]},
              {"type":"folder","name":"B","guid":"b"},
              {"type":"folder","name":"twin","guid":"d"}]})";

class Lookup : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(doc.openForRead()); }
    Tavrel doc{UTF8String(document)};
};

} // namespace

TEST_F(Lookup, PropertiesByIdentifierAndSection) {
    const DesignTreeNode& node = doc;
    const int before = node.numberOfProperties();

    const Property* x = node.findProperty("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(sectionOf(*x), "custom") << "the first in any section, as the create… lookup finds";
    const Property* hidden = node.findProperty("x", "hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(sectionOf(*hidden), "hidden");
    EXPECT_EQ(node.findProperty("x", Property::sInternal), nullptr);
    EXPECT_NE(node.findProperty("status", Property::sInternal), nullptr);
    EXPECT_EQ(node.findProperty("absent"), nullptr);
    EXPECT_EQ(node.findProperty("n", "custom"), nullptr);
    EXPECT_EQ(node.numberOfProperties(), before) << "lookups add nothing";
}

TEST_F(Lookup, TypedValuesAnswerOnlyForOneValueOfTheKind) {
    UTF8String text("untouched");
    double number = -1;
    bool flag = false;
    EXPECT_TRUE(doc.getStringValue("x", text));
    EXPECT_EQ(tavrel_test::text(text), "first");
    EXPECT_TRUE(doc.getNumberValue("count", number));
    EXPECT_EQ(number, 3.0);
    EXPECT_TRUE(doc.getBooleanValue("flag", flag));
    EXPECT_TRUE(flag);

    // Another kind, two values, a null, nothing at all: false, and the output stays as it was.
    text = "untouched";
    number = -1;
    flag = false;
    EXPECT_FALSE(doc.getStringValue("count", text));
    EXPECT_FALSE(doc.getNumberValue("pair", number));
    EXPECT_FALSE(doc.getNumberValue("none", number));
    EXPECT_FALSE(doc.getBooleanValue("absent", flag));
    EXPECT_EQ(tavrel_test::text(text), "untouched");
    EXPECT_EQ(number, -1);
    EXPECT_FALSE(flag);
}

TEST_F(Lookup, NodesByGUIDInDepthFirstOrder) {
    EXPECT_EQ(doc.findNodeByGUID("root"), &doc);
    DesignTreeNode* deep = doc.findNodeByGUID("d");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(nameOf(*deep), "deep") << "the first in depth-first order, before a later sibling's twin";
    EXPECT_EQ(doc.getChild(0)->findNodeByGUID("b"), nullptr) << "only the subtree is searched";
    EXPECT_EQ(doc.findNodeByGUID("missing"), nullptr);
}

TEST_F(Lookup, RangeForOverChildrenPropertiesAndMessages) {
    std::vector<std::string> names;
    for (DesignTreeNode* child : doc.children()) names.push_back(nameOf(*child));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "twin"}));

    int index = 0;
    for (const Property* property : doc.properties()) EXPECT_EQ(property, doc.getProperty(index++));
    EXPECT_EQ(index, doc.numberOfProperties());
    EXPECT_EQ(doc.properties().size(), doc.numberOfProperties());

    std::vector<std::string> codes;
    for (const NodeMessage& message : doc.messages()) codes.push_back(text(message.code));
    EXPECT_EQ(codes, (std::vector<std::string>{"W1", "E2"}));
    const NodeMessage first = doc.messages()[0];
    EXPECT_EQ(first.type, DesignTreeNode::Warning);
    EXPECT_EQ(text(first.argument1), "a");
    EXPECT_TRUE(doc.getChild(1)->children().empty());
    EXPECT_EQ(doc.children()[7], nullptr);
}

// The indexed lookups against plain scans of the public lists, while the tree grows, changes its GUIDs
// and loses parts: every answer must be the scan's (the first match), from the root and from inner nodes.
namespace {

using veltrane::tessary::tavrel::StringProperty;

// The GUID a scan sees: value 0 of the first "guid" property, when that is a string property.
bool scannedGUID(const DesignTreeNode& node, std::string& guid) {
    const Property* property = node.findProperty("guid");
    if (!property || property->getType() != Property::String || property->size() < 1) return false;
    UTF8String value;
    static_cast<const StringProperty*>(property)->getValue(value, 0);
    guid = text(value);
    return true;
}

void depthFirst(DesignTreeNode* node, std::vector<DesignTreeNode*>& out) {
    out.push_back(node);
    for (int i = 0; i < node->numberOfChildren(); ++i) depthFirst(node->getChild(i), out);
}

DesignTreeNode* scanForGUID(DesignTreeNode* from, const std::string& guid) {
    std::vector<DesignTreeNode*> nodes;
    depthFirst(from, nodes);
    std::string candidate;
    for (DesignTreeNode* node : nodes)
        if (scannedGUID(*node, candidate) && candidate == guid) return node;
    return nullptr;
}

// The first property with `id`, in `section` unless that is null.
const Property* scanForProperty(const DesignTreeNode& node, const std::string& id, const char* section) {
    for (int i = 0; i < node.numberOfProperties(); ++i) {
        const Property* property = node.getProperty(i);
        if (idOf(*property) == id && (!section || sectionOf(*property) == section)) return property;
    }
    return nullptr;
}

class IndexedLookup : public ::testing::Test {
protected:
    // Three levels, several nodes sharing the GUID "dup", and a node of many properties whose identifiers
    // repeat across sections.
    void SetUp() override {
        for (int i = 0; i < 6; ++i) {
            DesignTreeNode* folder = doc.createFolderNode(("f" + std::to_string(i)).c_str());
            for (int j = 0; j < 8; ++j) {
                DesignTreeNode* child = folder->createGeometry3dNode("g");
                if ((i + j) % 5 == 0) child->setGUID("dup");
                for (int k = 0; k < j % 3; ++k) child->createFolderNode("leaf");
            }
        }
        many = doc.getChild(2)->getChild(3);
        // A kind other than the first one's appends a property with the same identifier.
        for (int i = 0; i < 20; ++i) {
            const UTF8String id(("p" + std::to_string(i)).c_str());
            many->createNumberProperty(id, i, "s0");
            many->createStringProperty(id, "v", i % 2 ? "s1" : "s0");
            many->createBooleanProperty(id, true, "s2");
        }
        ASSERT_EQ(many->numberOfProperties(), 64);
    }

    // Every GUID in the tree and a few that are not, from the root and from every node of the first
    // levels; every identifier in every section of the large node.
    void expectScanAnswers(const std::string& when, const std::string& gone = "missing") {
        std::vector<DesignTreeNode*> nodes;
        depthFirst(&doc, nodes);
        std::vector<std::string> guids{"dup", gone, "", "renamed", "late"};
        std::string guid;
        for (DesignTreeNode* node : nodes)
            if (scannedGUID(*node, guid)) guids.push_back(guid);
        std::vector<DesignTreeNode*> starts{&doc};
        for (DesignTreeNode* child : doc.children()) {
            starts.push_back(child);
            if (child->numberOfChildren() > 1) starts.push_back(child->getChild(1));
        }
        for (DesignTreeNode* start : starts)
            for (const std::string& g : guids)
                ASSERT_EQ(start->findNodeByGUID(g.c_str()), scanForGUID(start, g))
                    << when << ": GUID \"" << g << "\" from " << nameOf(*start);
        if (!many) return;
        for (int id = 0; id < 22; ++id)
            for (const char* section : {"s0", "s1", "s2", "s3", Property::sInternal}) {
                const std::string key = id < 20 ? "p" + std::to_string(id) : id == 20 ? "guid" : "name";
                ASSERT_EQ(many->findProperty(key.c_str(), section), scanForProperty(*many, key, section))
                    << when << ": " << key << " in " << section;
                ASSERT_EQ(many->findProperty(key.c_str()), scanForProperty(*many, key, nullptr)) << when;
            }
    }

    Tavrel doc{"indexed", "unused.json"};
    DesignTreeNode* many = nullptr;
};

} // namespace

TEST_F(IndexedLookup, AnswerAsScansBeforeAndAfterTheFirstUse) {
    // Below the root first: no index can be made from there, the subtree is walked.
    EXPECT_EQ(doc.getChild(1)->findNodeByGUID("dup"), scanForGUID(doc.getChild(1), "dup"));
    expectScanAnswers("first use");
    expectScanAnswers("second use");
}

TEST_F(IndexedLookup, FollowTheTreeAsItGrowsAndItsGUIDsChange) {
    expectScanAnswers("indexed");

    // Appended anywhere, with a GUID set at once or left fresh; a sibling sharing "dup" in front.
    doc.getChild(0)->createFolderNode("front")->setGUID("dup");
    doc.getChild(4)->getChild(2)->createView3dNode("new");
    doc.createFolderNode("late")->setGUID("late");
    // A node and its descendant share a GUID, given in either order.
    doc.getChild(5)->getChild(1)->getChild(0)->setGUID("chain");
    doc.getChild(5)->getChild(1)->setGUID("chain");
    doc.getChild(5)->getChild(2)->setGUID("chain2");
    doc.getChild(5)->getChild(2)->getChild(1)->setGUID("chain2");
    for (int i = 0; i < 40; ++i) many->createStringProperty(("p" + std::to_string(i)).c_str(), "v", "s3");
    expectScanAnswers("grown");

    // GUIDs changed by every road: setGUID, a create… call that finds the attribute from a user section,
    // and the property's own handle.
    DesignTreeNode* first = doc.findNodeByGUID("dup");
    ASSERT_NE(first, nullptr);
    first->setGUID("renamed");
    doc.getChild(3)->getChild(0)->createStringProperty("guid", "dup", "custom");
    std::string guid;
    ASSERT_TRUE(scannedGUID(*doc.getChild(5)->getChild(4), guid));
    const StringProperty* own =
        static_cast<const StringProperty*>(doc.getChild(5)->getChild(4)->findProperty("guid"));
    const_cast<StringProperty*>(own)->setValue("late");
    expectScanAnswers("GUIDs changed");
}

TEST_F(IndexedLookup, FollowRemovals) {
    expectScanAnswers("indexed");

    // A subtree holding the first "dup", a leaf, then children appended since the last search.
    ASSERT_TRUE(doc.getChild(0)->removeChild(0));
    ASSERT_TRUE(doc.getChild(2)->getChild(1)->removeChild(0));
    doc.getChild(1)->createFolderNode("soon gone")->setGUID("late");
    ASSERT_TRUE(doc.getChild(1)->removeChild(doc.getChild(1)->numberOfChildren() - 1));
    expectScanAnswers("children removed");

    // Later siblings move up: the last one must still come before a sibling appended after it.
    DesignTreeNode* folder = doc.getChild(4);
    folder->getChild(folder->numberOfChildren() - 1)->setGUID("pair");
    ASSERT_TRUE(folder->removeChild(0));
    ASSERT_TRUE(folder->removeChild(0));
    folder->createFolderNode("after")->setGUID("pair");
    expectScanAnswers("siblings moved");

    // A node's "guid" attribute: it has none; a "guid" of another kind in front of a string one leaves it
    // without; removing that gives it the string's.
    DesignTreeNode* node = doc.getChild(3)->getChild(2);
    const std::string old = guidOf(*node);
    ASSERT_EQ(idOf(*node->getProperty(3)), "guid");
    ASSERT_TRUE(node->removeProperty(3));
    expectScanAnswers("internal GUID removed", old);
    EXPECT_EQ(doc.findNodeByGUID(""), nullptr) << "a node without a GUID matches none, not the empty text";
    node->createNumberProperty("guid", 1, "a");
    node->createStringProperty("guid", "renamed", "b");
    expectScanAnswers("GUIDs of two kinds", old);
    ASSERT_TRUE(node->removeProperty(node->numberOfProperties() - 2));
    EXPECT_EQ(guidOf(*node), "renamed");
    expectScanAnswers("GUID uncovered", old);

    // Properties of the large node, and the node itself.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(many->removeProperty(5 + 2 * i));
    many->createNumberProperty("p3", 1, "s2");
    expectScanAnswers("properties removed");
    many = nullptr;
    ASSERT_TRUE(doc.getChild(2)->removeChild(3));
    expectScanAnswers("large node removed");
}

TEST_F(IndexedLookup, FollowRangeRemovals) {
    expectScanAnswers("indexed");

    // At the front (the first "dup" with it), in the middle, at the end.
    ASSERT_TRUE(doc.getChild(0)->removeChildren(0, 3));
    ASSERT_TRUE(doc.getChild(1)->removeChildren(2, 4));
    ASSERT_TRUE(doc.getChild(3)->removeChildren(5, 3));
    expectScanAnswers("ranges removed");

    // A child appended after a range went from the front comes after every sibling left, the "dup" at
    // its old place 6 included.
    DesignTreeNode* folder = doc.getChild(4);
    ASSERT_TRUE(folder->removeChildren(0, 3));
    folder->createFolderNode("after")->setGUID("dup");
    expectScanAnswers("appended after a range");
    ASSERT_TRUE(folder->removeChildren(1, 2));
    folder->createFolderNode("later")->setGUID("dup");
    ASSERT_TRUE(folder->removeChildren(0, 1));
    expectScanAnswers("appended and removed in turn");

    // Children appended since the last search, gone in a range with an older sibling.
    DesignTreeNode* fresh = doc.getChild(5)->createFolderNode("fresh");
    fresh->setGUID("late");
    fresh->createFolderNode("below")->setGUID("late");
    ASSERT_TRUE(doc.getChild(5)->removeChildren(doc.getChild(5)->numberOfChildren() - 2, 2));
    expectScanAnswers("fresh children removed");

    // Subtrees of the root, the large node's among them, then all of them.
    many = nullptr;
    ASSERT_TRUE(doc.removeChildren(1, 2));
    doc.createFolderNode("tail")->createFolderNode("leaf")->setGUID("dup");
    expectScanAnswers("subtrees of the root removed");
    ASSERT_TRUE(doc.removeChildren(0, doc.numberOfChildren()));
    expectScanAnswers("all removed");
    doc.createFolderNode("again")->setGUID("dup");
    expectScanAnswers("grown again");
}

TEST_F(IndexedLookup, FollowADocumentReadIntoTheTree) {
    expectScanAnswers("indexed");
    doc.setJSON(R"({"children":[{"type":"folder","guid":"late","children":[{"type":"folder","guid":"dup"}]},
                                {"type":"folder","guid":"x","properties":{"s":{"guid":"shadowed"}}}]})");
    ASSERT_TRUE(doc.openForRead());
    expectScanAnswers("read");
}
