// SPDX-License-Identifier: MIT
// Large inputs are written and read correctly, in time and memory that grow with their size. The figures
// (time, peak resident memory) are printed; sanitizer builds use a tenth of the sizes or less.

#include "reliability/ReliabilitySupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tavrel_test;
using tv::DesignTreeNode;
using tv::Tavrel;

namespace {

using Clock = std::chrono::steady_clock;

// Saves `doc` to `path`, reads the file into a new document, and checks the text that comes back (and the
// tree, walked through the accessors, when `walk`); prints the figures under `what`.
std::unique_ptr<Tavrel> saveAndReadBack(const char* what, Tavrel& doc, const std::string& path,
                                        const PeakMemory& memory, double buildSeconds, bool walk = true) {
    auto start = Clock::now();
    // The writing happens in close(), whose answer tells whether the save succeeded, so the time
    // covers both calls.
    doc.openForWrite();
    EXPECT_TRUE(doc.close());
    const double writeSeconds = secondsSince(start);
    // Taken before the second document exists, so the figure for saving does not include the
    // memory of reading.
    const double writePeak = memory.peakMiB();

    start = Clock::now();
    // Construction counts towards the read time. The document is handed back at the end so that a
    // caller can look into it further.
    auto read = std::make_unique<Tavrel>("", path.c_str());
    EXPECT_TRUE(read->openForRead());
    const double readSeconds = secondsSince(start);
    const double readPeak = memory.peakMiB();

    // Loaded only after both times and both peaks are taken, so this copy of the whole file does
    // not distort the figures.
    const std::string written = readWhole(path);
    // This is the comparison with the tree that was built. The text check below sets the file
    // against a print of what was read from it, so something the writer left out would be absent
    // from both sides there.
    if (walk) {
        EXPECT_EQ(treeDifference(doc, *read), "");
    }
    EXPECT_EQ(jsonOf(*read), written);
    std::printf(
        "[figures] %s: %.1f MB document; build %.2f s, save %.2f s, read %.2f s; peak resident memory "
        "%.0f MiB after saving, %.0f MiB after reading (%.0f MiB before building)\n",
        what, static_cast<double>(written.size()) / 1e6, buildSeconds, writeSeconds, readSeconds, writePeak,
        readPeak, memory.startMiB());
    ::testing::Test::RecordProperty("documentBytes", std::to_string(written.size()));
    ::testing::Test::RecordProperty("peakMiB", std::to_string(static_cast<long>(readPeak)));
    return read;
}

TEST(LargeInputs, ADocumentOfAHundredMegabytes) {
    TempDir dir;
    const std::string path = dir.file("large.json");
    // The full size is 104,857,600 bytes; the second argument is the reduced one.
    const std::size_t size = scaled(100u << 20, 10u << 20);
    // Made before the document, so that its starting figure is the memory in use before building.
    // The other cases keep the same order.
    PeakMemory memory;
    const auto start = Clock::now();
    Tavrel doc("Large", path.c_str());
    fillDesign(doc, size, 'x', 2000);
    const double buildSeconds = secondsSince(start);
    // The text read back is compared whole; the other cases also walk the tree.
    saveAndReadBack("100 MB document", doc, path, memory, buildSeconds, false);
    // Guards against passing on a document that came out smaller than the case is meant to cover.
    EXPECT_GE(std::filesystem::file_size(path), size);
}

TEST(LargeInputs, AStringOfFiftyMegabytes) {
    TempDir dir;
    const std::string path = dir.file("string.json");
    const std::size_t size = scaled(50u << 20, 5u << 20);
    PeakMemory memory;
    const auto start = Clock::now();
    // Mostly plain text, with what must be escaped and characters of two to four bytes now and then.
    std::string value;
    // A round adds at most 61 + 4 = 65 bytes and starts only while the length is at most size - 1,
    // so the text ends at size + 64 at the latest and is never reallocated while it grows.
    value.reserve(size + 64);
    // The quote, the backslash, the newline and the control character must be escaped in JSON; the
    // slash may stand as it is. The other three take two, three and four bytes in UTF-8.
    const std::string specials[] = {"\"", "\\", "\n", "\x01", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                    "/"};
    for (std::size_t i = 0; value.size() < size; ++i) {
        // The letter repeats every 26 pieces and the special every 8, so a pair returns only after
        // 104 pieces and a lost or swapped piece shows in the comparison.
        value.append(61, static_cast<char>('a' + i % 26));
        value += specials[i % 8];
    }
    Tavrel doc("Text", path.c_str());
    doc.createFolderNode("F")->createStringProperty("content", bytes(value), "custom");
    const double buildSeconds = secondsSince(start);
    const auto read = saveAndReadBack("50 MB string", doc, path, memory, buildSeconds);
    ASSERT_EQ(read->numberOfChildren(), 1);
    // The property made above is expected at index 3, behind those the folder carries by itself. A
    // change to that set moves the index.
    const tv::Property* p = read->getChild(0)->getProperty(3);
    ASSERT_NE(p, nullptr);
    // Must stay ahead of the static_cast below, which does not check the type itself.
    ASSERT_EQ(p->getType(), tv::Property::String);
    UTF8String back;
    static_cast<const tv::StringProperty*>(p)->getValue(back, 0);
    // A plain truth check, because EXPECT_EQ would print both huge strings on a failure. The
    // lengths go first, so a wrong one settles it without comparing the contents.
    EXPECT_TRUE(back.length() == value.size() && text(back) == value);
}

TEST(LargeInputs, ANodeWithAHundredThousandChildren) {
    TempDir dir;
    const std::string path = dir.file("wide.json");
    const int count = static_cast<int>(scaled(100000, 20000));
    PeakMemory memory;
    const auto start = Clock::now();
    Tavrel doc("Wide", path.c_str());
    for (int i = 0; i < count; ++i) {
        // The name carries the position, so a child that is lost, doubled or out of order shows up
        // when the trees are compared.
        const std::string name = "n" + std::to_string(i);
        // The six kinds of node take turns: i = 9 gives 9 % 6 = 3, a 3D geometry node "n9" with
        // the number 9 as a property.
        switch (i % 6) {
        case 0:
            doc.createFolderNode(name.c_str());
            break;
        case 1:
            // This creator takes no name, so the MIME type carries the distinguishing text
            // instead.
            doc.createResourceNode()->setMIMEType(name.c_str());
            break;
        case 2:
            doc.createGeometry2dNode(name.c_str());
            break;
        case 3:
            doc.createGeometry3dNode(name.c_str())->createNumberProperty("i", i, "custom");
            break;
        case 4:
            doc.createView2dNode(name.c_str());
            break;
        case 5:
            doc.createView3dNode(name.c_str())->addMessage(DesignTreeNode::Info, name.c_str(), "C", "", "");
            break;
        }
    }
    const double buildSeconds = secondsSince(start);
    saveAndReadBack("100 000 children", doc, path, memory, buildSeconds);
}

TEST(LargeInputs, ANodeWithTenThousandProperties) {
    TempDir dir;
    const std::string path = dir.file("properties.json");
    const int count = static_cast<int>(scaled(10000, 2000));
    PeakMemory memory;
    const auto start = Clock::now();
    Tavrel doc("Properties", path.c_str());
    DesignTreeNode* node = doc.createGeometry3dNode("Rich");
    for (int i = 0; i < count; ++i) {
        const std::string id = "p" + std::to_string(i);
        const std::string section =
            i % 11 == 0 ? tv::Property::sInternal : "section " + std::to_string(i % 7);
        switch (i % 5) {
        case 0:
            node->createStringProperty(id.c_str(), ("value " + id).c_str(), section.c_str());
            break;
        case 1:
            // Eighths are exact in binary, for example 0.125 for i = 1 and 0.75 for i = 6, so the
            // value is not rounded before it is written.
            node->createNumberProperty(id.c_str(), i / 8.0, section.c_str());
            break;
        case 2:
            node->createBooleanProperty(id.c_str(), i % 3 == 0, section.c_str());
            break;
        case 3:
            node->createNullProperty(id.c_str(), section.c_str());
            break;
        case 4: {
            tv::NumberProperty* p = node->createNumberPropertyArray(id.c_str(), section.c_str());
            // A whole number, a negative fraction and a large value: i = 4 gives 4e10, already
            // beyond 32 bits, and i = 9999 gives 9.999e13, still below 2^53 and so exact in a
            // double.
            for (double v : {1.0, -0.5, i * 1e10}) p->addValue(v);
            break;
        }
        }
    }
    const double buildSeconds = secondsSince(start);
    saveAndReadBack("10 000 properties", doc, path, memory, buildSeconds);
}

} // namespace
