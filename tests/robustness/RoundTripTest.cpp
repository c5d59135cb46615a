// SPDX-License-Identifier: MIT
// Write and read settle by the second step (the fuzzers' oracle), checked in every build on the fuzz seeds
// and on the cases where one step is not enough.

#include "fuzz/ReportOracle.h"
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
    // A node whose type word a later member changed would be dropped by the next read: not written at all.
    EXPECT_EQ(roundTripOf(R"({"children":[{"type":"folder","type":"x"}]})").outcome, RoundTrip::Refused);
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
        {R"({"properties":{"internal":{"name":["x"]}}})", RoundTrip::Skipped},
        {R"({"properties":{"any":{"name":["x"]}}})", RoundTrip::Settled},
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

// The reader's report against the round trip (ReportOracle.h): what does not come back has a finding, and
// a finding names what does not come back. Over the corpora and the cases that test each way.
TEST(ReportOracle, FindingsAreExactlyWhatTheRoundTripLoses) {
    std::vector<std::string> inputs = {
        R"({"a":1,"a":2,"b":[1,"x",3],"c":{},"d":[null],"e":1e999,"name":""})",
        R"({"properties":{"s":{"x":[1]},"t":{"x":[2]},"internal":{"u":"v"}},"properties":[1]})",
        R"({"messages":[{"type":"notice","code":"c","message":["t","a",3]},{"type":"info","code":"c",)"
        R"("message":["t"]},{"type":"info","code":"c","message":["t","",""]},5,{"code":"c"}]})",
        R"({"children":[{"type":"design"},{"type":"folder","guid":"g","x":{}},{"type":"view","role":"2D"}],)"
        R"("children":{"k":{"type":"resource","name":"N"}},"children":5})",
        R"({"properties":{"s":{"k":2,"k":2},"t":{"k":[3]}},"g":"a","g":"a","g":"b"})",
        R"({"e":[],"e":[],"f":[],"f":[],"f":["x"],"x":"a","x":"b","x":"a"})",
        // An attribute named "children" is written before the children: their paths are children#2[i].
        R"({"properties":{"internal":{"children":"x"}},"children":[{"type":"folder","name":"f"}]})",
        // A node whose written "type" readers would skip: its children are still in W.
        R"({"children":[{"type":"folder","type":"error","children":[{"type":"folder","name":"A"}]}]})",
        R"({"a":"\u0000x","children":[{"type":"folder","properties":{"s":{"guid":["x"]}},"guid":"y"}]})",
        // Section names and keys that hold the merge finding's own words.
        R"({"properties":{"a in the section b":{"e":[],"e":["x"]},"c in the section ":{"e":[1],"e":[2]}}})",
        R"({"properties":{"s":{"x in the section \"":[1],"x in the section \"":[2]}}})",
        R"({"messages":[{"type":"warning","code":"","message":["","","",""]}]})",
        // The messages come after an attribute named "messages".
        R"({"properties":{"internal":{"messages":[]}},"messages":[{"type":"warning","code":"","message":[""]}]})",
    };
    for (const char* folder : {TAVREL_FUZZ_SEEDS_DIR, TAVREL_CORPUS_DIR, TAVREL_FIXTURES_DIR "/tool-output"})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            inputs.push_back(readFile(entry.path().string()));
    int checked = 0;
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.substr(0, 200));
        const tavrel_fuzz::report_oracle::Check check =
            tavrel_fuzz::checkReport(UTF8String(input.data(), input.size()));
        checked += check.read;
        for (const std::string& part : check.uncovered) ADD_FAILURE() << "lost without a finding: " << part;
        for (const std::string& finding : check.unfounded) ADD_FAILURE() << "nothing lost: " << finding;
    }
    EXPECT_GT(checked, 30);
}
