// SPDX-License-Identifier: MIT
// Lookups by identifier answer the same below, at and past the width where a node starts to index its
// properties, with identifiers that repeat: the same identifier in another kind is a property of its own,
// found only behind the first.
#include <tavrel/Tavrel.h>

#include <gtest/gtest.h>

#include <string>

using namespace veltrane::tessary::tavrel;

namespace {

std::string id(int i) { return "p" + std::to_string(i); }

// The first property of the list with `id` (and `section`, when given), found by walking the list.
const Property* firstInList(const DesignTreeNode& node, const UTF8String& id, const char* section = nullptr) {
    for (int i = 0; i < node.numberOfProperties(); ++i) {
        const Property* p = node.getProperty(i);
        UTF8String pid, psection;
        p->getID(pid);
        p->getSection(psection);
        if (pid == id && (!section || psection == section)) return p;
    }
    return nullptr;
}

TEST(PropertyIndex, LookupsFindTheFirstPropertyOfEachIdentifierAtEveryWidth) {
    // The index starts at 32 properties, the node's internal ones included.
    for (int width : {20, 26, 27, 28, 29, 30, 40, 70, 300}) {
        DesignTreeFolderNode node("n");
        const int internal = node.numberOfProperties();
        int numbers = 0;
        for (int i = 0; i < width; ++i) {
            const std::string name = id(i);
            StringProperty* made =
                node.createStringProperty(name.c_str(), name.c_str(), i % 2 ? "user" : "other");
            // Every third identifier again as a number, twice: the first string stays what lookups find, so
            // each call makes a number of its own.
            if (i % 3 == 0) {
                node.createNumberProperty(name.c_str(), i, "user");
                node.createNumberProperty(name.c_str(), i, "user");
                numbers += 2;
            }
            // An earlier identifier asked again as a string: the first one, no new property.
            if (i % 5 == 0) {
                EXPECT_EQ(node.createStringProperty(id(i / 2).c_str(), "again", "user"),
                          firstInList(node, id(i / 2).c_str()));
            }
            EXPECT_EQ(made, firstInList(node, name.c_str()));
        }
        ASSERT_EQ(node.numberOfProperties(), internal + width + numbers) << width;
        for (int i = 0; i < width; ++i) {
            const UTF8String name(id(i).c_str());
            const Property* found = node.findProperty(name);
            ASSERT_NE(found, nullptr) << width << " " << i;
            EXPECT_EQ(found, firstInList(node, name)) << width << " " << i;
            EXPECT_EQ(found->getType(), Property::String) << width << " " << i;
            EXPECT_EQ(node.findProperty(name, "user"), firstInList(node, name, "user")) << width << " " << i;
        }
        EXPECT_EQ(node.findProperty(id(width).c_str()), nullptr);
        EXPECT_EQ(node.findProperty("name")->getType(), Property::String);
    }
}

} // namespace
