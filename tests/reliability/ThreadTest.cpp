// SPDX-License-Identifier: MIT
// Documents used on different threads at once: each thread builds, saves, reads and walks its own, while
// another thread formats numbers under the process's German numeric locale, which must never change.

#include "reliability/ReliabilitySupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <thread>

using namespace tavrel_test;
using tv::Tavrel;

namespace {

class ThreadsUnderGermanNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        original = std::setlocale(LC_NUMERIC, nullptr);
        // Set before any thread starts: setlocale itself is not thread-safe.
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    void TearDown() override { std::setlocale(LC_NUMERIC, original.c_str()); }

    std::string original;
};

// One thread's work: `rounds` documents built, saved, read back and compared. Answers the first failure.
std::string buildSaveReadWalk(const TempDir& dir, int thread, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        const std::string path =
            dir.file("t" + std::to_string(thread) + "-" + std::to_string(round) + ".json");
        const std::string where =
            "thread " + std::to_string(thread) + " round " + std::to_string(round) + ": ";
        Tavrel doc(("Design " + std::to_string(thread)).c_str(), path.c_str());
        fillDesign(doc, 20000, static_cast<char>('a' + thread));
        doc.createNumberProperty("half", 2.5, "custom");
        const std::string expected = jsonOf(doc);
        if (expected.find(R"("half":2.5)") == std::string::npos)
            return where + "2.5 not written with a point";
        doc.openForWrite();
        if (!doc.close()) return where + "save failed";
        if (readWhole(path) != expected) return where + "the file is not the tree's text";
        Tavrel read("", path.c_str());
        if (!read.openForRead()) return where + "read failed";
        const std::string difference = treeDifference(doc, read);
        if (!difference.empty()) return where + difference;
        if (jsonOf(read) != expected) return where + "the tree read gives another text";
    }
    return std::string();
}

TEST_F(ThreadsUnderGermanNumbers, EightThreadsUseTheirOwnDocumentsWhileTheProcessLocaleStays) {
    constexpr int threads = 8;
    const int rounds = static_cast<int>(scaled(50, 16));
    TempDir dir;
    std::atomic<int> working{threads};
    std::atomic<long> formatted{0}, wrong{0};
    std::thread formatter([&] {
        // Runs at least once after every worker is done, so it overlaps all of their work.
        bool last = false;
        while (!last) {
            last = working.load() == 0;
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%g", 2.5);
            if (std::string(buffer) != "2,5") ++wrong;
            ++formatted;
        }
    });
    std::vector<std::string> failures(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            failures[t] = buildSaveReadWalk(dir, t, rounds);
            --working;
        });
    }
    for (std::thread& worker : workers) worker.join();
    formatter.join();

    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
    EXPECT_EQ(wrong.load(), 0) << "of " << formatted.load() << " numbers formatted";
    EXPECT_GT(formatted.load(), 0);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
    EXPECT_EQ(everything(dir.path()).size(), static_cast<std::size_t>(threads * rounds));
}

// One document's save and text shared between worker threads, under the same German numbers: the bytes
// are the one-thread text's, the numbers written with a point, and the setting reads back as given.
TEST_F(ThreadsUnderGermanNumbers, ASaveOnWorkerThreadsWritesTheOneThreadText) {
    TempDir dir;
    const std::string path = dir.file("shared.json");
    Tavrel doc("Shared", path.c_str());
    fillDesign(doc, scaled(6000000, 1500000), 's');
    doc.createNumberProperty("half", 2.5, "custom");
    const std::string expected = jsonOf(doc);
    ASSERT_NE(expected.find(R"("half":2.5)"), std::string::npos);
    EXPECT_EQ(doc.workerThreads(), 0);
    for (int threads : {2, 4, 7}) {
        doc.setWorkerThreads(threads);
        EXPECT_EQ(doc.workerThreads(), threads);
        EXPECT_EQ(jsonOf(doc), expected) << threads << " threads";
        doc.openForWrite();
        ASSERT_TRUE(doc.close());
        EXPECT_EQ(readWhole(path), expected) << threads << " threads";
    }
    for (int oneThread : {1, 0, -3}) {
        doc.setWorkerThreads(oneThread);
        EXPECT_EQ(doc.workerThreads(), 0) << oneThread;
    }
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
}

} // namespace
