// SPDX-License-Identifier: MIT
// Every allocation of a save and of a read failed in turn: a failed save leaves the previous file as it
// was and a successful one has nothing left to fail; a read says "out of memory", never "not JSON".

#include "reliability/ReliabilitySupport.h"
#include "support/FailingAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <sys/xattr.h>

using namespace tavrel_test;
using tv::DocumentError;
using tv::Tavrel;

namespace {

namespace fs = std::filesystem;

// The target's content before a save over an existing file. No filled tree prints this text, so
// finding it again afterwards shows that the file was not replaced.
const std::string oldText = R"({"name":"the previous document"})";

// A small tree that touches every part of the writer and the reader.
void fill(tv::DesignTreeNode& root) {
    root.createNumberProperty("revision", 3, "custom");
    root.addMessage(tv::DesignTreeNode::Warning, "Texture not found", "W12", "brick.png", "");
    // A std::string of this length does not fit the small buffer of the common standard libraries,
    // so storing the name takes an allocation that can be failed.
    tv::DesignTreeNode* folder = root.createFolderNode("A folder with a name longer than fifteen bytes");
    // The literal holds a real quote, a real backslash followed by the plain letters u00e9, and
    // the two UTF-8 bytes of é, so both escaping and multi-byte text are exercised.
    folder->createStringProperty("text", "quote \" and \\u00e9 \xC3\xA9", "custom");
    folder->createBooleanProperty("flag", true, "hidden");
    folder->createGeometry3dNode("Model")->setStatus("done");
}

// The outcome of one call with the k-th allocation failed.
struct Outcome {
    bool answered = false; // what the call answered, when it did not throw
    bool threw = false;    // it threw std::bad_alloc
    // True when the call really reached its k-th allocation. False means that it needed fewer than
    // k, which is what ends the loops below.
    bool failedOne = false;
};

// Arms the failure just around the call, so k counts the call's own allocations and not those of
// the setup. When the call throws, `answered` keeps its false; an exception other than
// std::bad_alloc passes through to the test.
template <typename Call> Outcome withAllocationFailed(long k, Call call) {
    Outcome outcome;
    failAllocation(k);
    try {
        outcome.answered = call();
    } catch (const std::bad_alloc&) {
        outcome.threw = true;
    }
    outcome.failedOne = allocationFailed();
    // Disarmed before returning, because the checks that follow allocate too and must not meet the
    // failure.
    failAllocation(0);
    return outcome;
}

// The process's open file descriptors: a failed call must not leave one behind.
std::size_t openDescriptors() {
    std::size_t n = 0;
    // The entries are links and is_directory() follows them, so the descriptor the iterator itself
    // holds on this folder is not counted, nor is another one open on a directory.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) n += !entry.is_directory();
    return n;
}

} // namespace

TEST(AllocationFailure, ASaveFailsWithThePreviousFileOrSucceedsWholly) {
    if (!canFailAllocations()) GTEST_SKIP() << "a sanitizer owns the allocator";
    for (bool existing : {true, false}) {
        for (bool withReport : {false, true}) {
            SCOPED_TRACE(std::string(existing ? "existing file" : "new file") +
                         (withReport ? ", report" : ""));
            const std::size_t descriptors = openDescriptors();
            long k = 1;
            // Has no upper bound: each round builds everything anew and fails one allocation
            // later. If a save made 40 allocations, rounds 1 to 40 would each fail one, and round
            // 41 would run undisturbed and leave the loop.
            for (;; ++k) {
                SCOPED_TRACE("allocation " + std::to_string(k));
                // Checked at the top of a round, when the previous round's document and folder
                // have been destroyed, so it judges what that round left open.
                EXPECT_EQ(openDescriptors(), descriptors) << "a failed save left a descriptor open";
                TempDir dir;
                const std::string path = dir.file("doc.json");
                if (existing) {
                    writeFile(path, oldText);
                    // Where the file system has them, the save also copies an attribute.
                    (void)setxattr(path.c_str(), "user.note", "kept", 4, 0);
                }
                Tavrel doc("New", path.c_str());
                fill(doc);
                tv::DocumentReport report;
                if (withReport) doc.setReport(&report);
                // Printed before the failure is armed, since printing allocates as well.
                const std::string expected = jsonOf(doc);
                doc.openForWrite();
                // Only close() runs with the failure armed; the document was built and opened for
                // writing before.
                const Outcome outcome = withAllocationFailed(k, [&] { return doc.close(); });
                const std::vector<std::string> files = everything(dir.path());
                // A save may answer true although an allocation failed in it. The new file must
                // then be complete all the same, and the loop goes on to the next k.
                if (outcome.answered) {
                    EXPECT_EQ(readWhole(path), expected);
                    EXPECT_EQ(files, std::vector<std::string>{"doc.json"});
                } else {
                    // Without this check, a save that failed for another reason would end the loop
                    // below as if it were the undisturbed last round.
                    ASSERT_TRUE(outcome.failedOne) << "the save failed without a failed allocation";
                    EXPECT_TRUE(outcome.threw) << "a failed allocation did not throw std::bad_alloc";
                    EXPECT_EQ(doc.getError(), DocumentError::OutOfMemory);
                    if (existing) {
                        EXPECT_EQ(readWhole(path), oldText) << "the save failed after the file was replaced";
                        EXPECT_EQ(files, std::vector<std::string>{"doc.json"});
                    } else {
                        // An empty folder also means that no temporary file stayed behind.
                        EXPECT_TRUE(files.empty()) << "the save failed after the file was made";
                    }
                }
                if (!outcome.failedOne) break;
                // One bad k is enough: going on would repeat much the same report for each later
                // allocation.
                if (testing::Test::HasFailure()) return;
            }
            // If the failures never took effect, the first round would already leave the loop with
            // k at 1, and the test would pass without having tested anything.
            EXPECT_GT(k, 10) << "too few allocations counted: the allocator is not in use";
        }
    }
}

// A save shared between worker threads: allocations spread over the whole save fail in turn, on whichever
// thread makes them, and each outcome is one a single thread could give.
TEST(AllocationFailure, ASaveOnWorkerThreadsFailsWithThePreviousFileOrSucceedsWholly) {
    if (!canFailAllocations()) GTEST_SKIP() << "a sanitizer owns the allocator";
    TempDir dir;
    const std::string path = dir.file("doc.json");
    Tavrel doc("New", path.c_str());
    fillDesign(doc, 2000000, 'w');
    const std::string expected = jsonOf(doc);
    doc.setWorkerThreads(4);
    int threw = 0;
    // Every 997th allocation up to the first that the save does not reach.
    for (long k = 1;; k += 997) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        writeFile(path, oldText);
        doc.openForWrite();
        const Outcome outcome = withAllocationFailed(k, [&] { return doc.close(); });
        if (outcome.answered) {
            EXPECT_EQ(readWhole(path), expected);
        } else {
            EXPECT_TRUE(outcome.threw) << "a failed allocation did not throw std::bad_alloc";
            EXPECT_EQ(doc.getError(), DocumentError::OutOfMemory);
            EXPECT_EQ(readWhole(path), oldText) << "the save failed after the file was replaced";
            ++threw;
        }
        EXPECT_EQ(everything(dir.path()), std::vector<std::string>{"doc.json"});
        if (!outcome.failedOne) break;
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_GT(threw, 20);
}

TEST(AllocationFailure, AReadSaysOutOfMemoryAndNeverNotJSON) {
    if (!canFailAllocations()) GTEST_SKIP() << "a sanitizer owns the allocator";
    Tavrel source("Source", "");
    fill(source);
    const std::string text = jsonOf(source);
    TempDir dir;
    const std::string path = dir.file("doc.json");
    // The file starts with a UTF-8 byte order mark and the text in memory does not, so the file
    // rounds also fail allocations while a mark has to be dealt with.
    writeFile(path, "\xEF\xBB\xBF" + text);
    for (bool fromFile : {false, true}) {
        for (bool withReport : {false, true}) {
            SCOPED_TRACE(std::string(fromFile ? "file" : "text") + (withReport ? ", report" : ""));
            long k = 1;
            for (;; ++k) {
                SCOPED_TRACE("allocation " + std::to_string(k));
                // Constructed before the failure is armed, so only openForRead() is counted. The
                // pointer lets one loop serve both constructors.
                std::unique_ptr<Tavrel> made(fromFile ? new Tavrel("", path.c_str())
                                                      : new Tavrel(bytes(text)));
                Tavrel& doc = *made;
                tv::DocumentReport report;
                if (withReport) doc.setReport(&report);
                const Outcome outcome = withAllocationFailed(k, [&] { return doc.openForRead(); });
                if (outcome.answered) {
                    // The same text read with nothing armed gives the measure for a complete read;
                    // a part lost without notice would make the other print shorter.
                    Tavrel again(bytes(text));
                    ASSERT_TRUE(again.openForRead());
                    EXPECT_EQ(jsonOf(doc).size(), jsonOf(again).size())
                        << "a read that lost a part answered true";
                } else {
                    EXPECT_NE(doc.getError(), DocumentError::NotJSON);
                    // Left unset on purpose: the call must answer false, as running out of memory
                    // has no place in the text, and nothing reads them afterwards.
                    std::int64_t line, column, offset;
                    EXPECT_FALSE(doc.getErrorPosition(line, column, offset));
                    EXPECT_TRUE(outcome.threw) << "a failed allocation did not throw std::bad_alloc";
                    EXPECT_EQ(doc.getError(), DocumentError::OutOfMemory);
                }
                if (!outcome.failedOne) break;
                if (testing::Test::HasFailure()) return;
            }
            EXPECT_GT(k, 10) << "too few allocations counted: the allocator is not in use";
        }
    }
}

// A text of over a mebibyte reads in pieces: a failure at any point of that read, early or late, says out
// of memory as well, and a read that answers true lost nothing.
TEST(AllocationFailure, AReadInPiecesSaysOutOfMemory) {
    if (!canFailAllocations()) GTEST_SKIP() << "a sanitizer owns the allocator";
    Tavrel source("Source", "");
    for (int i = 0; i < 4000; ++i) fill(*source.createFolderNode("folder " + std::to_string(i)));
    const std::string text = jsonOf(source);
    ASSERT_GT(text.size(), std::size_t(1) << 20);
    Tavrel again(bytes(text));
    ASSERT_TRUE(again.openForRead());
    const std::size_t size = jsonOf(again).size();
    long k = 1;
    for (;; k = k < 64 ? k + 1 : k + k / 8) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        Tavrel doc(bytes(text));
        const Outcome outcome = withAllocationFailed(k, [&] { return doc.openForRead(); });
        if (outcome.answered) {
            EXPECT_EQ(jsonOf(doc).size(), size) << "a read that lost a part answered true";
        } else {
            EXPECT_TRUE(outcome.threw) << "a failed allocation did not throw std::bad_alloc";
            EXPECT_EQ(doc.getError(), DocumentError::OutOfMemory);
        }
        if (!outcome.failedOne) break;
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_GT(k, 10000) << "too few allocations counted: the read did not take its pieces";
}
