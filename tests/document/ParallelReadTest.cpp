// SPDX-License-Identifier: MIT
// The read on threads builds runs of siblings in arenas of their own and places them afterwards: the tree
// must be the one-thread read's, by its written text and by every lookup, on the corpora and on generated
// trees, whatever the share size.

#include "document/ParallelRead.h"
#include "document/DocumentText.h"
#include "platform/HeapPrefault.h"
#include "support/TestSupport.h"
#include "tree/DesignTreeNodeImp.h"

#include <tavrel/Tavrel.h>

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace veltrane::tessary::tavrel;
using veltrane::tessary::core::string::UTF8String;

namespace {

std::string text(const UTF8String& s) { return std::string(s.value(), s.length()); }

std::vector<const DesignTreeNode*> preorder(const DesignTreeNode& root) {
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
void expectSameTree(const Tavrel& one, const Tavrel& many, const std::string& json, const std::string& what) {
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

// The document read on `threads` threads with shares of `share` items, straight through the reader.
void readOnThreads(Tavrel& into, const std::string& json, unsigned threads, std::size_t share, bool& shared) {
    std::unique_ptr<cJSON, void (*)(cJSON*)> items(parseDocument(json.c_str()), cJSON_Delete);
    ASSERT_NE(items, nullptr);
    shared = ParallelRead::read(*DesignTreeNodeImp::of(&into), items.get(), threads,
                                HeapPrefault::valuesIn(json.data(), json.size()), share);
    if (!shared) DesignTreeNodeImp::of(&into)->nodeFromJSON(items->child);
}

void expectSameOnThreads(const std::string& json, const std::string& what, int& sharedReads) {
    Tavrel one{UTF8String(json.c_str())};
    if (!one.openForRead()) return;
    for (unsigned threads : {2u, 4u})
        for (std::size_t share : {std::size_t(1), std::size_t(7), std::size_t(300)}) {
            Tavrel many{UTF8String(json.c_str())};
            bool shared = false;
            readOnThreads(many, json, threads, share, shared);
            sharedReads += shared;
            expectSameTree(one, many, json,
                           what + ", " + std::to_string(threads) + " threads, shares of " +
                               std::to_string(share));
        }
}

// Nested nodes with texts long enough to live on the heap, properties in several sections (an id repeated
// across them and within one), arrays, messages, GUIDs shared by several nodes, and elements that make no
// node, in runs and alone.
std::string generated(int fanOut, int depth, int& serial) {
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

std::string generatedDocument(int fanOut, int depth) {
    int serial = 0;
    std::string body = generated(fanOut, depth, serial);
    // The root: a design, its children those of the generated node.
    return "{\"type\":\"design\",\"name\":\"root\"," + body.substr(1);
}

TEST(ParallelRead, GeneratedTreesReadAsOnOneThread) {
    int sharedReads = 0;
    for (const auto& [fanOut, depth] : {std::pair{3, 3}, std::pair{8, 2}, std::pair{40, 1}, std::pair{2, 7}})
        expectSameOnThreads(generatedDocument(fanOut, depth),
                            "fan-out " + std::to_string(fanOut) + ", depth " + std::to_string(depth),
                            sharedReads);
    EXPECT_GT(sharedReads, 0);
}

// A heap that serves the items out of order: the last member lies below the document's own item. The
// tree's size is then told by the count given, and the read still shares out the same tree.
TEST(ParallelRead, AGivenCountSharesOutItemsServedOutOfOrder) {
    const std::string json = generatedDocument(8, 4);
    const auto at = [](const cJSON* item) { return reinterpret_cast<std::uintptr_t>(item); };
    // Of several items made before the parse the lowest is the last member, of several made after it the
    // highest takes the parsed members.
    std::unique_ptr<cJSON, void (*)(cJSON*)> spare(cJSON_CreateArray(), cJSON_Delete);
    for (int i = 0; i < 64; ++i) cJSON_AddItemToArray(spare.get(), cJSON_CreateNull());
    std::unique_ptr<cJSON, void (*)(cJSON*)> parsed(parseDocument(json.c_str()), cJSON_Delete);
    ASSERT_NE(parsed, nullptr);
    for (int i = 0; i < 64; ++i) cJSON_AddItemToArray(spare.get(), cJSON_CreateObject());
    cJSON *late = nullptr, *document = nullptr;
    for (cJSON* item = spare->child; item; item = item->next)
        if (cJSON_IsNull(item) ? !late || at(item) < at(late) : !document || at(item) > at(document))
            (cJSON_IsNull(item) ? late : document) = item;
    cJSON_DetachItemViaPointer(spare.get(), late);
    cJSON_DetachItemViaPointer(spare.get(), document);
    std::unique_ptr<cJSON, void (*)(cJSON*)> items(document, cJSON_Delete);
    items->child = parsed->child;
    parsed->child = nullptr;
    cJSON_AddItemToObject(items.get(), "late", late);
    if (at(late) > at(items.get())) GTEST_SKIP() << "the heap served the items in order";
    const std::string withLate = json.substr(0, json.size() - 1) + ",\"late\":null}";
    Tavrel one{UTF8String(withLate.c_str())};
    ASSERT_TRUE(one.openForRead());
    Tavrel many{UTF8String(withLate.c_str())};
    std::size_t count = 0;
    const auto countItems = [&count](const cJSON* item, const auto& self) -> void {
        for (; item; item = item->next, ++count) self(item->child, self);
    };
    countItems(items.get(), countItems);
    ASSERT_TRUE(ParallelRead::read(*DesignTreeNodeImp::of(&many), items.get(), 4, count, 300));
    expectSameTree(one, many, withLate, "items out of order");
}

std::vector<std::filesystem::path> jsonFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ParallelRead, TheCorporaReadAsOnOneThread) {
    int read = 0, sharedReads = 0;
    for (const char* folder : {TAVREL_CORPUS_DIR, TAVREL_FIXTURES_DIR, TAVREL_FUZZ_SEEDS_DIR})
        for (const auto& file : jsonFiles(folder)) {
            const std::string bytes = tavrel_test::readFile(file.string());
            if (bytes.find('\0') != std::string::npos) continue;
            ++read;
            expectSameOnThreads(bytes, file.string(), sharedReads);
        }
    EXPECT_GT(read, 40);
    EXPECT_GT(sharedReads, 0);
}

// Through the handle: a document large enough for the library's own shares, read with worker threads, and
// lookups made before a read keep the read on one thread with the same outcome.
TEST(ParallelRead, WorkerThreadsReadTheSameTree) {
    const std::string json = generatedDocument(8, 4);
    Tavrel one{UTF8String(json.c_str())};
    ASSERT_TRUE(one.openForRead());
    Tavrel many{UTF8String(json.c_str())};
    many.setWorkerThreads(4);
    ASSERT_TRUE(many.openForRead());
    expectSameTree(one, many, json, "4 worker threads");
    Tavrel indexed{UTF8String(json.c_str())};
    indexed.setWorkerThreads(4);
    EXPECT_EQ(indexed.findNodeByGUID(UTF8String("none")), nullptr); // builds the index
    ASSERT_TRUE(indexed.openForRead());
    Tavrel again{UTF8String(json.c_str())};
    again.findNodeByGUID(UTF8String("none"));
    ASSERT_TRUE(again.openForRead());
    expectSameTree(again, indexed, json, "indexed before the read");
}

} // namespace
