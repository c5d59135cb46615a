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
