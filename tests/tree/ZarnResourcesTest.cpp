// SPDX-License-Identifier: MIT
#include "tree/AttributeTable.h"

#include <gtest/gtest.h>

using namespace tavrel_tree_test;
using tavrel_test::text;
using veltrane::tessary::package::Package;

namespace {

// Checks what addZarnResources adds to a geometry node for a package: where the new child stands,
// which URN it gets from the folder and the file name, and which properties it has in which order.
// The helper here flattens a node's properties into pairs of id and value, so that a whole node
// can be compared with one expected list. It also expects each property to be in the "internal"
// section, and a property that is not a single string keeps a marker text that makes the
// comparison fail.
std::vector<std::pair<std::string, std::string>> internalStrings(const DesignTreeNode& node) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < node.numberOfProperties(); ++i) {
        const Property* p = node.getProperty(i);
        UTF8String id, section, value("<not a single string>");
        p->getID(id);
        p->getSection(section);
        EXPECT_EQ(section, "internal");
        if (p->getType() == Property::String && p->size() == 1) {
            static_cast<const StringProperty*>(p)->getValue(value, 0);
        }
        out.emplace_back(text(id), text(value));
    }
    return out;
}

} // namespace

TEST(ZarnResources, FolderAndFileNameMakeTheBubbleURN) {
    struct Case {
        const char* folder;
        const char* fileName;
        const char* urn;
    };
    // The folder loses one trailing slash, the name keeps what follows its last forward slash, and
    // the two are joined with a slash. "output/3d//" becomes "output/3d/" and so gives
    // "output/3d//scene.bin". "data\sub\scene.bin" has no forward slash and stays whole until its
    // backslashes are turned.
    const Case cases[] = {
        {"output\\3d\\", "data/scene.bin", "$file$/output/3d/scene.bin"}, // backslashes, trailing one
        {"output/3d//", "data/scene.bin", "$file$/output/3d//scene.bin"}, // only the last slash goes
        {"", "data/scene.bin", "$file$/scene.bin"},                       // empty folder
        {"/", "data/scene.bin", "$file$/scene.bin"},                      // a single slash
        {"out", "scene.bin", "$file$/out/scene.bin"},                     // no folder in the name
        {"out", "data\\sub\\scene.bin", "$file$/out/data/sub/scene.bin"}, // backslashes are name bytes
        {"out", "data/", "$file$/out/"},                                  // empty last component
        {"./out", "a/b/c.qel", "$file$/out/c.qel"},                       // the bubble rule then applies
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.fileName);
        DesignTreeGeometry3dNode geometry("g");
        // A child that is already there shows that the resource is appended at index 1.
        geometry.createFolderNode("existing");
        Package package(c.fileName);
        geometry.addZarnResources(package, c.folder);
        ASSERT_EQ(geometry.numberOfChildren(), 2);
        DesignTreeNode* child = geometry.getChild(1);
        ASSERT_EQ(child->getType(), DesignTreeNode::Resource);
        UTF8String urn;
        ASSERT_TRUE(static_cast<DesignTreeResourceNode*>(child)->getURN(urn));
        EXPECT_EQ(text(urn), c.urn);
    }
}

TEST(ZarnResources, TheResourceCarriesItsPropertiesInOrder) {
    DesignTreeGeometry3dNode geometry("g");
    Package package("viewables/model.qel");
    geometry.addZarnResources(package, "out");
    // The same package again must add a second resource, not replace the first.
    geometry.addZarnResources(package, "out");
    ASSERT_EQ(geometry.numberOfChildren(), 2);

    std::vector<std::string> guids;
    for (int i = 0; i < 2; ++i) {
        auto* resource = static_cast<DesignTreeResourceNode*>(geometry.getChild(i));
        ASSERT_EQ(resource->getType(), DesignTreeNode::Resource);
        auto properties = internalStrings(*resource);
        // The size must be certain before properties[2] is read.
        ASSERT_EQ(properties.size(), 6u);
        EXPECT_EQ(properties[2].first, "guid");
        // A GUID in text form has 32 digits and 4 hyphens.
        EXPECT_EQ(properties[2].second.size(), 36u);
        guids.push_back(properties[2].second);
        // The GUID differs from run to run, so it is blanked before the comparison with the fixed
        // list.
        properties[2].second = "";
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"type", "resource"}, {"name", ""},
            {"guid", ""},         {"urn", "$file$/out/model.qel"},
            {"role", "graphics"}, {"mime", "application/veltrane-qel"}};
        EXPECT_EQ(properties, expected);
        EXPECT_EQ(resource->numberOfChildren(), 0);
    }
    EXPECT_NE(guids[0], guids[1]);
    // Cutting the folder off the name must not alter the package.
    EXPECT_EQ(package.getFileName(), "viewables/model.qel");
}
