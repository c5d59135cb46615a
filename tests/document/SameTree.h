// SPDX-License-Identifier: MIT
// What the reads built their own way are held to: the tree of the read of the whole parse, by its written
// text and by every lookup; and the trees and texts they are tried on.
#pragma once

#include "document/ByteOrderMark.h"
#include "document/DocumentText.h"
#include "support/TestSupport.h"
#include "tree/DesignTreeNodeImp.h"

#include <tavrel/Tavrel.h>

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavrel_test {

using namespace veltrane::tessary::tavrel;
using veltrane::tessary::core::string::UTF8String;

inline std::vector<const DesignTreeNode*> preorder(const DesignTreeNode& root) {
    std::vector<const DesignTreeNode*> nodes{&root};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        std::vector<const DesignTreeNode*> below;
        for (int c = 0; c < nodes[i]->numberOfChildren(); ++c) below.push_back(nodes[i]->getChild(c));
        nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(i) + 1, below.begin(), below.end());
    }
    return nodes;
}

// Node for node and property for property, then every lookup answered from the same places. A node that
// names no GUID in `json` gets a fresh one on each read: in `many`'s text it reads as `one`'s.
inline void expectSameTree(const Tavrel& one, const Tavrel& many, const std::string& json,
                           const std::string& what) {
    const std::vector<const DesignTreeNode*> a = preorder(one), b = preorder(many);
    ASSERT_EQ(a.size(), b.size()) << what;
    UTF8String oneText, manyText;
    ASSERT_EQ(one.toJSON(oneText), many.toJSON(manyText)) << what;
    std::string written = text(manyText);
    std::vector<bool> fresh(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        UTF8String guid, other;
        a[i]->getGUID(guid);
        b[i]->getGUID(other);
        fresh[i] = json.find(text(guid)) == std::string::npos;
        if (!fresh[i] || other.length() != 36) continue;
        for (std::size_t at = written.find(text(other)); at != std::string::npos;
             at = written.find(text(other), at + 36))
            written.replace(at, 36, text(guid));
    }
    ASSERT_EQ(text(oneText), written) << what;
    std::map<const DesignTreeNode*, std::size_t> placeA, placeB;
    for (std::size_t i = 0; i < a.size(); ++i) {
        placeA[a[i]] = i;
        placeB[b[i]] = i;
    }
    placeA[nullptr] = placeB[nullptr] = a.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string where = what + ", node " + std::to_string(i);
        ASSERT_EQ(a[i]->numberOfProperties(), b[i]->numberOfProperties()) << where;
        ASSERT_EQ(a[i]->numberOfMessages(), b[i]->numberOfMessages()) << where;
        for (int p = 0; p < a[i]->numberOfProperties(); ++p) {
            UTF8String id, section, otherId, otherSection;
            a[i]->getProperty(p)->getID(id);
            a[i]->getProperty(p)->getSection(section);
            b[i]->getProperty(p)->getID(otherId);
            b[i]->getProperty(p)->getSection(otherSection);
            ASSERT_EQ(text(id), text(otherId)) << where;
            ASSERT_EQ(text(section), text(otherSection)) << where;
            // The property each lookup finds, by its place in the node.
            const auto at = [](const DesignTreeNode* node, const Property* found) {
                for (int k = 0; k < node->numberOfProperties(); ++k)
                    if (node->getProperty(k) == found) return k;
                return -1;
            };
            EXPECT_EQ(at(a[i], a[i]->findProperty(id)), at(b[i], b[i]->findProperty(id))) << where;
            EXPECT_EQ(at(a[i], a[i]->findProperty(id, section)), at(b[i], b[i]->findProperty(id, section)))
                << where;
        }
        if (fresh[i]) continue;
        UTF8String guid;
        a[i]->getGUID(guid);
        EXPECT_EQ(placeA[one.findNodeByGUID(guid)], placeB[many.findNodeByGUID(guid)]) << where;
    }
}

// Nested nodes with texts long enough to live on the heap, properties in several sections (an id repeated
// across them and within one), arrays, messages, GUIDs shared by several nodes, and elements that make no
// node, in runs and alone.
inline std::string generated(int fanOut, int depth, int& serial) {
    const int n = serial++;
    std::string node = "{\"type\":\"folder\",\"name\":\"node number " + std::to_string(n) +
                       " with a long name\",\"guid\":\"g" + std::to_string(n % 37) + "\"";
    node +=
        ",\"size\":" + std::to_string(n) + ",\"tags\":[\"a long tag text " + std::to_string(n) + "\",\"b\"]";
    node += ",\"properties\":{\"user\":{\"size\":" + std::to_string(n % 5) + ",\"w\":[1,2,3],\"on\":true},";
    node += "\"sec" + std::to_string(n % 3) + "\":{\"size\":\"text\",\"n\":null},\"user\":{\"size\":9}}";
    if (n % 4 == 0) node += ",\"messages\":[{\"type\":\"warning\",\"code\":\"c\",\"message\":\"m\"}]";
    if (depth > 0) {
        node += ",\"children\":[";
        for (int c = 0; c < fanOut; ++c) {
            if (c) node += ",";
            if ((n + c) % 11 == 5)
                node += "{\"name\":\"no type\",\"children\":[" + generated(2, 0, serial) + "]}";
            else if ((n + c) % 13 == 7)
                node += "[1,2]";
            else
                node += generated(fanOut, depth - 1, serial);
        }
        node += "]";
        if (n % 2 == 0) node += ",\"children\":[" + generated(2, 0, serial) + "]";
    }
    return node + "}";
}

inline std::string generatedDocument(int fanOut, int depth) {
    int serial = 0;
    std::string body = generated(fanOut, depth, serial);
    // The root: a design, its children those of the generated node.
    return "{\"type\":\"design\",\"name\":\"root\"," + body.substr(1);
}

// The whole parse's tree, straight through the reader.
inline void readWhole(Tavrel& into, const std::string& json) {
    std::unique_ptr<cJSON, void (*)(cJSON*)> items(parseDocument(json.c_str()), cJSON_Delete);
    ASSERT_NE(items, nullptr);
    DesignTreeNodeImp::of(&into)->nodeFromJSON(items->child);
}

// The texts of the corpora, the fixtures and the fuzzers' seeds by their paths, as the document hands them
// to its reader: the leading byte-order marks dropped.
inline std::vector<std::pair<std::string, std::string>> corpusTexts() {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {TAVREL_CORPUS_DIR, TAVREL_FIXTURES_DIR, TAVREL_FUZZ_SEEDS_DIR}) {
        if (!std::filesystem::exists(folder)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& file : files) {
        std::string bytes = readFile(file.string());
        bytes.erase(0, byteOrderMarkLength(bytes.data(), bytes.size()));
        texts.emplace_back(file.string(), std::move(bytes));
    }
    return texts;
}

} // namespace tavrel_test
