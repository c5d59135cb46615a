// SPDX-License-Identifier: MIT
// Every parsing case of JSONTestSuite, as outside input: the reader never crashes, hangs or leaks on it, and
// takes a text exactly when the JSON library parses it into an object, leaving the tree alone otherwise.

#include "support/TestSupport.h"

#include <tavrel/Tavrel.h>

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace tavrel_test;
using veltrane::tessary::core::string::UTF8String;
using veltrane::tessary::tavrel::Tavrel;

namespace {

std::vector<std::filesystem::path> corpusFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TAVREL_CORPUS_DIR))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// What the library must answer: the text is parsed zero-terminated, as the library parses it.
bool parsesToObject(const std::string& bytes) {
    cJSON* parsed = cJSON_Parse(bytes.c_str());
    const bool object = cJSON_IsObject(parsed);
    cJSON_Delete(parsed);
    return object;
}

std::string json(const Tavrel& document) {
    UTF8String written;
    EXPECT_TRUE(document.toJSON(written));
    return text(written);
}

// Reads `document` and checks the answer; a refused text must leave the tree as it was, and a taken one
// must give a tree that is written and read back.
void expectRead(Tavrel& document, bool expected) {
    const std::string before = json(document);
    ASSERT_EQ(document.openForRead(), expected);
    const std::string after = json(document);
    if (!expected) {
        EXPECT_EQ(after, before);
        return;
    }
    Tavrel again(UTF8String(after.data(), after.size()));
    EXPECT_TRUE(again.openForRead());
}

TEST(PublicCorpus, ReadsATextExactlyWhenItParsesToAnObject) {
    const auto files = corpusFiles();
    ASSERT_GE(files.size(), 300u) << "corpus missing from " << TAVREL_CORPUS_DIR;
    int taken = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string bytes = readFile(path.string());
        const bool object = parsesToObject(bytes);
        taken += object;
        Tavrel document(UTF8String(bytes.data(), bytes.size()));
        expectRead(document, object);
    }
    // Guards against a corpus in which nothing is a document: the test would then prove little.
    EXPECT_GT(taken, 10);
}

// The file road drops a byte-order mark at the start; otherwise the answer is the same.
TEST(PublicCorpus, ReadsAFileExactlyWhenItParsesToAnObject) {
    for (const auto& path : corpusFiles()) {
        SCOPED_TRACE(path.filename().string());
        std::string bytes = readFile(path.string());
        if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
        Tavrel document("Corpus", path.string().c_str());
        expectRead(document, parsesToObject(bytes));
    }
}

} // namespace
