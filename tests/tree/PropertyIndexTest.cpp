// SPDX-License-Identifier: MIT
// Lookups by identifier answer the same below, at and past the width where a node starts to index its
// properties, with identifiers that repeat: the same identifier in another kind is a property of its own,
// found only behind the first.
#include <tavrel/Tavrel.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// `count` names of ten letters whose unseeded std::hash puts them in the first 2048 slots of every table up
// to `slots`: what an index on that hash would probe through one after another.
std::vector<std::string> namesSharingSlots(std::size_t count, std::size_t slots) {
    std::vector<std::string> names;
    for (unsigned long long sequence = 0; names.size() < count; ++sequence) {
        std::string name(10, 'a');
        for (unsigned long long rest = sequence, i = 0; i < name.size(); ++i, rest /= 26)
            name[i] = static_cast<char>('a' + rest % 26);
        if ((std::hash<std::string_view>()(name) & (slots - 1) & ~std::size_t(2047)) == 0)
            names.push_back(name);
    }
    return names;
}

// The first property of each identifier, and of each identifier in a section, by one walk of the list.
struct FirstOfEach {
    std::unordered_map<std::string, const Property*> byId, byIdInSection;
    explicit FirstOfEach(const DesignTreeNode& node) {
        for (int i = 0; i < node.numberOfProperties(); ++i) {
            const Property* p = node.getProperty(i);
            UTF8String pid, psection;
            p->getID(pid);
            p->getSection(psection);
            byId.emplace(pid.value(), p);
            byIdInSection.emplace(std::string(pid.value()) + '\n' + psection.value(), p);
        }
    }
    const Property* find(const std::string& id) const {
        const auto found = byId.find(id);
        return found == byId.end() ? nullptr : found->second;
    }
    const Property* find(const std::string& id, const char* section) const {
        const auto found = byIdInSection.find(id + '\n' + section);
        return found == byIdInSection.end() ? nullptr : found->second;
    }
};

void expectLookupsAsTheList(const DesignTreeNode& node, const std::vector<std::string>& names) {
    const FirstOfEach first(node);
    for (const std::string& name : names) {
        const UTF8String id(name.c_str());
        ASSERT_EQ(node.findProperty(id), first.find(name)) << name;
        ASSERT_EQ(node.findProperty(id, "user"), first.find(name, "user")) << name;
        ASSERT_EQ(node.findProperty(id, "other"), first.find(name, "other")) << name;
    }
}

// Names that an unseeded hash would pile into a few slots are found as any others: through the reader,
// through the create calls (a second kind of an identifier is a property of its own, behind the first),
// and after removals, which move every later property.
TEST(PropertyIndex, NamesSharingTheSlotsOfAnUnseededHashAreFoundAsTheListHasThem) {
    const std::vector<std::string> names = namesSharingSlots(5000, 16384);
    const std::vector<std::string> held(names.begin(), names.begin() + 4000);

    std::string text = "{\"type\":\"design\",\"properties\":{\"user\":{";
    for (std::size_t i = 0; i < held.size(); ++i)
        text += (i ? ",\"" : "\"") + held[i] + "\":" + std::to_string(i);
    text += "}}}";
    Tavrel read(UTF8String(text.data(), text.size()));
    ASSERT_TRUE(read.openForRead());
    for (std::size_t i = 0; i < held.size(); ++i) {
        const auto* found = static_cast<const NumberProperty*>(read.findProperty(held[i].c_str()));
        ASSERT_NE(found, nullptr) << held[i];
        EXPECT_EQ(found->getValue(0), static_cast<double>(i)) << held[i];
    }
    expectLookupsAsTheList(read, names);

    DesignTreeFolderNode node("n");
    for (std::size_t i = 0; i < held.size(); ++i) {
        const char* name = held[i].c_str();
        node.createNumberProperty(name, static_cast<double>(i), i % 2 ? "user" : "other");
        if (i % 3 == 0) node.createStringProperty(name, "again", "user");
    }
    expectLookupsAsTheList(node, names);
    for (int i = node.numberOfProperties() - 1; i >= 0; i -= 7) ASSERT_TRUE(node.removeProperty(i));
    for (int i = 0; i < node.numberOfProperties(); i += 11) ASSERT_TRUE(node.removeProperty(i));
    expectLookupsAsTheList(node, names);
}

// A node emptied from either end, one property at a time, answers every lookup as its list has it after each
// removal: taking the first moves every other property down, and a later property of the identifier (and
// of the section) then becomes the one found. Emptied, it takes new properties again.
TEST(PropertyIndex, RemovalsFromEitherEndKeepLookupsAsTheList) {
    for (const bool fromFront : {true, false}) {
        DesignTreeFolderNode node("n");
        std::vector<std::string> names;
        for (int i = 0; i < 150; ++i) {
            names.push_back(id(i));
            node.createNumberProperty(names.back().c_str(), i, i % 2 ? "user" : "other");
            // A string of an earlier identifier, behind its number, in the same section or another.
            if (i % 3 == 0) node.createStringProperty(id(i / 2).c_str(), "later", "user");
        }
        names.push_back("name");
        expectLookupsAsTheList(node, names);
        while (node.numberOfProperties() > 0) {
            ASSERT_TRUE(node.removeProperty(fromFront ? 0 : node.numberOfProperties() - 1));
            expectLookupsAsTheList(node, names);
            if (HasFatalFailure()) return;
        }
        // The emptied list takes new properties in the room left behind.
        for (int i = 0; i < 40; ++i) node.createNumberProperty(names[i].c_str(), -i, "user");
        expectLookupsAsTheList(node, names);
        ASSERT_EQ(node.numberOfProperties(), 40);
        EXPECT_EQ(static_cast<const NumberProperty*>(node.getProperty(39))->getValue(0), -39);
    }
}

TEST(PropertyIndex, LookupsFindTheFirstPropertyOfEachIdentifierAtEveryWidth) {
    // The index starts at 32 properties, the node's internal ones included.
    for (int width : {20, 26, 27, 28, 29, 30, 40, 70, 300}) {
        DesignTreeFolderNode node("n");
        const int internal = node.numberOfProperties();
        int numbers = 0;
        for (int i = 0; i < width; ++i) {
            const std::string name = id(i);
            StringProperty* made = node.createStringProperty(name.c_str(), name.c_str(), "user");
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
