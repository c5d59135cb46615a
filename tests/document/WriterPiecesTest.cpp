// SPDX-License-Identifier: MIT
// The writer prints groups of children on their own and hands their text up as raw items: the document
// must be byte for byte the whole tree's print, whatever the size of a group and however many threads
// share the work, on every tree the tests have (the corpora, the fixtures and generated shapes).

#include "document/DocumentText.h"
#include "support/TestSupport.h"
#include "tree/DesignTreeNodeImp.h"

#include <tavrel/Tavrel.h>

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

using namespace veltrane::tessary::tavrel;
using veltrane::tessary::core::string::UTF8String;

namespace {

#ifdef TAVREL_TEST_SANITIZED
// Prints one tree in many ways and demands the same bytes each time: the reference is a
// single-threaded print whose piece size is SIZE_MAX, and the others vary piece size, thread count
// and share size. The trees come from stored documents, a seeded generator and a few hand-built
// extremes. A second check takes single values and messages from the writer and walks the parsed
// document beside the tree to match them. The last test makes cJSON's allocations fail one by one
// through two shared atomic counters, which are reset before each run.
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// Piece sizes from one node per group up to none at all.
const std::size_t pieceSizes[] = {1, 60, 700, 5000, DocumentText::defaultPieceBytes};

// Shares from one node each (every run of siblings a task of its own) up to the library's own.
const std::size_t shareSizes[] = {1, 40};

// The text belongs to the local DocumentText, so it is copied out before that goes. A null text
// turns into a marker that no JSON text equals, so a print that yields nothing shows up as a
// difference from a good one.
std::string printed(const DesignTreeNode& root, std::size_t pieceBytes, unsigned threads = 1,
                    std::size_t smallestShare = DocumentText::defaultSmallestShare) {
    const DocumentText document(*DesignTreeNodeImp::of(&root), pieceBytes, threads, smallestShare);
    return document.text() ? std::string(document.text()) : std::string("(not written)");
}

// Makes one reference print and compares thirteen others with it: five piece sizes on one thread,
// then two thread counts by two share sizes by two piece sizes. A failed ASSERT leaves only this
// function, so the caller goes on to its next tree.
void expectSameInPieces(const DesignTreeNode& root, const std::string& what) {
    const std::string whole = printed(root, SIZE_MAX);
    for (std::size_t pieceBytes : pieceSizes)
        ASSERT_EQ(printed(root, pieceBytes), whole) << what << ", pieces of " << pieceBytes << " bytes";
    for (unsigned threads : {2u, 4u})
        for (std::size_t share : shareSizes)
            for (std::size_t pieceBytes : {std::size_t(60), DocumentText::defaultPieceBytes})
                ASSERT_EQ(printed(root, pieceBytes, threads, share), whole)
                    << what << ", " << threads << " threads, shares of " << share << ", pieces of "
                    << pieceBytes << " bytes";
}

std::vector<std::filesystem::path> jsonFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting makes runs visit the files alike.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(WriterPieces, EveryReadableTextOfTheCorporaIsWrittenAsTheWholeTreesPrint) {
    int read = 0;
    for (const char* folder : {TAVREL_CORPUS_DIR, TAVREL_FIXTURES_DIR, TAVREL_FUZZ_SEEDS_DIR}) {
        for (const auto& file : jsonFiles(folder)) {
            const std::string bytes = tavrel_test::readFile(file.string());
            Tavrel document(UTF8String(bytes.data(), bytes.size()));
            // Some inputs are not meant to be readable; they have no tree to print, and the count
            // at the end makes sure enough others remain.
            if (!document.openForRead()) continue;
            ++read;
            expectSameInPieces(document, file.string());
        }
    }
    EXPECT_GT(read, 40);
}

// Takes ownership: the item is deleted once printed. The const overload below only borrows, so a
// pointer into a parsed document must be const when passed, or this overload would be chosen and
// free a part of that document.
std::string printedItem(cJSON* item) {
    if (!item) return "(left out)";
    char* text = cJSON_PrintUnformatted(item);
    cJSON_Delete(item);
    // The text is copied before cJSON_free, which matches the allocator cJSON printed with.
    std::string copy = text ? text : "(no text)";
    cJSON_free(text);
    return copy;
}

std::string printedItem(const cJSON* item) {
    char* text = cJSON_PrintUnformatted(item);
    std::string copy = text ? text : "(no text)";
    cJSON_free(text);
    return copy;
}

// The writer's entry points for one message and one value against the members of the node's object in
// the document: the same bytes, in the same order, and nothing where the document has nothing.
void expectPartsAsInDocument(const DesignTreeNode& node, const cJSON* object, const std::string& where) {
    const DesignTreeNodeImp& imp = *DesignTreeNodeImp::of(&node);
    // The attributes are expected as the first members of the node's object, in property order.
    // This cursor starts at the first and moves on only after an internal property that was
    // written.
    const cJSON* member = object->child;
    const cJSON* sections = cJSON_GetObjectItemCaseSensitive(object, "properties");
    for (const Property* property : imp.properties) {
        const PropertyImpl& p = *DesignTreeNodeImp::of(property);
        const cJSON* inSection = member;
        if (p.section != DesignTreeNodeImp::internalSection()) {
            ASSERT_NE(sections, nullptr) << where;
            const cJSON* section = cJSON_GetObjectItemCaseSensitive(sections, p.section.value());
            ASSERT_NE(section, nullptr) << where;
            // The section's members in order: this property's place among its section's properties.
            inSection = section->child;
            // Steps once for each earlier property of the same section. With a.x, b.y and a.z in
            // the tree, z has one such predecessor, x, so it is looked for at the second member of
            // section a.
            for (const Property* earlier : imp.properties) {
                if (earlier == property) break;
                if (DesignTreeNodeImp::of(earlier)->section == p.section) inSection = inSection->next;
            }
        }
        const std::string value = printedItem(writtenValue(p));
        // Leaves before the cursor moves: a value the writer left out has no member in the
        // document to step over.
        if (value == "(left out)") continue;
        ASSERT_NE(inSection, nullptr) << where << ", " << p.id.value();
        EXPECT_STREQ(inSection->string, p.id.value()) << where;
        // cJSON prints a parsed number in its own digits: both sides go through its parser.
        EXPECT_EQ(printedItem(cJSON_Parse(value.c_str())), printedItem(inSection))
            << where << ", " << p.id.value();
        if (p.section == DesignTreeNodeImp::internalSection()) member = member->next;
    }
    const cJSON* messages = cJSON_GetObjectItemCaseSensitive(object, "messages");
    const cJSON* written = messages ? messages->child : nullptr;
    // Runs one index past the last message on purpose. The writer must leave that one out; if it
    // returned an item, the list would already be used up and the check on written would fail.
    for (int i = 0; i < imp.numberOfMessages() + 1; ++i) {
        const std::string message = printedItem(writtenMessage(imp, i));
        if (message == "(left out)") continue;
        ASSERT_NE(written, nullptr) << where << ", message " << i;
        EXPECT_EQ(message, printedItem(written)) << where << ", message " << i;
        written = written->next;
    }
    // The reverse direction: the document may not hold more messages than the writer gave one at a
    // time.
    EXPECT_EQ(written, nullptr) << where;
    const cJSON* children = cJSON_GetObjectItemCaseSensitive(object, "children");
    const cJSON* child = children ? children->child : nullptr;
    // Tree and document are walked in step. The ASSERT returns on a missing child, so the step to
    // the next one never follows a null pointer.
    for (int i = 0; i < node.numberOfChildren(); ++i, child = child->next) {
        ASSERT_NE(child, nullptr) << where;
        expectPartsAsInDocument(*node.getChild(i), child, where + ".children[" + std::to_string(i) + "]");
    }
}

// A seeded tree of every shape the pieces meet: wide and deep parts, nameless siblings, nodes without
// children between nodes with many, values of every kind, texts that print with escapes, messages.
class Shapes {
public:
    // Each object has an engine of its own, so the seed named in a failure message is enough to
    // draw the same shapes again in the same build.
    explicit Shapes(std::uint32_t seed) : random(seed) {}

    void fill(DesignTreeNode& node, int depth) {
        const int properties = below(8);
        for (int i = 0; i < properties; ++i) property(node, i);
        for (int i = below(3); i > 0; --i)
            node.addMessage(static_cast<DesignTreeNode::MessageType>(below(3)), text(), "C1",
                            below(2) ? text() : UTF8String(), UTF8String());
        if (depth >= 12) return;
        // Mostly leaves; now and then a wide node or a long chain.
        const int roll = below(100);
        // Of 100 rolls, 55 give a leaf, 35 give one to four children, 7 give 30 to 229 and 3 give
        // a single child.
        const int children = roll < 55 ? 0 : roll < 90 ? 1 + below(4) : roll < 97 ? 30 + below(200) : 1;
        // The budget is shared by the whole recursion and drops only after a child's subtree is
        // filled. The total can therefore pass 3000, but only by the few ancestors still open at
        // that moment.
        for (int i = 0; i < children && budget > 0; ++i, --budget) {
            DesignTreeNode* child = below(4) ? static_cast<DesignTreeNode*>(node.createFolderNode(name()))
                                             : node.createResourceNode();
            // Children of a wide node start three levels deeper, so at most four wide nodes can
            // nest (depths 0, 3, 6 and 9) before the limit of 12 stops them.
            fill(*child, depth + (children > 20 ? 3 : 1));
        }
    }

private:
    // Gives 0 to n - 1; n must be positive, since zero would divide by zero.
    int below(int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); }

    UTF8String text() {
        static const char* const texts[] = {"",
                                            "a",
                                            "quote \" and backslash \\",
                                            "tab\tnew\nline",
                                            "\x01 control",
                                            "caf\xC3\xA9",
                                            "long text long text long text"};
        // The bound must equal the number of texts above: a larger one would read past the table.
        return texts[below(7)];
    }
    // Two in three names are empty at once, and text() can give an empty one too, so nameless
    // siblings are common.
    UTF8String name() { return below(3) ? UTF8String() : text(); }

    void property(DesignTreeNode& node, int i) {
        // The index makes each identifier unique within its node, whichever section it falls in.
        const std::string id = "p" + std::to_string(i);
        // Two in three go to "user"; the rest are split evenly between "other" and the node's own
        // attributes.
        const char* section = below(3) ? "user" : below(2) ? "other" : Property::sInternal;
        switch (below(6)) {
        case 0:
            node.createStringProperty(id.c_str(), text(), section);
            break;
        case 1:
            node.createNumberProperty(id.c_str(), below(2) ? 0.1 * below(1000) : 1e300 / (1 + below(9)),
                                      section);
            break;
        case 2:
            node.createBooleanProperty(id.c_str(), below(2) != 0, section);
            break;
        case 3:
            node.createNullProperty(id.c_str(), section);
            break;
        case 4: {
            // The loop below may add nothing, so empty arrays occur as well.
            NumberProperty* numbers = node.createNumberPropertyArray(id.c_str(), section);
            for (int v = below(5); v > 0; --v) numbers->addValue(v / 3.0);
            break;
        }
        default: {
            StringProperty* strings = node.createStringPropertyArray(id.c_str(), section);
            for (int v = below(4); v > 0; --v) strings->addValue(text());
        }
        }
    }

    std::mt19937 random;
    int budget = 3000; // nodes
};

TEST(WriterPieces, GeneratedTreesAreWrittenAsTheWholeTreesPrint) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        Tavrel document("generated", "");
        Shapes(seed).fill(document, 0);
        expectSameInPieces(document, "seed " + std::to_string(seed));
    }
}

TEST(WriterPieces, EachMessageAndValueIsWrittenAsInTheDocument) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        Tavrel document("generated", "");
        Shapes(seed).fill(document, 0);
        // Type 7 is none of the message types, so this message has to be missing both from the
        // document and from the writer's single-message answer. Shapes draws only types 0 to 2 and
        // would not reach this case.
        document.createResourceNode()->addMessage(static_cast<DesignTreeNode::MessageType>(7), "t", "c", "",
                                                  "");
        // Shapes makes an empty array only by chance; this one is there for every seed.
        document.createNumberPropertyArray("empty", "user");
        const DocumentText text(*DesignTreeNodeImp::of(&document));
        ASSERT_NE(text.text(), nullptr);
        std::unique_ptr<cJSON, void (*)(cJSON*)> parsed(cJSON_Parse(text.text()), cJSON_Delete);
        expectPartsAsInDocument(document, parsed.get(), "seed " + std::to_string(seed));
    }
}

TEST(WriterPieces, ManyNamelessSiblingsAndADeepChainAreWrittenAsTheWholeTreesPrint) {
    Tavrel wide("wide", "");
    for (int i = 0; i < 5000; ++i) wide.createFolderNode(UTF8String());
    expectSameInPieces(wide, "5000 nameless siblings");

    Tavrel deep("deep", "");
    DesignTreeNode* node = &deep;
    for (int i = 0; i < 200; ++i) {
        // The leaf comes before the next level, so every list on the way down holds a finished
        // sibling ahead of the branch that goes deeper.
        node->createFolderNode("leaf");
        node = node->createFolderNode("level");
    }
    expectSameInPieces(deep, "a chain 200 deep");
}

TEST(WriterPieces, ALargeTreeOnThreadsWithTheLibrarysOwnSharesIsWrittenAsTheWholeTreesPrint) {
    Tavrel document("large", "");
    // With ten leaves to a folder this makes 22,000 nodes, or 3,300 under the sanitizers, where
    // each run costs more.
    for (int folder = 0; folder < (sanitized ? 300 : 2000); ++folder) {
        DesignTreeNode* node = document.createFolderNode(("Folder " + std::to_string(folder)).c_str());
        node->createNumberProperty("share", folder / 7.0, "user");
        for (int leaf = 0; leaf < 10; ++leaf)
            node->createResourceNode()->createBooleanProperty("b", leaf % 2, "x");
    }
    const std::string whole = printed(document, SIZE_MAX);
    // No share size is passed, so the library's default decides how the work is split, unlike in
    // the comparisons above with shares of 1 and 40.
    for (unsigned threads : {2u, 3u, 8u})
        EXPECT_EQ(printed(document, DocumentText::defaultPieceBytes, threads), whole)
            << threads << " threads";
}

// Threads print numbers themselves, as cJSON's printer would: every kind of double in its text.
TEST(WriterPieces, NumbersPrintedOnThreadsAreCJSONsText) {
    // The values sit where a number's text changes form: both ends of a 32-bit int and their
    // neighbours, the smallest and largest doubles, and infinity and NaN, which JSON cannot
    // express. 0.1 reads back from few digits, while 0.1 + 0.2 needs all 17, as
    // 0.30000000000000004.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.5,
                                  0.1,
                                  0.1 + 0.2,
                                  1.0 / 3,
                                  2147483647.0,
                                  2147483648.0,
                                  -2147483648.0,
                                  -2147483649.0,
                                  3e9,
                                  1e15,
                                  1e15 + 1,
                                  9007199254740993.0,
                                  1e21,
                                  1e-7,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  1.7976931348623157e308,
                                  -1.7976931348623157e308,
                                  123456.789,
                                  -0.000123,
                                  std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(7);
    for (int i = 0; i < 3000; ++i) {
        double value;
        const std::uint64_t bits = random();
        // Any 64 bits make some double, so this reaches subnormals, huge exponents and NaNs that
        // arithmetic would seldom give. Copying the bytes avoids reading an integer through a
        // double pointer.
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
        // The shift of 0 to 59 spreads whole numbers over all magnitudes; at 59 only -16 to 15
        // remain.
        values.push_back(static_cast<double>(static_cast<std::int64_t>(bits) >> (bits % 60)));
        values.push_back(static_cast<double>(bits % 100000) / 1000);
    }
    Tavrel document("numbers", "");
    for (std::size_t i = 0; i < values.size(); ++i)
        document.createFolderNode(UTF8String())->createNumberProperty("v", values[i], "user");
    // Shares of one node spread the folders over the threads, while the reference is printed on
    // the calling thread alone.
    EXPECT_EQ(printed(document, 60, 3, 1), printed(document, SIZE_MAX));
}

// cJSON's allocations fail one after another, counted over every thread: the writer throws
// std::bad_alloc or gives the whole text, and frees every item either way (the sanitizers' leak check
// sees to that), wherever the failure falls.
std::atomic<long> failAt{0};
// Counts only while failAt is above zero, because the test in failingMalloc stops before the
// increment otherwise.
std::atomic<long> allocations{0};
void* failingMalloc(std::size_t size) {
    const long k = failAt.load();
    // fetch_add returns the count before the call, hence the + 1: with k = 1 the first allocation
    // fails. Being atomic, it lets exactly one call on one thread see the number k, and later
    // calls succeed again.
    if (k > 0 && allocations.fetch_add(1) + 1 == k) return nullptr;
    return std::malloc(size);
}

TEST(WriterPieces, AFailedAllocationOnAnyThreadThrowsOrGivesTheWholeText) {
    Tavrel document("small", "");
    for (int i = 0; i < 40; ++i) {
        DesignTreeNode* folder = document.createFolderNode(i % 3 ? "folder" : "");
        folder->createNumberProperty("x", i / 3.0, "user");
        folder->addMessage(DesignTreeNode::Warning, "text", "W1", "a", "");
        if (i % 4 == 0) folder->createGeometry3dNode("model")->createFolderNode("inner");
    }
    // Printed before the hooks go in, so the reference cannot be hit by a failure.
    const std::string whole = printed(document, SIZE_MAX);
    cJSON_Hooks hooks{failingMalloc, std::free};
    cJSON_InitHooks(&hooks);
    // Under the sanitizers only every seventh position is tried, to keep the slower runs few.
    const long step = sanitized ? 7 : 1;
    long k = 1, threw = 0;
    for (bool failed = true; failed; k += step) {
        // Without this reset the count of earlier runs would carry over, and the k-th allocation
        // might already lie behind.
        allocations = 0;
        failAt = k;
        try {
            // A run that neither throws nor gives the full text fails here, and so does a null
            // text, through the marker from printed.
            EXPECT_EQ(printed(document, 60, 4, 8), whole) << "allocation " << k;
        } catch (const std::bad_alloc&) {
            ++threw;
        }
        // A run that made fewer than k allocations met no failure, so every reachable position has
        // been passed. If a print needs 500, k = 500 still fails one, while at k = 501 the count
        // stays at 500 and the loop ends.
        failed = allocations.load() >= k;
    }
    failAt = 0;
    cJSON_InitHooks(nullptr);
    // Shows that the failures really reached the writer; hooks that were never called would leave
    // this at zero.
    EXPECT_GT(threw, 10);
    // With cJSON's own allocator back, the same tree must print in full, so the failed runs have
    // left nothing behind that spoils a later one.
    EXPECT_EQ(printed(document, 60, 4, 8), whole);
}

} // namespace
