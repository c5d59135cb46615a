// SPDX-License-Identifier: MIT
// The read on threads builds runs of siblings in arenas of their own and places them afterwards: the tree
// must be the one-thread read's, by its written text and by every lookup, on the corpora and on generated
// trees, whatever the share size.

#include "document/ParallelRead.h"
#include "document/DocumentText.h"
#include "document/SameTree.h"
#include "platform/HeapPrefault.h"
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
using namespace tavrel_test;
using veltrane::tessary::core::string::UTF8String;

namespace {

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
