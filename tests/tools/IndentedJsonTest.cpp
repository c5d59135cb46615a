// SPDX-License-Identifier: MIT
// The tool's indented view: written a part at a time, byte for byte what cJSON prints for the whole.

#include "IndentedJson.h"

#include "support/TestSupport.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using tavrel_inspect::writeIndented;
using tavrel_test::readFile;

namespace {

struct Deleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using Json = std::unique_ptr<cJSON, Deleter>;

std::string written(const cJSON* item, std::size_t pieceItems) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    EXPECT_TRUE(writeIndented(item, out, pieceItems));
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

std::string printed(const cJSON* item) {
    char* text = cJSON_Print(item);
    std::string copy(text ? text : "<cJSON_Print failed>");
    cJSON_free(text);
    return copy;
}

} // namespace

// Every piece size, from one item up, over nested objects and arrays, keys that need escapes, empty
// containers, raw numbers, the JSON corpus and the fuzz seeds.
TEST(IndentedJson, EveryPieceSizeWritesWhatCJSONPrints) {
    std::vector<std::string> texts = {
        R"({"a":[1,[2,[3,{}]],{"b\n\"c":{"d":[[],{},null,true,"x\u0001"]}}],"e":{"f":{"g":{"h":[]}}}})",
        R"([[[[{"k":[{"l":[{}, {}, {"m":1.5e300}]}]}]]], {}, [])",
        R"({"":{"":[""]},"\u00e9":{"\t":[false]}})",
    };
    for (const char* folder : {TAVREL_CORPUS_DIR, TAVREL_FIXTURES_DIR "/../fuzz/corpus"})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            texts.push_back(readFile(entry.path().string()));
    int compared = 0;
    for (const std::string& text : texts) {
        const Json json(cJSON_ParseWithLength(text.data(), text.size()));
        if (!json) continue;
        // Numbers go to the view as raw items; one stands here for that.
        if (cJSON_IsObject(json.get())) cJSON_AddRawToObject(json.get(), "raw", "0.30000000000000004");
        const std::string whole = printed(json.get());
        for (const std::size_t pieceItems : {1u, 2u, 3u, 5u, 17u, 1000000u})
            ASSERT_EQ(written(json.get(), pieceItems), whole) << text << "\npieces of " << pieceItems;
        ++compared;
    }
    EXPECT_GT(compared, 100);
}
