// SPDX-License-Identifier: MIT
#include <tavrel/Tavrel.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace veltrane::tessary::tavrel;
using tavrel_test::idOf;
using tavrel_test::nameOf;
using tavrel_test::sectionOf;
using tavrel_test::text;

namespace {

// "guid" stands for any 36-character text: the GUID's form is checked by the platform tests.
void expectInternalStrings(const DesignTreeNode& node,
                           const std::vector<std::pair<std::string, std::string>>& expected) {
    // A failed ASSERT in a helper returns from the helper alone, so the calling test goes on. The
    // count has to match before the loop, because expected[i] is indexed without a bounds check
    // for every property of the node.
    ASSERT_EQ(node.numberOfProperties(), static_cast<int>(expected.size()));
    for (int i = 0; i < node.numberOfProperties(); ++i) {
        const Property* p = node.getProperty(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(idOf(*p), expected[i].first) << "property " << i;
        EXPECT_EQ(sectionOf(*p), "internal") << "property " << i;
        ASSERT_EQ(p->getType(), Property::String) << "property " << i;
        ASSERT_EQ(p->size(), 1) << "property " << i;
        // The cast below is unchecked, so it relies on the type assertion before it; the size
        // assertion likewise comes before the read of value 0.
        UTF8String value;
        static_cast<const StringProperty*>(p)->getValue(value, 0);
        // The text paired with "guid" in the tables is a placeholder that is never compared; only
        // the length is checked.
        if (expected[i].first == "guid") {
            EXPECT_EQ(value.length(), 36u);
        } else {
            EXPECT_EQ(text(value), expected[i].second) << expected[i].first;
        }
    }
}

} // namespace

// Builds each kind twice, once standing alone and once through the parent's create call, and holds
// both to the same table row. A kind whose two ways of construction drift apart in type, property
// order or text therefore fails here.
TEST(Node, InternalPropertiesOfEveryKindInOrder) {
    using Props = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<DesignTreeNode>()> construct;
        std::function<DesignTreeNode*(DesignTreeNode&)> create; // the same kind made as a child
        DesignTreeNode::DesignTreeNodeType type;
        // The order counts: properties are compared by position, so {"type", "role", "name",
        // "guid"} requires "role" at index 1.
        Props properties;
    };
    const std::vector<Case> cases = {
        {"folder",
         [] { return std::make_unique<DesignTreeFolderNode>("N"); },
         [](DesignTreeNode& p) { return p.createFolderNode("N"); },
         DesignTreeNode::Folder,
         {{"type", "folder"}, {"name", "N"}, {"guid", ""}}},
        {"resource",
         [] { return std::make_unique<DesignTreeResourceNode>(); },
         [](DesignTreeNode& p) { return p.createResourceNode(); },
         DesignTreeNode::Resource,
         {{"type", "resource"}, {"name", ""}, {"guid", ""}}},
        {"geometry 2d",
         [] { return std::make_unique<DesignTreeGeometry2dNode>("N"); },
         [](DesignTreeNode& p) { return p.createGeometry2dNode("N"); },
         DesignTreeNode::Geometry2d,
         {{"type", "geometry"}, {"role", "2d"}, {"name", "N"}, {"guid", ""}}},
        {"geometry 3d",
         [] { return std::make_unique<DesignTreeGeometry3dNode>("N"); },
         [](DesignTreeNode& p) { return p.createGeometry3dNode("N"); },
         DesignTreeNode::Geometry3d,
         {{"type", "geometry"}, {"role", "3d"}, {"name", "N"}, {"guid", ""}}},
        {"view 2d",
         [] { return std::make_unique<DesignTreeView2dNode>("N"); },
         [](DesignTreeNode& p) { return p.createView2dNode("N"); },
         DesignTreeNode::View2d,
         {{"type", "view"}, {"role", "2d"}, {"name", "N"}, {"guid", ""}}},
        {"view 3d",
         [] { return std::make_unique<DesignTreeView3dNode>("N"); },
         [](DesignTreeNode& p) { return p.createView3dNode("N"); },
         DesignTreeNode::View3d,
         {{"type", "view"}, {"role", "3d"}, {"name", "N"}, {"guid", ""}}},
        {"design",
         [] { return std::make_unique<Tavrel>("N", "never-written.json"); },
         nullptr,
         DesignTreeNode::Design,
         {{"version", "2.0"}, {"type", "design"}, {"name", "N"}, {"guid", ""}, {"urn", "$file$"}}},
    };
    // Declared outside the loop so that the children of all cases gather under one parent and can
    // be counted at the end.
    DesignTreeFolderNode parent("parent");
    for (const Case& c : cases) {
        // The helper reports only a property index, so the trace is what tells which kind failed.
        SCOPED_TRACE(c.name);
        const std::unique_ptr<DesignTreeNode> node = c.construct();
        EXPECT_EQ(node->getType(), c.type);
        expectInternalStrings(*node, c.properties);
        EXPECT_EQ(node->numberOfChildren(), 0);
        EXPECT_EQ(node->numberOfMessages(), 0);
        // The design case gives nullptr, which makes an empty std::function that tests false here;
        // calling it would throw std::bad_function_call.
        if (c.create) {
            DesignTreeNode* child = c.create(parent);
            EXPECT_EQ(child->getType(), c.type);
            expectInternalStrings(*child, c.properties);
        }
    }
    // Seven cases less the design, which has no create function, leaves six children.
    EXPECT_EQ(parent.numberOfChildren(), 6);
}

TEST(Node, AUserKeyNamedLikeAnAttributeIsAPropertyOfItsOwn) {
    DesignTreeView3dNode view("v");
    StringProperty* user = view.createStringProperty("type", "IfcWall", "source");
    EXPECT_EQ(view.getType(), DesignTreeNode::View3d);
    // A 3D view starts with type, role, name and guid at indexes 0 to 3, so the user's property is
    // the fifth, at index 4.
    ASSERT_EQ(view.numberOfProperties(), 5);
    EXPECT_EQ(view.getProperty(4), user);
    EXPECT_EQ(sectionOf(*user), "source");
    UTF8String type;
    ASSERT_TRUE(view.getStringValue("type", type));
    EXPECT_EQ(type, "view"); // the first "type" is still the attribute
}

TEST(Node, FindOrCreateStaysInItsSection) {
    DesignTreeFolderNode node("n");
    StringProperty* first = node.createStringProperty("A", "V1", "S1");
    // Three internal properties and the new "A" make this 4. The later checks count from here, so
    // a call that finds a property must leave the number unchanged.
    const int count = node.numberOfProperties();
    // Identifier, section and kind all match, so the existing property comes back and its single
    // value is overwritten, as the read of "V1 again" below confirms.
    EXPECT_EQ(node.createStringProperty("A", "V1 again", "S1"), first);
    StringProperty* other = node.createStringProperty("A", "V2", "S2");
    EXPECT_NE(other, first);
    EXPECT_EQ(node.numberOfProperties(), count + 1);
    EXPECT_EQ(sectionOf(*other), "S2");
    UTF8String value;
    first->getValue(value, 0);
    EXPECT_EQ(value, "V1 again");
    // A lookup without a section answers the first of them.
    EXPECT_EQ(node.findProperty("A"), first);
    EXPECT_EQ(node.findProperty("A", "S2"), other);

    // A user section never reaches the internal "name": the node keeps its name.
    StringProperty* userName = node.createStringProperty("name", "renamed", "user");
    // Index 1 is the internal "name", since a folder lists type, name and guid in that order.
    EXPECT_NE(userName, node.getProperty(1));
    EXPECT_EQ(nameOf(node), "n");
    // Two properties were added since count was taken: "A" in "S2" and "name" in "user".
    EXPECT_EQ(node.numberOfProperties(), count + 2);

    // And the other way round: an internal-section call makes the attribute beside a user property.
    NumberProperty* user = node.createNumberProperty("revision", 1, Property::sHidden);
    // Same identifier and same kind as the call before, so the section alone keeps the two apart.
    // If the section were ignored, this call would return the first property and change its 1 to
    // 2.
    NumberProperty* attribute = node.createNumberProperty("revision", 2, Property::sInternal);
    EXPECT_NE(attribute, user);
    EXPECT_EQ(sectionOf(*attribute), "internal");
    EXPECT_EQ(user->getValue(0), 1.0);
}

TEST(Node, FindOrCreateWithAndWithoutValues) {
    DesignTreeFolderNode node("n");
    // The array form takes no value and leaves the property empty, so the three values added next
    // are all it holds.
    NumberProperty* numbers = node.createNumberPropertyArray("A", "user");
    for (double v : {1.0, 2.0, 3.0}) numbers->addValue(v);
    const int count = node.numberOfProperties();

    // Without a value: found and left alone.
    EXPECT_EQ(node.createNumberPropertyArray("A", "user"), numbers);
    EXPECT_EQ(numbers->size(), 3);
    // With a value on a property of several values: appended, not replaced.
    EXPECT_EQ(node.createNumberProperty("A", 4.0, "user"), numbers);
    // The property held three values, so the new one lands at index 3 and the values before it
    // stay: 1, 2, 3, 4.
    ASSERT_EQ(numbers->size(), 4);
    EXPECT_EQ(numbers->getValue(0), 1.0);
    EXPECT_EQ(numbers->getValue(3), 4.0);

    BooleanProperty* flag = node.createBooleanProperty("B", true, "user");
    // With exactly one value held, a call with a value replaces it: true becomes false and the
    // size stays 1. Compare the number above, which had three values and grew instead.
    EXPECT_EQ(node.createBooleanProperty("B", false, "user"), flag);
    ASSERT_EQ(flag->size(), 1);
    EXPECT_FALSE(flag->getValue(0));
    EXPECT_EQ(node.createBooleanPropertyArray("B", "user"), flag);
    EXPECT_EQ(flag->size(), 1);

    // An empty property is found again like a filled one; the second call neither adds a property
    // nor gives this one a value.
    StringProperty* strings = node.createStringPropertyArray("C", "user");
    EXPECT_EQ(node.createStringPropertyArray("C", "user"), strings);
    EXPECT_EQ(strings->size(), 0);

    NullProperty* null = node.createNullProperty("D", "user");
    EXPECT_EQ(node.createNullProperty("D", "user"), null);
    // count was taken after "A" was made, so "B", "C" and "D" account for the three, and "D", made
    // last, sits at count + 2.
    EXPECT_EQ(node.numberOfProperties(), count + 3);
    EXPECT_EQ(node.getProperty(count + 2), null);
}

TEST(Node, AnotherKindWithAnIdentifierInUseAppendsUnreachableProperties) {
    // In a section, the first property with an identifier decides; later ones of another kind are never
    // found again, so every further call of that kind appends one more. The attribute "name" is in a section
    // of its own: a user property of that key is found again like any other.
    struct Case {
        const char* name;
        // Called twice on the same node with the same arguments, so that the second call shows
        // whether the first property is found.
        std::function<Property*(DesignTreeNode&)> create;
        Property::PropertyType type;
    };
    const std::vector<Case> cases = {
        {"number", [](DesignTreeNode& n) { return n.createNumberProperty("name", 3, "S"); },
         Property::Number},
        {"number array", [](DesignTreeNode& n) { return n.createNumberPropertyArray("name", "S"); },
         Property::Number},
        {"boolean", [](DesignTreeNode& n) { return n.createBooleanProperty("name", true, "S"); },
         Property::Boolean},
        {"boolean array", [](DesignTreeNode& n) { return n.createBooleanPropertyArray("name", "S"); },
         Property::Boolean},
        {"null", [](DesignTreeNode& n) { return n.createNullProperty("name", "S"); }, Property::Null},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps the counts fixed: three internal properties, then the
        // user's at index 3, then the internal one at index 4.
        DesignTreeFolderNode node("original");
        Property* first = c.create(node);
        EXPECT_EQ(c.create(node), first);
        ASSERT_EQ(node.numberOfProperties(), 4);
        EXPECT_EQ(node.getProperty(3), first);
        EXPECT_EQ(first->getType(), c.type);
        EXPECT_EQ(idOf(*first), "name");
        EXPECT_EQ(sectionOf(*first), "S");
        EXPECT_EQ(nameOf(node), "original");
        // The internal section's first "name" is the string: another kind there is appended, unreachable.
        Property* internal = nullptr;
        // One of these three branches runs for each case, making a property of the case's own kind
        // in the internal section, where the string "name" comes first.
        if (c.type == Property::Number) internal = node.createNumberProperty("name", 3, Property::sInternal);
        if (c.type == Property::Boolean)
            internal = node.createBooleanProperty("name", true, Property::sInternal);
        if (c.type == Property::Null) internal = node.createNullProperty("name", Property::sInternal);
        EXPECT_EQ(node.numberOfProperties(), 5);
        EXPECT_EQ(node.getProperty(4), internal);
        EXPECT_EQ(nameOf(node), "original");
    }

    // A string lookup stops at a number property too.
    DesignTreeFolderNode node("n");
    node.createNumberProperty("x", 1, "user");
    StringProperty* s1 = node.createStringProperty("x", "a", "user");
    StringProperty* s2 = node.createStringProperty("x", "b", "user");
    EXPECT_NE(s1, s2);
    // Three internal properties, the number "x" and two strings "x" make six: neither string call
    // found a string to reuse.
    EXPECT_EQ(node.numberOfProperties(), 6);
}

TEST(Node, LookupsKeepTheFirstMatchOnLongLists) {
    // Long lists are looked up through an index: the same first match as a scan, before and after it is
    // built, for short and long identifiers alike.
    for (int count : {10, 28, 29, 30, 31, 32, 33, 1000}) {
        SCOPED_TRACE(count);
        DesignTreeFolderNode node("wide");
        // Made before all the others, so it takes index 3, right behind type, name and guid, and
        // is the first "dup" that a scan meets.
        node.createNumberProperty("dup", 1, "user");
        std::vector<Property*> made;
        for (int i = 0; i < count; ++i) {
            // Odd numbers give short identifiers such as "p1", even ones a long text ending in the
            // number. The second loop must build them in the same way to ask for the same
            // properties.
            const std::string id =
                (i % 2 ? "p" : "an identifier longer than fifteen bytes ") + std::to_string(i);
            made.push_back(node.createStringProperty(id.c_str(), "v", "user"));
        }
        StringProperty* later = node.createStringProperty("dup", "a", "user");
        const int size = node.numberOfProperties();
        // Three internal properties, the number "dup", count strings and the string "dup": for a
        // count of 28 that is 33.
        ASSERT_EQ(size, count + 5);
        for (int i = 0; i < count; ++i) {
            const std::string id =
                (i % 2 ? "p" : "an identifier longer than fifteen bytes ") + std::to_string(i);
            // A lookup that missed would append a property and return a new pointer, so this check
            // and the unchanged size after the loop together show that each one was found.
            EXPECT_EQ(node.createStringProperty(id.c_str(), "w", "user"), made[i]) << id;
        }
        EXPECT_EQ(node.numberOfProperties(), size);
        // The number "dup" stays the one found: each string "dup" is appended and never found again.
        EXPECT_NE(node.createStringProperty("dup", "b", "user"), later);
        // A number is asked for and the first "dup" is a number, so this call finds it, whereas
        // the string call before it had to append.
        EXPECT_EQ(node.createNumberProperty("dup", 2, "user"), node.getProperty(3));
        // The growth by one comes from the string "dup" alone; the number call only changed a
        // value.
        EXPECT_EQ(node.numberOfProperties(), size + 1);
        EXPECT_EQ(nameOf(node), "wide");
    }
}

TEST(Node, IndexesOutsideTheListsGiveNull) {
    DesignTreeFolderNode node("n");
    node.createFolderNode("only");
    // A folder has three properties, so 3 is the first index past the end. The child folder adds
    // nothing to this list.
    for (int index : {-1, INT_MIN, 3, INT_MAX}) EXPECT_EQ(node.getProperty(index), nullptr) << index;
    // With one child, index 0 is valid and 1 is the first past the end.
    for (int index : {-1, INT_MIN, 1, INT_MAX}) EXPECT_EQ(node.getChild(index), nullptr) << index;
    EXPECT_EQ(DesignTreeResourceNode().getChild(0), nullptr);
    ASSERT_NE(node.getProperty(0), nullptr);
    EXPECT_EQ(idOf(*node.getProperty(0)), "type");
    EXPECT_NE(node.getChild(0), nullptr);
}

TEST(Node, WalksFollowCreationOrder) {
    DesignTreeFolderNode root("root");
    auto* folder = root.createFolderNode("a");
    auto* resource = root.createResourceNode();
    auto* g2 = root.createGeometry2dNode("c");
    auto* g3 = root.createGeometry3dNode("d");
    auto* v2 = root.createView2dNode("e");
    auto* v3 = root.createView3dNode("f");
    auto* twin = root.createFolderNode("a"); // names are not checked
    const std::vector<DesignTreeNode*> made = {folder, resource, g2, g3, v2, v3, twin};
    const std::vector<DesignTreeNode::DesignTreeNodeType> types = {
        DesignTreeNode::Folder,     DesignTreeNode::Resource, DesignTreeNode::Geometry2d,
        DesignTreeNode::Geometry3d, DesignTreeNode::View2d,   DesignTreeNode::View3d,
        DesignTreeNode::Folder};
    ASSERT_EQ(root.numberOfChildren(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(root.getChild(i), made[i]) << i;
        EXPECT_EQ(root.getChild(i)->getType(), types[i]) << i;
    }
    // Index 5 holds the 3D view. The cast checks the object's real class, which a matching
    // getType() alone would not prove.
    EXPECT_NE(dynamic_cast<DesignTreeView3dNode*>(root.getChild(5)), nullptr);

    // Any kind takes children of any kind.
    auto* under = resource->createView3dNode("under a resource");
    EXPECT_EQ(resource->numberOfChildren(), 1);
    EXPECT_EQ(resource->getChild(0), under);
    EXPECT_EQ(root.numberOfChildren(), 7); // grandchildren are not children

    std::vector<std::string> ids;
    // Made last, so it must come after the four internal properties in the list collected below.
    g3->createStringProperty("user", "u", "user");
    for (int i = 0; i < g3->numberOfProperties(); ++i) ids.push_back(idOf(*g3->getProperty(i)));
    EXPECT_EQ(ids, (std::vector<std::string>{"type", "role", "name", "guid", "user"}));
}

// Run under AddressSanitizer these show each node, property and message freed exactly once; the deep chain
// also shows that destruction does not recurse once per level.
TEST(Node, DestroysADeepChain) {
    constexpr int depth = 100000;
    auto root = std::make_unique<Tavrel>("deep", "never-written.json");
    DesignTreeNode* node = root.get();
    for (int i = 0; i < depth; ++i) {
        // node moves down to the folder just made, so each pass adds a level instead of a sibling.
        node = node->createFolderNode("level");
        if (i % 1000 == 0) {
            node->createStringProperty("note", "x", "user");
            node->addMessage(DesignTreeNode::Info, "m", "c", "a1", "a2");
            // This child is made before the next level's folder, so on these nodes the chain goes
            // on through the second child, not the first.
            node->createResourceNode(); // a side branch
        }
    }
    // The last pass has i = 99999, which is not a multiple of 1000, so the deepest folder got no
    // side branch and has no children.
    EXPECT_EQ(node->numberOfChildren(), 0);
    // Destroys the whole tree inside the test body; node points into it and must not be used
    // afterwards.
    root.reset();
}

TEST(Node, DestroysAWideTree) {
    auto root = std::make_unique<DesignTreeFolderNode>("wide");
    for (int i = 0; i < 20000; ++i) {
        DesignTreeNode* child = root->createGeometry3dNode("g");
        child->createNumberProperty("n", i, "user");
        child->addMessage(DesignTreeNode::Warning, "w", "", "", "");
        child->createView2dNode("v");
    }
    // Only direct children count: the 20000 views sit one level lower, under the geometry nodes.
    EXPECT_EQ(root->numberOfChildren(), 20000);
    root.reset();
}
