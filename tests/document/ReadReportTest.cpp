// SPDX-License-Identifier: MIT
// The reader's report: every part of the input it did not turn into the tree, by JSON path and reason.

#include "document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <regex>
#include <utility>

using namespace tavrel_test;
using tv::DocumentReport;
using tv::ReportReason;
using tv::Tavrel;

namespace {

Findings readFindings(const std::string& json) {
    Tavrel doc(bytes(json));
    DocumentReport report;
    doc.setReport(&report);
    EXPECT_TRUE(doc.openForRead());
    return findingsOf(report);
}

} // namespace

TEST(ReadReport, EveryDroppedPartOfTheFixture) {
    Tavrel doc("", TAVREL_FIXTURES_DIR "/tool-output/every-dropped-part.json");
    DocumentReport report;
    doc.setReport(&report);
    ASSERT_TRUE(doc.openForRead());
    const Findings expected = {
        {"status#1", ReportReason::ValueReplaced},
        {"meta", ReportReason::ObjectValue},
        {"huge", ReportReason::NotFinite},
        {"Children", ReportReason::UnusableArray},
        {"messages[1]", ReportReason::MessageSkipped},
        {"messages[2]", ReportReason::MessageSkipped},
        {"messages[3]", ReportReason::MessageSkipped},
        {"messages[4]", ReportReason::MessageSkipped},
        {"messages[5]", ReportReason::MessageSkipped},
        {"messages[6].type", ReportReason::MessageTypeChanged},
        {"messages[6].message[3]", ReportReason::MessagePartIgnored},
        {"messages[6].severity", ReportReason::MessagePartIgnored},
        {"properties.custom#1.nulls", ReportReason::UnusableArray},
        {"properties.custom#1.nested", ReportReason::UnusableArray},
        {"properties.custom#1.objects", ReportReason::UnusableArray},
        {"properties.custom#1.mixed[1]", ReportReason::ElementReplaced},
        {"properties.custom#1.object", ReportReason::ObjectValue},
        {"properties[\"scalar section\"]", ReportReason::NotAContainer},
        {"children[0]", ReportReason::UnknownNodeKind},
        {"children[1]", ReportReason::UnknownNodeKind},
        {"children[2]", ReportReason::UnknownNodeKind},
        {"children[3]", ReportReason::UnknownNodeKind},
        {"children[4]", ReportReason::UnknownNodeKind},
        {"children[5]", ReportReason::UnknownNodeKind},
        {"children[6].children[0].units", ReportReason::ObjectValue},
        {"children[6].children[2]", ReportReason::UnknownNodeKind},
    };
    EXPECT_EQ(findingsOf(report), expected);

    // The text says what happened, in the form tavrel-inspect --check prints after the path.
    UTF8String path, line;
    ReportReason reason;
    ASSERT_TRUE(report.getFinding(0, path, reason, line));
    EXPECT_EQ(text(line), R"(changed: was "first", now "second")");
    ASSERT_TRUE(report.getFinding(15, path, reason, line));
    EXPECT_EQ(text(line), R"(changed: was "x", now 0)");
    ASSERT_TRUE(report.getFinding(18, path, reason, line));
    EXPECT_EQ(text(line).substr(0, 61), R"(dropped: a design cannot be a child: {"type":"design","name":)");
    EXPECT_EQ(text(line).substr(text(line).size() - 3), "...");
}

TEST(ReadReport, MergesAndSectionsTheFindOrCreateRuleMakes) {
    const struct {
        const char* json;
        Findings expected;
    } cases[] = {
        // A section "internal" is where attributes live: nothing is lost.
        {R"({"properties":{"internal":{"units":"m"}}})", {}},
        // Two members of one key and kind: the earlier value is replaced, and the finding is the earlier's.
        {R"({"properties":{"custom":{"x":1,"x":2}}})",
         {{"properties.custom.x#1", ReportReason::ValueReplaced}}},
        // A value set again by a later member is not lost, nor one that an equal value joins.
        {R"({"x":"a","x":"b","x":"a","y":1,"y":1,"y":2})",
         {{"x#2", ReportReason::ValueReplaced},
          {"y#1", ReportReason::ValueReplaced},
          {"y#2", ReportReason::ValueReplaced}}},
        // An array of one value is replaced like the value, also by 0, false or "", which an array item
        // holds.
        {R"({"n":[1],"n":0,"b":[true],"b":false,"s":["x"],"s":"","m":[2],"m":0,"m":2})",
         {{"n#1", ReportReason::ValueReplaced},
          {"b#1", ReportReason::ValueReplaced},
          {"s#1", ReportReason::ValueReplaced},
          {"m#2", ReportReason::ValueReplaced}}},
        // Another kind under the same key makes a second property: nothing is lost.
        {R"({"properties":{"custom":{"x":1,"x":"one"}}})", {}},
        // Arrays of one identifier in one section go into its first property.
        {R"({"properties":{"a":{"x":[1],"x":[2]}}})", {{"properties.a.x#2", ReportReason::ValuesMerged}}},
        // One identifier in two sections is two properties, and a user key named like an attribute is the
        // user's: nothing merges.
        {R"({"properties":{"a":{"x":[1]},"b":{"x":[2]}}})", {}},
        {R"({"properties":{"a":{"x":true},"b":{"x":false}}})", {}},
        {R"({"properties":{"custom":{"name":"N"}}})", {}},
        // A child's repeated "type": the first decides the kind, the last is what the tree keeps.
        {R"({"children":[{"type":"folder","type":"resource"}]})",
         {{"children[0].type#1", ReportReason::ValueReplaced}}},
        // An empty array added to one without values changes nothing; values added to it do.
        {R"({"e":[],"e":[],"f":[],"f":[],"f":["x"]})", {{"f#3", ReportReason::ValuesMerged}}},
        // Empty lists of any kind hold nothing to lose.
        {R"({"children":{},"messages":[],"properties":[],"properties":{"s":[],"t":{}}})", {}},
        {R"({"children":5,"messages":"m","properties":[1]})",
         {{"children", ReportReason::NotAContainer},
          {"messages", ReportReason::NotAContainer},
          {"properties", ReportReason::NotAContainer}}},
        {R"({"properties":{"s":{"b":[true,1],"t":["a",null]}}})",
         {{"properties.s.b[1]", ReportReason::ElementReplaced},
          {"properties.s.t[1]", ReportReason::ElementReplaced}}},
        {R"({"messages":[{"type":"info","code":"c","message":["t","a",3]}]})",
         {{"messages[0].message[2]", ReportReason::MessagePartIgnored}}},
        {R"({"messages":[{"type":"error","type":"info","code":"c","message":"t"}]})",
         {{"messages[0].type#2", ReportReason::MessagePartIgnored}}},
        // Only the three words are kept as they are; any other, in any case, is read as info.
        {R"({"messages":[{"type":"info","code":"c","message":"t"},{"type":"WARNING","code":"c","message":"t"}]})",
         {{"messages[1].type", ReportReason::MessageTypeChanged}}},
        {R"({"properties":{"s":{"n":[1,1e999]}}})", {{"properties.s.n[1]", ReportReason::NotFinite}}},
        // An escaped zero byte cuts a text or a key where the JSON library copies it.
        {R"({"a":"\u0000x","b\u0000c":1,"ok":"\\u0000","children":[{"type":"folder","n":["y\u0000"]}]})",
         {{"a", ReportReason::CutAtZeroByte},
          {"b", ReportReason::CutAtZeroByte}, // the key as the JSON library gives it
          {"children[0].n[0]", ReportReason::CutAtZeroByte}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(readFindings(c.json), c.expected);
    }
    // Members that set one value lose it together, to the value that changes it.
    Tavrel doc(bytes(R"({"y":1,"y":1,"y":2})"));
    DocumentReport report;
    doc.setReport(&report);
    ASSERT_TRUE(doc.openForRead());
    for (int i = 0; i < 2; ++i) {
        UTF8String path, line;
        ReportReason reason;
        ASSERT_TRUE(report.getFinding(i, path, reason, line));
        EXPECT_EQ(text(line), "changed: was 1, now 2") << text(path);
    }
}

// The member each property's value came from is kept for every property of a large document: a value that
// a later member replaces is named wherever it stands, and one set again to the same value is not.
TEST(ReadReport, ReplacedValuesAreFoundAmongManyProperties) {
    std::string json = R"({"properties":{"s":{)";
    Findings expected;
    for (int i = 0; i < 3000; ++i)
        json += (i ? "," : "") + ("\"k" + std::to_string(i) + "\":" + std::to_string(i));
    for (int i = 0; i < 3000; i += 7) {
        json += ",\"k" + std::to_string(i) + "\":" + std::to_string(i % 2 ? i : -i);
        if (i % 2) continue;  // the same value again: nothing lost
        if (i == 0) continue; // -0 and 0 are one value to JSON's text
        expected.push_back({"properties.s.k" + std::to_string(i) + "#1", ReportReason::ValueReplaced});
    }
    json += "}}}";
    Findings found = readFindings(json);
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

// A child read between two members of its parent keeps apart what each of them replaced, whether a node's
// values are few or many.
TEST(ReadReport, ReplacedValuesStayWithTheirNodeAcrossItsChildren) {
    for (const int others : {2, 40}) {
        std::string members;
        for (int i = 0; i < others; ++i) members += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
        const std::string json = R"({"a":1)" + members + R"(,"children":[{"type":"folder","a":5)" + members +
                                 R"(,"a":6}],"k1":7,"a":2})";
        Findings found = readFindings(json);
        std::sort(found.begin(), found.end());
        const Findings expected = {{"a#1", ReportReason::ValueReplaced},
                                   {"children[0].a#1", ReportReason::ValueReplaced},
                                   {"k1#1", ReportReason::ValueReplaced}};
        EXPECT_EQ(found, expected) << others << " other members";
    }
}

// Which input made which node, and which node each finding is in: what a client needs to name a writer's
// finding by the input's numbering.
TEST(ReadReport, NodesHaveTheirInputPathsAndFindingsTheirNodes) {
    Tavrel doc(bytes(R"({"children":[{"type":"design"},{"type":"folder","name":"A"},
        {"type":"folder","name":"B","status":1e999,"children":{"x":{"type":"resource","m":{}}}}]})"));
    DocumentReport report;
    doc.setReport(&report);
    ASSERT_TRUE(doc.openForRead());
    ASSERT_EQ(doc.numberOfChildren(), 2);
    const tv::DesignTreeNode* b = doc.getChild(1);
    UTF8String path;
    ASSERT_TRUE(report.getNodePath(doc, path));
    EXPECT_EQ(text(path), "");
    ASSERT_TRUE(report.getNodePath(*b, path));
    EXPECT_EQ(text(path), "children[2]");
    ASSERT_TRUE(report.getNodePath(*b->getChild(0), path));
    EXPECT_EQ(text(path), "children[2].children.x");
    EXPECT_EQ(findingsOf(report), (Findings{{"children[0]", ReportReason::UnknownNodeKind},
                                            {"children[2].status", ReportReason::NotFinite},
                                            {"children[2].children.x.m", ReportReason::ObjectValue}}));
    EXPECT_EQ(report.getFindingNode(0), &doc) << "a child that makes no node is in its parent";
    EXPECT_EQ(report.getFindingNode(1), b);
    EXPECT_EQ(report.getFindingNode(2), b->getChild(0));
    EXPECT_EQ(report.getFindingNode(3), nullptr);

    // The writer's report names the same nodes by the text it writes.
    DocumentReport written;
    doc.setReport(&written);
    UTF8String json;
    ASSERT_TRUE(doc.toJSON(json));
    EXPECT_EQ(findingsOf(written), (Findings{{"children[1].status", ReportReason::NotFinite}}));
    EXPECT_EQ(written.getFindingNode(0), b);
    ASSERT_TRUE(written.getNodePath(*b, path));
    EXPECT_EQ(text(path), "children[1]");
    EXPECT_FALSE(report.getNodePath(Tavrel(bytes("{}")), path)) << "a node the report has not met";
}

// A child starts with a fresh GUID and then takes its members in order; taking the element's GUID at once
// is only a shortcut where it gives the same values.
TEST(ReadReport, AReadChildsFirstGuidIsItsOwn) {
    Tavrel doc(bytes(R"({"children":[{"type":"folder","properties":{"internal":{"guid":["x"]}},"guid":"y"},
        {"type":"folder","guid":"z","properties":{"internal":{"guid":["x"]}}}]})"));
    ASSERT_TRUE(doc.openForRead());
    const auto values = [](const tv::DesignTreeNode& node) {
        const auto* guid = static_cast<const tv::StringProperty*>(node.getProperty(2));
        std::vector<std::string> all;
        for (int i = 0; i < guid->size(); ++i) {
            UTF8String value;
            guid->getValue(value, i);
            all.push_back(text(value));
        }
        return all;
    };
    const std::vector<std::string> first = values(*doc.getChild(0));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].size(), 36u) << "a fresh GUID";
    EXPECT_EQ(first[1], "x");
    EXPECT_EQ(first[2], "y");
    EXPECT_EQ(values(*doc.getChild(1)), (std::vector<std::string>{"z", "x"}));
}

TEST(ReadReport, RecordingChangesNothingReadAndEachReadStartsAfresh) {
    const std::string fixture = readFile(TAVREL_FIXTURES_DIR "/tool-output/every-dropped-part.json");
    Tavrel plain(bytes(fixture)), recorded(bytes(fixture));
    DocumentReport report;
    recorded.setReport(&report);
    ASSERT_TRUE(plain.openForRead());
    ASSERT_TRUE(recorded.openForRead());
    // Children without a GUID get fresh ones, different in each tree.
    const std::regex guid(R"("guid":"[0-9a-f-]{36}")");
    EXPECT_EQ(std::regex_replace(jsonOf(recorded), guid, "G"), std::regex_replace(jsonOf(plain), guid, "G"));

    // toJSON records the writer's findings in place of the reader's; a clean read leaves nothing.
    EXPECT_EQ(findingsOf(report), (Findings{{"huge", ReportReason::NotFinite}}));
    recorded.setJSON(bytes("{}"));
    ASSERT_TRUE(recorded.openForRead());
    EXPECT_EQ(report.numberOfFindings(), 0);

    recorded.setJSON(bytes(R"({"meta":{}})"));
    ASSERT_TRUE(recorded.openForRead());
    EXPECT_TRUE(recorded.close());
    EXPECT_EQ(report.numberOfFindings(), 1) << "a close that writes nothing keeps the read's report";

    recorded.setReport(nullptr);
    recorded.setJSON(bytes("{}"));
    ASSERT_TRUE(recorded.openForRead());
    EXPECT_EQ(report.numberOfFindings(), 1) << "a report no longer set is left alone";
}

// Every document of the public JSON corpus and of the fuzzers' seeds, read with and without a report: the
// same tree, and every finding has a path (only the top-level object has none) and a text.
TEST(ReadReport, CorporaReadTheSameWithAReport) {
    const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    int read = 0;
    for (const char* folder : {TAVREL_CORPUS_DIR, TAVREL_FIXTURES_DIR "/../fuzz/corpus"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string input = readFile(entry.path().string());
            Tavrel plain(bytes(input)), recorded(bytes(input));
            DocumentReport report;
            recorded.setReport(&report);
            const bool ok = plain.openForRead();
            ASSERT_EQ(recorded.openForRead(), ok) << entry.path();
            if (!ok) continue;
            ++read;
            for (int i = 0; i < report.numberOfFindings(); ++i) {
                UTF8String path, line;
                ReportReason reason;
                report.getFinding(i, path, reason, line);
                EXPECT_FALSE(path.isEmpty()) << entry.path();
                EXPECT_FALSE(line.isEmpty()) << entry.path();
            }
            recorded.setReport(nullptr);
            EXPECT_EQ(std::regex_replace(jsonOf(recorded), guid, "G"),
                      std::regex_replace(jsonOf(plain), guid, "G"))
                << entry.path();
        }
    }
    EXPECT_GT(read, 20);
}

namespace {

// Every node's and message's path in a report, walking the tree in order.
std::vector<std::string> placesIn(const DocumentReport& report, const tv::DesignTreeNode& node) {
    std::vector<std::string> places;
    UTF8String path;
    places.push_back(report.getNodePath(node, path) ? text(path) : "?");
    for (int k = 0; k < node.numberOfMessages(); ++k)
        places.push_back(report.getMessagePath(node, k, path) ? text(path) : "?");
    for (int k = 0; k < node.numberOfChildren(); ++k) {
        const std::vector<std::string> below = placesIn(report, *node.getChild(k));
        places.insert(places.end(), below.begin(), below.end());
    }
    return places;
}

} // namespace

// A limit keeps the first findings and counts the rest; the paths of nodes and messages do not depend on
// it. The second text has a replaced value set again at the end, whose finding is withdrawn after the read.
TEST(ReadReport, ALimitKeepsTheFirstFindingsAndCountsTheRest) {
    const std::string texts[] = {
        readFile(TAVREL_FIXTURES_DIR "/tool-output/every-dropped-part.json"),
        R"({"meta":{},"a":1,"a":2,"a":1,"children":[{},{"type":"folder","messages":[{},
            {"type":"info","code":"c","message":["m"]}]}],"b":{}})",
    };
    for (const std::string& input : texts) {
        Tavrel whole(bytes(input));
        DocumentReport all;
        whole.setReport(&all);
        ASSERT_TRUE(whole.openForRead());
        const Findings every = findingsOf(all);
        EXPECT_EQ(all.findingLimit(), -1);
        EXPECT_EQ(all.numberOfFindingsLeftOut(), 0);
        for (const int limit :
             {0, 1, 2, 3, static_cast<int>(every.size()), static_cast<int>(every.size()) + 1}) {
            Tavrel doc(bytes(input));
            DocumentReport report;
            report.setFindingLimit(limit);
            doc.setReport(&report);
            ASSERT_TRUE(doc.openForRead());
            const Findings kept = findingsOf(report);
            EXPECT_LE(kept.size(), static_cast<std::size_t>(limit)) << limit;
            EXPECT_TRUE(std::equal(kept.begin(), kept.end(), every.begin())) << limit;
            EXPECT_EQ(kept.size() + static_cast<std::size_t>(report.numberOfFindingsLeftOut()), every.size())
                << limit;
            EXPECT_EQ(placesIn(report, doc), placesIn(all, whole)) << limit;
        }
    }

    // The writer keeps to the limit too; clear drops the count and keeps the limit.
    Tavrel doc(bytes(R"({"a":1e999,"b":1e999,"c":1e999})"));
    DocumentReport report;
    report.setFindingLimit(1);
    doc.setReport(&report);
    ASSERT_TRUE(doc.openForRead());
    UTF8String json;
    ASSERT_TRUE(doc.toJSON(json));
    EXPECT_EQ(findingsOf(report), (Findings{{"a", ReportReason::NotFinite}}));
    EXPECT_EQ(report.numberOfFindingsLeftOut(), 2);
    report.clear();
    EXPECT_EQ(report.numberOfFindingsLeftOut(), 0);
    EXPECT_EQ(report.findingLimit(), 1);
    report.setFindingLimit(-7);
    EXPECT_EQ(report.findingLimit(), -1);
}
