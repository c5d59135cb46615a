// SPDX-License-Identifier: MIT
// The writer's report: every part of the tree that will not read back as it is.

#include "document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <regex>
#include <utility>

using namespace tavrel_test;
using tv::DesignTreeNode;
using tv::DocumentReport;
using tv::Property;
using tv::ReportReason;
using tv::Tavrel;

namespace {

// Builds trees that hold something their JSON text cannot carry, writes them with a report
// attached, and compares the path and reason of each finding with an expected list. The report is
// attached before the write, and its findings are read after it, because the write fills it in.
// The table covers single faults through the printed text, the next test covers the write that
// close makes, and the last one sets the report against a real round trip over stored documents.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

TEST(WriteReport, EachPartThatDoesNotReadBack) {
    const struct {
        const char* name;
        std::function<void(Tavrel&)> build;
        Findings expected;
    } cases[] = {
        {"a tree that reads back",
         [](Tavrel& d) {
             // The control case: a message of a known type and a finite number must give no
             // finding, so a report that flagged ordinary content would fail here.
             d.createFolderNode("F")->createGeometry3dNode("G")->addMessage(DesignTreeNode::Error, "t", "c",
                                                                            "a", "");
             d.createNumberProperty("n", 1.5, "custom");
         },
         {}},
        {"NaN",
         [](Tavrel& d) { d.createNumberProperty("x", notANumber, "custom"); },
         {{"properties.custom.x", ReportReason::NotFinite}}},
        {"infinity in an array",
         [](Tavrel& d) {
             tv::NumberProperty* p = d.createNumberPropertyArray("x", "custom");
             // The finite value takes index 0, so the finding has to name the value at fault,
             // x[1], and not the array as a whole.
             p->addValue(1);
             p->addValue(-infinity);
         },
         {{"properties.custom.x[1]", ReportReason::NotFinite}}},
        {"infinite attribute",
         [](Tavrel& d) { d.createNumberProperty("scale", infinity, Property::sInternal); },
         {{"scale", ReportReason::NotFinite}}},
        {"type changed",
         [](Tavrel& d) {
             // The untouched folder A takes index 0 and must stay out of the report; only B, at
             // children[1], has its type overwritten by an attribute.
             d.createFolderNode("A");
             d.createFolderNode("B")->createStringProperty("type", "box", Property::sInternal);
         },
         {{"children[1]", ReportReason::SkippedByReaders}}},
        {"role changed",
         [](Tavrel& d) {
             d.createFolderNode("F")->createView3dNode("V")->createStringProperty("role", "2d",
                                                                                  Property::sInternal);
         },
         {{"children[0].children[0]", ReportReason::SkippedByReaders}}},
        {"message type outside the three",
         [](Tavrel& d) {
             // The Info message is kept at index 0, so the expected path shows that the index is
             // the message's place in the tree.
             d.addMessage(DesignTreeNode::Info, "kept", "I", "", "");
             d.addMessage(static_cast<DesignTreeNode::MessageType>(7), "lost", "X", "", "");
         },
         {{"messages[1]", ReportReason::MessageNotWritten}}},
        {"attribute named children",
         [](Tavrel& d) {
             // The folder gives the node a real child list, so an attribute of the same name would
             // compete with it for one member name. The expected path, children#1, cannot be
             // mistaken for a child's, such as children[0].
             d.createStringProperty("children", "x", Property::sInternal);
             d.createFolderNode("F");
         },
         {{"children#1", ReportReason::ReservedIdentifier}}},
        {"attributes named properties and messages",
         [](Tavrel& d) {
             // Both names are reported although this document has neither sections nor messages of
             // its own to clash with them.
             d.createNumberProperty("properties", 1, Property::sInternal);
             d.createBooleanProperty("messages", true, Property::sInternal);
         },
         {{"properties", ReportReason::ReservedIdentifier}, {"messages", ReportReason::ReservedIdentifier}}},
        {"invalid UTF-8",
         [](Tavrel& d) {
             // E9 opens a three-byte sequence that never continues. ED A0 80 has the right shape
             // but encodes the surrogate U+D800, which UTF-8 forbids, so checking the shape alone
             // would miss it.
             d.createStringProperty("bad", "caf\xE9", "custom");
             d.createStringProperty("surrogate", "\xED\xA0\x80", "custom");
         },
         {{"properties.custom.bad", ReportReason::InvalidUTF8},
          {"properties.custom.surrogate", ReportReason::InvalidUTF8}}},
        {"invalid UTF-8 in a message and a section",
         [](Tavrel& d) {
             // C0 AF is an overlong form of the slash. The text "ok" is entry 0 of the message, so
             // the bad argument is entry 1. For the section the finding names the section itself,
             // in brackets and quotes, and not the property n inside it.
             d.addMessage(DesignTreeNode::Warning, "ok", "W", "\xC0\xAF", "");
             d.createNullProperty("n", "s\xFF");
         },
         {{"messages[0].message[1]", ReportReason::InvalidUTF8},
          {"properties[\"s\xFF\"]", ReportReason::InvalidUTF8}}},
        {"zero byte",
         [](Tavrel& d) { d.createStringProperty("z", UTF8String("a\0b", 3), "custom"); },
         {{"properties.custom.z", ReportReason::ZeroByte}}},
        // Each is a property of its own, and a reader finds each in its own section again.
        {"one identifier in three sections",
         [](Tavrel& d) {
             d.createStringProperty("x", "s", "a");
             d.createNumberProperty("x", 1, "b");
             d.createNumberProperty("x", 2, Property::sInternal);
         },
         {}},
        {"constructor attribute with more values",
         [](Tavrel& d) {
             d.createFolderNode("F")->createStringPropertyArray("guid", Property::sInternal)->addValue("g2");
         },
         {{"children[0].guid", ReportReason::SameIdentifier}}},
        {"empty boolean array",
         [](Tavrel& d) { d.createBooleanPropertyArray("flags", "custom"); },
         {{"properties.custom.flags", ReportReason::EmptyArrayKind}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tavrel doc(bytes("{}"));
        c.build(doc);
        DocumentReport report;
        // This first write has no report and serves as the baseline. The write in the check below
        // is the one that fills the report, so the findings can only be compared after it.
        const std::string plain = jsonOf(doc);
        doc.setReport(&report);
        EXPECT_EQ(jsonOf(doc), plain) << "recording changes nothing written";
        EXPECT_EQ(findingsOf(report), c.expected);
    }
}

TEST(WriteReport, CloseRecordsTheTreeItWritesAndWritesTheSameBytes) {
    TempDir dir;
    const auto save = [&dir](const std::string& name, DocumentReport* report) {
        Tavrel doc("D", dir.file(name));
        // The two saves build separate documents, so the root needs the same GUID in both for the
        // files to match byte for byte.
        fixGuid(doc, "R");
        doc.setReport(report);
        doc.openForWrite();
        doc.createNumberProperty("x", notANumber, "custom");
        // A finding is no failure: close must still succeed with a NaN in the tree.
        EXPECT_TRUE(doc.close());
        return readFile(dir.file(name));
    };
    DocumentReport report;
    EXPECT_EQ(save("recorded.json", &report), save("plain.json", nullptr));
    EXPECT_EQ(findingsOf(report), (Findings{{"properties.custom.x", ReportReason::NotFinite}}));
}

// The report against the round trip itself, over every document of the corpora: a tree whose text reads
// back into a tree with the same text has no findings, and one whose text does not has some. Findings of
// NaN and the infinities alone are left out: the text shows them only sometimes (null is written both
// times, but an array led by null is lost).
TEST(WriteReport, FindingsAgreeWithTheRoundTripOverTheCorpora) {
    int checked = 0;
    for (const char* folder :
         {TAVREL_CORPUS_DIR, TAVREL_FIXTURES_DIR "/../fuzz/corpus", TAVREL_FIXTURES_DIR "/tool-output"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string input = readFile(entry.path().string());
            Tavrel first(bytes(input));
            if (!first.openForRead()) continue;
            DocumentReport report;
            first.setReport(&report);
            UTF8String written;
            if (!first.toJSON(written)) continue;
            // The comparison below prints the first tree again; detached, the report keeps the
            // findings of the one write above.
            first.setReport(nullptr);
            Tavrel second(written);
            ASSERT_TRUE(second.openForRead()) << entry.path();
            // Children without a GUID get fresh ones in each reading; the roots' are the same.
            const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
            // Each GUID becomes G on both sides, so only differences outside the GUIDs count.
            const bool same =
                std::regex_replace(jsonOf(first), guid, "G") == std::regex_replace(jsonOf(second), guid, "G");
            // An empty report gives false here, so a tree without findings still goes through the
            // check and must round-trip. A report with one NotFinite and one InvalidUTF8 finding
            // also ends as false, and then the two texts must differ.
            bool onlyNotFinite = report.numberOfFindings() > 0;
            for (const auto& [path, reason] : findingsOf(report))
                onlyNotFinite = onlyNotFinite && reason == ReportReason::NotFinite;
            if (!onlyNotFinite) {
                EXPECT_EQ(same, report.numberOfFindings() == 0) << entry.path();
            }
            ++checked;
        }
    }
    // Guards against passing on empty folders or on inputs that are all skipped.
    EXPECT_GT(checked, 20);
}
