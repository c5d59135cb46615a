// SPDX-License-Identifier: MIT
// Numbers keep a decimal point whatever the process's numeric locale, which the library never changes.

#include "document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <string>
#include <thread>

using namespace tavrel_test;
using tv::Property;
using tv::Tavrel;

namespace {

std::string formatted(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string numericLocale() { return std::setlocale(LC_NUMERIC, nullptr); }

// Sets the process's LC_NUMERIC to German for one test, and back afterwards.
class GermanNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        original = numericLocale();
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        german = numericLocale();
        ASSERT_EQ(formatted(2.5), "2,5");
    }
    void TearDown() override { std::setlocale(LC_NUMERIC, original.c_str()); }

    std::string original, german;
};

double firstNumber(const Tavrel& doc, const char* id) {
    for (int i = 0; i < doc.numberOfProperties(); ++i) {
        Property* p = doc.getProperty(i);
        UTF8String pid;
        p->getID(pid);
        if (pid == id && p->getType() == Property::Number)
            return static_cast<tv::NumberProperty*>(p)->getValue(0);
    }
    return -1;
}

// One write to a file and one read back, each under the process locale; answers the number read.
double roundTrip(const std::string& path, std::string& written) {
    {
        Tavrel doc("Doc", path.c_str());
        doc.createNumberProperty("half", 2.5, "custom");
        doc.createNumberProperty("x", 2.5, Property::sInternal);
        written = jsonOf(doc);
        doc.openForWrite();
        if (!doc.close()) return -1;
    }
    Tavrel read("", path.c_str());
    if (!read.openForRead()) return -1;
    return firstNumber(read, "x");
}

TEST_F(GermanNumbers, NumbersAreWrittenAndReadWithAPoint) {
    TempDir dir;
    std::string written;
    EXPECT_EQ(roundTrip(dir.file("doc.json"), written), 2.5);
    EXPECT_NE(written.find(R"("x":2.5)"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("half":2.5)"), std::string::npos) << written;
    EXPECT_EQ(readFile(dir.file("doc.json")), written);

    // 0.1 + 0.2 takes the writer's own exact text, which must keep the point as well.
    Tavrel fromText(R"({"x":0.25,"y":[1.5,-3e-2,0.30000000000000004]})");
    ASSERT_TRUE(fromText.openForRead());
    EXPECT_EQ(firstNumber(fromText, "x"), 0.25);
    EXPECT_NE(jsonOf(fromText).find(R"("y":[1.5,-0.03,0.30000000000000004])"), std::string::npos)
        << jsonOf(fromText);

    EXPECT_EQ(numericLocale(), german);
    EXPECT_EQ(formatted(2.5), "2,5");
}

TEST_F(GermanNumbers, OtherThreadsKeepTheProcessLocaleWhileDocumentsAreUsed) {
    std::atomic<bool> done{false};
    std::atomic<long> formats{0}, wrong{0};
    std::thread observer([&] {
        // At least one format even if the documents are quick.
        do {
            if (formatted(2.5) != "2,5") ++wrong;
            ++formats;
        } while (!done);
    });
    // Two threads using documents at once must not disturb each other either.
    std::atomic<int> badRounds{0};
    auto worker = [&](const std::string& path) {
        std::string written;
        for (int i = 0; i < 100; ++i)
            if (roundTrip(path, written) != 2.5 || written.find(R"("x":2.5)") == std::string::npos)
                ++badRounds;
    };
    TempDir dir;
    std::thread other(worker, dir.file("other.json"));
    worker(dir.file("main.json"));
    other.join();
    done = true;
    observer.join();

    EXPECT_EQ(badRounds, 0);
    EXPECT_GT(formats, 0);
    EXPECT_EQ(wrong, 0) << "of " << formats << " formats";
    EXPECT_EQ(numericLocale(), german);
}

} // namespace
