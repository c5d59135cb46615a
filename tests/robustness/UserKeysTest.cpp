// SPDX-License-Identifier: MIT
// The user's keys are the user's: a key named like an attribute ("type", "name", "guid", ...) in a user
// section, or one key in several sections, is a property of its own, and survives a read and a save with
// every node around it.

#include "fuzz/KeepOracle.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tavrel_test;
using veltrane::tessary::core::string::UTF8String;
using veltrane::tessary::tavrel::DesignTreeNode;
using veltrane::tessary::tavrel::Property;
using veltrane::tessary::tavrel::StringProperty;
using veltrane::tessary::tavrel::Tavrel;

namespace {

// Puts attribute names such as "type" and "guid" into user sections and compares what comes back
// after a save and a read. The first test builds a tree through the API and reads the file into a
// second Tavrel; the second compares written text with its input; the third hands 400 generated
// documents to the keep oracle and also reads them itself. Lookups in the first test go through
// stringIn, which needs identifier and section together and answers "(none)" for a property that
// is absent, not a string or not single-valued, so that a lost value shows as a failed comparison.
std::string stringIn(const DesignTreeNode& node, const char* id, const char* section) {
    const Property* property = node.findProperty(id, section);
    if (!property || property->getType() != Property::String || property->size() != 1) return "(none)";
    UTF8String value;
    static_cast<const StringProperty*>(property)->getValue(value, 0);
    return text(value);
}

TEST(UserKeys, ATranslatorsKeysNamedLikeAttributesKeepTheNode) {
    TempDir dir;
    const std::string path = dir.file("design.json");
    // Declared outside the block, as it must outlive the document that made it.
    std::string guid;
    {
        // This document lives in a block of its own, so that the read below starts from the file
        // and shares no tree with the writer.
        Tavrel doc("Office", path.c_str());
        DesignTreeNode* wall = doc.createFolderNode("Models")->createGeometry3dNode("wall");
        wall->createView3dNode("front");
        UTF8String own;
        // Taken before the user's "guid" is added, so this is the node's own one, to compare with
        // after the read.
        wall->getGUID(own);
        guid = text(own);
        wall->createStringProperty("type", "IfcWall", "source");
        wall->createStringProperty("guid", "2O2Fr$t4X7Zf8NOew3FNr2", "source");
        wall->createStringProperty("name", "Basic Wall:Generic - 200mm", "source");
        wall->createStringProperty("material", "steel", "source");
        // Same identifier as the line before, other section: both must survive, with their own
        // values.
        wall->createStringProperty("material", "red", "finish");
        doc.openForWrite();
        ASSERT_TRUE(doc.close());
    }
    Tavrel read("", path.c_str());
    ASSERT_TRUE(read.openForRead());
    ASSERT_EQ(read.numberOfChildren(), 1);
    ASSERT_EQ(read.getChild(0)->numberOfChildren(), 1);
    const DesignTreeNode& wall = *read.getChild(0)->getChild(0);
    EXPECT_EQ(wall.getType(), DesignTreeNode::Geometry3d);
    EXPECT_EQ(nameOf(wall), "wall");
    UTF8String own;
    wall.getGUID(own);
    EXPECT_EQ(text(own), guid);
    ASSERT_EQ(wall.numberOfChildren(), 1);
    EXPECT_EQ(wall.getChild(0)->getType(), DesignTreeNode::View3d);
    EXPECT_EQ(stringIn(wall, "type", "source"), "IfcWall");
    EXPECT_EQ(stringIn(wall, "guid", "source"), "2O2Fr$t4X7Zf8NOew3FNr2");
    EXPECT_EQ(stringIn(wall, "name", "source"), "Basic Wall:Generic - 200mm");
    EXPECT_EQ(stringIn(wall, "material", "source"), "steel");
    EXPECT_EQ(stringIn(wall, "material", "finish"), "red");
}

// Documents nobody built by hand: each reads, writes back the same text, and reads again to the same tree.
TEST(UserKeys, DocumentsWithSuchKeysWriteBackAsTheyWere) {
    // Leaves the object open and ends with a comma: a body below adds the last member and the
    // closing brace.
    const std::string head = R"({"version":"2.0","type":"design","name":"d","guid":"R","urn":"$file$",)";
    const std::vector<std::string> cases = {
        R"("children":[{"type":"geometry","role":"3d","name":"wall","guid":"g",)"
        R"("properties":{"source":{"type":"IfcWall","material":"steel"},"finish":{"material":"red"}}}]})",
        R"("children":[{"type":"folder","name":"f","guid":"g","properties":{"user":{"name":"other",)"
        R"("guid":"x","status":"built","urn":"u","units":"mm","role":"2d","order":3,"hidden":true}}}]})",
        R"("properties":{"a":{"id":1,"name":"n"},"b":{"id":2,"name":"m"},"c":{"id":[3,4]}}})",
    };
    for (const std::string& body : cases) {
        SCOPED_TRACE(body);
        const std::string input = head + body;
        Tavrel doc{UTF8String(input.c_str())};
        ASSERT_TRUE(doc.openForRead());
        UTF8String written;
        ASSERT_TRUE(doc.toJSON(written));
        // Compared as text, so the inputs are written without spaces and in the writer's own order
        // of members; another order would fail here with nothing lost.
        EXPECT_EQ(text(written), input);
        const auto kept = tavrel_fuzz::keep_oracle::check(UTF8String(input.c_str()));
        // An empty answer in lost proves something only if the oracle did compare.
        EXPECT_TRUE(kept.compared);
        EXPECT_EQ(kept.lost, "");
    }
}

// Generated documents whose user sections reuse the attribute keys and each other's keys, with values of
// every kind: read, written and read again, every node and every (section, identifier, value) is kept.
std::string generated(std::mt19937& random) {
    static const char* const keys[] = {
        "type",   "role",    "name", "guid",     "status",   "urn",      "units",      "order",  "size",
        "camera", "viewbox", "id",   "material", "children", "messages", "properties", "hidden", "version"};
    static const char* const sections[] = {"source", "finish", "hidden", "Pset_WallCommon", "user"};
    static const char* const values[] = {R"("IfcWall")", "1",       "2.5",    "true",  "false",  "null",
                                         R"(["a","b"])", "[1,2,3]", "[true]", R"("")", R"("3d")"};
    static const char* const kinds[] = {R"("type":"folder")", R"("type":"geometry","role":"3d")",
                                        R"("type":"geometry","role":"2d")", R"("type":"view","role":"3d")",
                                        R"("type":"resource")"};
    // Takes the table by reference so that it stays an array and std::size knows its length; the
    // bounds are inclusive, hence the 1 taken off: 0 to 17 for the 18 keys.
    const auto pick = [&random](auto& table) {
        return table[std::uniform_int_distribution<std::size_t>(0, std::size(table) - 1)(random)];
    };
    const auto properties = [&] {
        std::string out = R"("properties":{)";
        std::vector<const char*> used;
        const int sectionCount = 1 + static_cast<int>(random() % 4);
        for (int s = 0; s < sectionCount; ++s) {
            const char* section = pick(sections);
            bool seen = false;
            // Comparing pointers is enough, as both come from the same table. A section drawn
            // twice is skipped, so the object has no repeated member and may have fewer sections
            // than were drawn.
            for (const char* u : used) seen = seen || u == section;
            if (seen) continue;
            used.push_back(section);
            // No comma before the first section: s is 0 there, and out still ends in the opening
            // brace.
            out += (s && out.back() != '{' ? "," : "") + std::string("\"") + section + "\":{";
            std::vector<const char*> inSection;
            const int count = 1 + static_cast<int>(random() % 6);
            for (int k = 0; k < count; ++k) {
                const char* key = pick(keys);
                bool again = false;
                for (const char* u : inSection) again = again || u == key;
                if (again) continue;
                inSection.push_back(key);
                out += (out.back() == '{' ? "" : ",") + std::string("\"") + key + "\":" + pick(values);
            }
            out += "}";
        }
        return out + "}";
    };
    std::string doc = R"({"version":"2.0","type":"design","name":"d","guid":"R",)" + properties();
    doc += R"(,"children":[)";
    const int children = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < children; ++c) {
        // Names and guids carry the index (n0 and g0, n1 and g1), so that the children differ
        // whatever kinds are drawn.
        doc += (c ? "," : "") + std::string("{") + pick(kinds) + R"(,"name":"n)" + std::to_string(c) +
               R"(","guid":"g)" + std::to_string(c) + "\"," + properties() + "}";
    }
    return doc + "]}";
}

TEST(UserKeys, GeneratedCollisionsKeepEveryNodeAndValue) {
    // A fixed seed: a failure comes back on the next run of the same build.
    std::mt19937 random(20270103);
    int compared = 0;
    for (int i = 0; i < 400; ++i) {
        const std::string input = generated(random);
        SCOPED_TRACE(input);
        const auto kept = tavrel_fuzz::keep_oracle::check(UTF8String(input.c_str()));
        ASSERT_EQ(kept.lost, "");
        compared += kept.compared;
        Tavrel doc{UTF8String(input.c_str())};
        ASSERT_TRUE(doc.openForRead());
        // A user's key named "children" must not hide the real ones: the generator makes at least
        // one child.
        EXPECT_GT(doc.numberOfChildren(), 0);
    }
    // Empty strings and similar stay findings of the writer's check; most documents must be compared.
    EXPECT_GT(compared, 300);
}

} // namespace
