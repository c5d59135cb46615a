// SPDX-License-Identifier: MIT
// Write and read settle by the second step (the fuzzers' oracle), checked in every build on the fuzz seeds
// and on the cases where one step is not enough.

#include "fuzz/RoundTripOracle.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace tavrel_test;
using tavrel_fuzz::RoundTrip;
using tavrel_fuzz::roundTrip;
using tavrel_fuzz::UTF8String;

namespace {

RoundTrip roundTripOf(const std::string& bytes) { return roundTrip(UTF8String(bytes.data(), bytes.size())); }

TEST(RoundTrip, EverySeedDocumentSettles) {
    int settled = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TAVREL_FUZZ_SEEDS_DIR)) {
        SCOPED_TRACE(entry.path().filename().string());
        const RoundTrip result = roundTripOf(readFile(entry.path().string()));
        EXPECT_FALSE(result.failed()) << "W2: " << text(result.w2) << "\nW3: " << text(result.w3);
        settled += result.outcome == RoundTrip::Settled;
    }
    EXPECT_GT(settled, 10);
}

// Each case changes the tree on the first step (and the text, unless marked) and must then hold still.
TEST(RoundTrip, SettlesOnTheSecondStepWhereTheFirstChangesTheTree) {
    const struct {
        const char* what;
        std::string json;
        bool textChanges = true;
    } cases[] = {
        {"internal property named children", R"({"properties":{"internal":{"children":"x"}}})"},
        {"internal property named messages", R"({"properties":{"internal":{"messages":["x"]}}})"},
        {"internal property named properties", R"({"properties":{"internal":{"properties":true}}})"},
        {"a number JSON cannot hold becomes null", R"({"n":1e999})", false},
        {"an array led by such a number stores nothing", R"({"n":[-1e999,2]})"},
        {"such a number later in an array becomes 0", R"({"n":[2,1e999]})"},
        {"a node whose type word changed is no longer a child",
         R"({"children":[{"type":"folder","type":"x"}]})"},
        {"a view whose role changed becomes the other kind",
         R"({"children":[{"type":"view","role":"2d","role":"3d"}]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RoundTrip result = roundTripOf(c.json);
        ASSERT_EQ(result.outcome, RoundTrip::Settled)
            << "W2: " << text(result.w2) << "\nW3: " << text(result.w3);
        EXPECT_EQ(result.w1 != result.w2, c.textChanges) << "W1: " << text(result.w1);
    }
}

// A string array for an attribute the constructor made gains values at every step: the oracle leaves it out,
// but only it: the same array on an attribute no constructor made is compared.
TEST(RoundTrip, SkipsExactlyTheMultiValuedConstructorAttributes) {
    const struct {
        std::string json;
        RoundTrip::Outcome expected;
    } cases[] = {
        {R"({"type":["x"]})", RoundTrip::Skipped},
        {R"({"version":["x"]})", RoundTrip::Skipped},
        {R"({"urn":["x"]})", RoundTrip::Skipped},
        {R"({"properties":{"any":{"name":["x"]}}})", RoundTrip::Skipped},
        {R"({"children":[{"type":"folder","guid":["x"]}]})", RoundTrip::Skipped},
        {R"({"children":[{"type":"resource","role":"a","role":["b"]}]})", RoundTrip::Skipped},
        {R"({"type":[]})", RoundTrip::Settled},
        {R"({"status":["a","b"]})", RoundTrip::Settled},
        {R"({"children":[{"type":"resource","urn":["a","b"]}]})", RoundTrip::Settled},
        {R"({"type":[1,2]})", RoundTrip::Settled},
        {R"([{"type":"folder"}])", RoundTrip::NotADocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(roundTripOf(c.json).outcome, c.expected);
    }
}

} // namespace
