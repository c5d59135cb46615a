// SPDX-License-Identifier: MIT
#include "tree/AttributeTable.h"

#include <gtest/gtest.h>

using namespace tavrel_tree_test;
using tavrel_test::idOf;
using tavrel_test::sectionOf;
using tavrel_test::text;

namespace {

// A property of `kind` with identifier `key` and no values, as a caller or the reader could make it.
Property* createEmpty(DesignTreeNode& node, const std::string& key, Property::PropertyType kind,
                      const char* section) {
    // Null has no array creator, so its case breaks out to the createNullProperty call below the
    // switch; the other kinds return a property of size 0. Without a default label, a compiler
    // that warns about unhandled enumerators can point here when a kind is added.
    switch (kind) {
    case Property::String:
        return node.createStringPropertyArray(key.c_str(), section);
    case Property::Number:
        return node.createNumberPropertyArray(key.c_str(), section);
    case Property::Boolean:
        return node.createBooleanPropertyArray(key.c_str(), section);
    case Property::Null:
        break;
    }
    return node.createNullProperty(key.c_str(), section);
}

// A property with identifier `key` of a kind other than `kind`, holding one value.
Property* createOtherKind(DesignTreeNode& node, const std::string& key, Property::PropertyType kind,
                          const char* section) {
    // A String attribute gets the number 1, every other kind the text "1", so the result never has
    // the kind asked for.
    if (kind == Property::String) return node.createNumberProperty(key.c_str(), 1, section);
    return node.createStringProperty(key.c_str(), "1", section);
}

} // namespace

// Takes each table row through three states on a node of its own: absent, set once, set twice. The
// second set shows whether the attribute replaces its value or appends to it.
TEST(Attributes, AbsentUntilSetThenReplacedOrAppended) {
    for (const Attribute& a : attributeTable()) {
        SCOPED_TRACE(a.name);
        DesignTreeFolderNode parent("parent");
        DesignTreeNode* node = a.create(parent);
        const int before = node->numberOfProperties();

        // With nothing stored, the getter must decline and also leave the caller's output alone,
        // so both flags are checked.
        Read r = a.get(*node);
        EXPECT_FALSE(r.answered);
        EXPECT_FALSE(r.touched);

        a.set(*node, 1);
        ASSERT_EQ(node->numberOfProperties(), before + 1);
        // The old count doubles as the index of the property just appended: with 4 before, the new
        // one is at index 4 and the count is 5.
        const Property* made = node->getProperty(before);
        EXPECT_EQ(idOf(*made), a.key);
        EXPECT_EQ(sectionOf(*made), "internal");
        EXPECT_EQ(made->getType(), a.kind);
        const int sizeAfterOne = made->size();
        // One set stores 2 values for "resolution", 4 for any other appending attribute and 1 for
        // the rest.
        EXPECT_EQ(sizeAfterOne, a.appends ? (a.key == "resolution" ? 2 : 4) : 1);
        r = a.get(*node);
        EXPECT_TRUE(r.answered);
        EXPECT_EQ(r.value, a.read1);

        a.set(*node, 2);
        EXPECT_EQ(node->numberOfProperties(), before + 1);
        r = a.get(*node);
        // The property count has not moved, so a second set went into the same property. An
        // appending attribute now holds 4 or 8 values, a size its getter refuses; a replacing one
        // still holds 1 and answers the new value.
        if (a.appends) {
            EXPECT_EQ(made->size(), 2 * sizeAfterOne);
            EXPECT_FALSE(r.answered);
            EXPECT_FALSE(r.touched);
        } else {
            EXPECT_EQ(made->size(), 1);
            EXPECT_TRUE(r.answered);
            EXPECT_EQ(r.value, a.read2);
        }
    }
}

TEST(Attributes, AnEmptyPropertyOfTheRightKindAnswersFalse) {
    for (const Attribute& a : attributeTable()) {
        SCOPED_TRACE(a.name);
        DesignTreeFolderNode parent("parent");
        DesignTreeNode* node = a.create(parent);
        // Key, kind and section are all what the getter looks for, which leaves the missing value
        // as the reason to answer false.
        createEmpty(*node, a.key, a.kind, Property::sInternal);
        const Read r = a.get(*node);
        EXPECT_FALSE(r.answered);
        EXPECT_FALSE(r.touched);
    }
}

// A user property under an attribute's key is the user's: the setter writes the attribute beside it, the
// getter then answers the attribute, and the user's value stays. Before the attribute exists, the getter
// reads the user property as a document that keeps the attribute in a user section has it, so another
// kind there answers nothing.
TEST(Attributes, AUserPropertyUnderTheKeyIsTheUsersOwn) {
    for (const Attribute& a : attributeTable()) {
        SCOPED_TRACE(a.name);
        DesignTreeFolderNode parent("parent");
        DesignTreeNode* node = a.create(parent);
        // Made before the count is taken, so `before` includes it and the attribute's own property
        // lands at index `before`, behind the user's.
        Property* user = createOtherKind(*node, a.key, a.kind, "user");
        const int before = node->numberOfProperties();

        EXPECT_FALSE(a.get(*node).answered);
        a.set(*node, 1);
        ASSERT_EQ(node->numberOfProperties(), before + 1);
        const Property* internal = node->getProperty(before);
        EXPECT_EQ(idOf(*internal), a.key);
        EXPECT_EQ(sectionOf(*internal), "internal");
        EXPECT_EQ(internal->getType(), a.kind);
        const Read first = a.get(*node);
        EXPECT_TRUE(first.answered);
        EXPECT_EQ(user->size(), 1);
        // The getter's value is not compared after this second set, because an appending attribute
        // stops answering then, as the first test shows.
        a.set(*node, 2);
        EXPECT_EQ(node->numberOfProperties(), before + 1) << "the setter finds its attribute again";
        EXPECT_EQ(user->size(), 1);
        EXPECT_EQ(sectionOf(*user), "user");
    }
}

TEST(Attributes, AUserPropertyAnswersForAnAttributeTheNodeLacks) {
    DesignTreeFolderNode node("n");
    // Here the user property has the attribute's own kind, so getStatus can answer from it, unlike
    // the mismatched kinds in the test above.
    StringProperty* user = node.createStringProperty("status", "from user", "user");
    const int count = node.numberOfProperties();
    UTF8String status;
    ASSERT_TRUE(node.getStatus(status));
    EXPECT_EQ(status, "from user");
    // Setting makes the attribute; the user's property keeps its value.
    node.setStatus("set");
    EXPECT_EQ(node.numberOfProperties(), count + 1);
    ASSERT_TRUE(node.getStatus(status));
    EXPECT_EQ(status, "set");
    // Overwrites the "set" left in `status`, so the next comparison is about the user's property.
    user->getValue(status, 0);
    EXPECT_EQ(status, "from user");
    EXPECT_EQ(sectionOf(*user), "user");
}

TEST(Attributes, OneValueGettersDeliverOnlyTheFirstValue) {
    DesignTreeFolderNode node("n");
    StringProperty* status = node.createStringPropertyArray("status", Property::sInternal);
    // Two values in one property give the getter a choice: it must take value 0 and not refuse the
    // size, as the getters of appending attributes do.
    status->addValue("first");
    status->addValue("second");
    UTF8String value;
    ASSERT_TRUE(node.getStatus(value));
    EXPECT_EQ(value, "first");
    NumberProperty* order = node.createNumberPropertyArray("order", Property::sInternal);
    order->addValue(4);
    order->addValue(5);
    int n = 0;
    ASSERT_TRUE(node.getOrder(n));
    EXPECT_EQ(n, 4);
}

TEST(Attributes, GuidAndThumbnail) {
    for (const Kind& kind : nodeKinds()) {
        SCOPED_TRACE(kind.name);
        DesignTreeFolderNode parent("parent");
        DesignTreeNode* node = kind.create(parent);
        const int count = node->numberOfProperties();
        // The node already has a GUID property, so the count stays the same, and the text is kept
        // as given, with no check of its format.
        node->setGUID("not-a-guid");
        EXPECT_EQ(node->numberOfProperties(), count);
        UTF8String guid;
        node->getGUID(guid);
        EXPECT_EQ(guid, "not-a-guid");

        // Starts as true so that an untouched output can be told from a stored false: the first
        // call must leave it true, the second must turn it false.
        bool thumbnail = true;
        EXPECT_FALSE(node->getHasThumbnail(thumbnail));
        EXPECT_TRUE(thumbnail);
        node->createBooleanProperty("hasThumbnail", false, Property::sInternal);
        EXPECT_TRUE(node->getHasThumbnail(thumbnail));
        EXPECT_FALSE(thumbnail);
    }
    Tavrel root("root", "never-written.json");
    root.setGUID("");
    // Starts non-empty, so the empty result proves that getGUID wrote to it.
    UTF8String guid("x");
    root.getGUID(guid);
    EXPECT_EQ(guid, "");
}
