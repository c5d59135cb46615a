// SPDX-License-Identifier: MIT
// The read on threads parses and builds runs of siblings in arenas of their own and places them afterwards:
// the tree must be the whole parse's, by its written text and by every lookup, on the corpora and on
// generated trees, whatever the piece and share sizes.

#include "document/DocumentText.h"
#include "document/SameTree.h"
#include "document/StreamedRead.h"
#include "tree/DesignTreeNodeImp.h"

#include <tavrel/Tavrel.h>

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <memory>
#include <string>

using namespace veltrane::tessary::tavrel;
using namespace tavrel_test;
using veltrane::tessary::core::string::UTF8String;

namespace {

// The document read on `threads` threads with pieces and shares of so many bytes, straight through the
// reader, against the read of the whole parse.
void expectSameOnThreads(const std::string& json, const std::string& what, std::size_t& shared) {
    Tavrel one{UTF8String("")};
    readWhole(one, json);
    for (unsigned threads : {2u, 4u})
        for (std::size_t piece : {std::size_t(1), std::size_t(700)})
            for (std::size_t share : {std::size_t(1), std::size_t(300), std::size_t(5000)}) {
                Tavrel many{UTF8String("")};
                std::size_t runs = 0;
                ASSERT_TRUE(StreamedRead::read(*DesignTreeNodeImp::of(&many), json.c_str(), json.size(),
                                               threads, piece, share, &runs))
                    << what;
                shared += runs;
                expectSameTree(one, many, json,
                               what + ", " + std::to_string(threads) + " threads, pieces of " +
                                   std::to_string(piece) + ", shares of " + std::to_string(share));
            }
}

TEST(ParallelRead, GeneratedTreesReadAsOnOneThread) {
    std::size_t shared = 0;
    for (const auto& [fanOut, depth] : {std::pair{3, 3}, std::pair{8, 2}, std::pair{40, 1}, std::pair{2, 7}})
        expectSameOnThreads(generatedDocument(fanOut, depth),
                            "fan-out " + std::to_string(fanOut) + ", depth " + std::to_string(depth), shared);
    EXPECT_GT(shared, 0u);
}

TEST(ParallelRead, TheCorporaReadAsOnOneThread) {
    int read = 0;
    std::size_t shared = 0;
    for (const auto& [file, bytes] : corpusTexts()) {
        // A text the whole parse and the walk take.
        std::unique_ptr<cJSON, void (*)(cJSON*)> items(parseDocument(bytes.c_str()), cJSON_Delete);
        Tavrel probe{UTF8String("")};
        if (!items ||
            !StreamedRead::read(*DesignTreeNodeImp::of(&probe), bytes.c_str(), bytes.size(), 2, 1, 1))
            continue;
        ++read;
        expectSameOnThreads(bytes, file, shared);
    }
    EXPECT_GT(read, 40);
    EXPECT_GT(shared, 0u);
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
    // Children made before the read stay ahead of those it adds.
    Tavrel before{UTF8String(json.c_str())}, beforeMany{UTF8String(json.c_str())};
    for (Tavrel* doc : {&before, &beforeMany}) doc->createFolderNode(UTF8String("made first"));
    beforeMany.setWorkerThreads(4);
    ASSERT_TRUE(before.openForRead());
    ASSERT_TRUE(beforeMany.openForRead());
    expectSameTree(before, beforeMany, json, "a child made before the read");
}

} // namespace
