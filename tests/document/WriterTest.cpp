// SPDX-License-Identifier: MIT
// The writer: the worked example byte for byte, every value form, names, messages, sections and keys.

#include "document/DocumentTestSupport.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <functional>

using namespace tavrel_test;
using tv::DesignTreeNode;
using tv::Property;
using tv::Tavrel;

namespace {

// The adjacent literals join with nothing between them, so a stray space inside one would break
// the byte comparison. Members stand in the order the writer prints them, which is not the order
// they are built in.
const std::string workedExample =
    R"({"version":"2.0","type":"design","name":"House","guid":"0b9d4c2e-7f31-4a6e-9c58-2d1e6f0a7b43",)"
    R"("urn":"$file$","messages":[{"type":"warning","code":"W12","message":["Texture not found","brick.png"]}],)"
    R"("properties":{"custom":{"revision":3,"comment":null}},"children":[{"type":"geometry","role":"3d",)"
    R"("name":"Model","guid":"5e2a9f10-3b6c-4d8e-a147-c09b8e2d6f35","properties":{"hidden":{"selectable":false},)"
    R"("custom":{"layers":["Walls","Roof"]}},"children":[{"type":"resource",)"
    R"("guid":"a3c7e5d1-09f2-4b6a-8e3d-71f4b2c9d068"}]}]})";

// Expects a document named "House", since the name is not set here. Each GUID is replaced by the
// one in the expected text, or the output could not be compared byte for byte.
void buildWorkedExample(Tavrel& doc) {
    fixGuid(doc, "0b9d4c2e-7f31-4a6e-9c58-2d1e6f0a7b43");
    doc.createNumberProperty("revision", 3, "custom");
    // The message is added between two properties on purpose of order: the output still groups
    // "revision" and "comment" together. The empty second argument is left out, so the message
    // array ends after "brick.png".
    doc.addMessage(DesignTreeNode::Warning, "Texture not found", "W12", "brick.png", "");
    doc.createNullProperty("comment", "custom");
    auto* model = doc.createGeometry3dNode("Model");
    fixGuid(*model, "5e2a9f10-3b6c-4d8e-a147-c09b8e2d6f35");
    model->createBooleanProperty("selectable", false, Property::sHidden);
    auto* layers = model->createStringPropertyArray("layers", "custom");
    layers->addValue("Walls");
    layers->addValue("Roof");
    // The resource gets no name and no properties, so only its type and GUID appear in the text.
    fixGuid(*model->createResourceNode(), "a3c7e5d1-09f2-4b6a-8e3d-71f4b2c9d068");
}

// Returns the first property with this id in whatever section it lies, or null when there is none.
// Callers check for null before they use the result.
Property* findProperty(const DesignTreeNode& node, const char* id) {
    for (int i = 0; i < node.numberOfProperties(); ++i) {
        UTF8String name;
        node.getProperty(i)->getID(name);
        if (name == id) return node.getProperty(i);
    }
    return nullptr;
}

// The tree the worked example describes, as the reader must rebuild it.
void expectWorkedExampleTree(const Tavrel& doc) {
    UTF8String s, t, code, a1, a2;
    doc.getName(s);
    EXPECT_EQ(text(s), "House");
    doc.getGUID(s);
    EXPECT_EQ(text(s), "0b9d4c2e-7f31-4a6e-9c58-2d1e6f0a7b43");
    // The assertions in this function return from it at once, so the message is not read when the
    // count is wrong.
    ASSERT_EQ(doc.numberOfMessages(), 1);
    DesignTreeNode::MessageType type;
    ASSERT_TRUE(doc.getMessage(0, type, t, code, a1, a2));
    EXPECT_EQ(type, DesignTreeNode::Warning);
    EXPECT_EQ(text(t), "Texture not found");
    EXPECT_EQ(text(code), "W12");
    EXPECT_EQ(text(a1), "brick.png");
    EXPECT_EQ(text(a2), "");

    Property* revision = findProperty(doc, "revision");
    ASSERT_NE(revision, nullptr);
    // The kind is asserted before the cast below, because a static_cast to the wrong property
    // class would be undefined behaviour.
    ASSERT_EQ(revision->getType(), Property::Number);
    EXPECT_EQ(sectionOf(*revision), "custom");
    EXPECT_EQ(static_cast<tv::NumberProperty*>(revision)->getValue(0), 3.0);
    Property* comment = findProperty(doc, "comment");
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->getType(), Property::Null);
    EXPECT_EQ(sectionOf(*comment), "custom");

    ASSERT_EQ(doc.numberOfChildren(), 1);
    DesignTreeNode* model = doc.getChild(0);
    EXPECT_EQ(model->getType(), DesignTreeNode::Geometry3d);
    model->getName(s);
    EXPECT_EQ(text(s), "Model");
    model->getGUID(s);
    EXPECT_EQ(text(s), "5e2a9f10-3b6c-4d8e-a147-c09b8e2d6f35");
    Property* selectable = findProperty(*model, "selectable");
    ASSERT_NE(selectable, nullptr);
    ASSERT_EQ(selectable->getType(), Property::Boolean);
    EXPECT_EQ(sectionOf(*selectable), "hidden");
    EXPECT_FALSE(static_cast<tv::BooleanProperty*>(selectable)->getValue(0));
    Property* layers = findProperty(*model, "layers");
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->getType(), Property::String);
    EXPECT_EQ(sectionOf(*layers), "custom");
    // The length is asserted first, so that index 1 is known to exist when the second layer is
    // read.
    ASSERT_EQ(layers->size(), 2);
    static_cast<tv::StringProperty*>(layers)->getValue(s, 1);
    EXPECT_EQ(text(s), "Roof");

    ASSERT_EQ(model->numberOfChildren(), 1);
    DesignTreeNode* resource = model->getChild(0);
    EXPECT_EQ(resource->getType(), DesignTreeNode::Resource);
    // The string still holds "Roof" from the check above, so an empty result shows that getName
    // cleared it for a node without a name.
    resource->getName(s);
    EXPECT_EQ(text(s), "");
    EXPECT_EQ(resource->numberOfChildren(), 0);
}

TEST(WorkedExample, IsWrittenByteForByteAndReadsBackToTheSameText) {
    TempDir dir;
    const std::string path = dir.file("house.json");
    {
        // The writing document lives in its own block, so it is closed and destroyed before the
        // file is compared and opened again.
        Tavrel doc("House", path.c_str());
        buildWorkedExample(doc);
        ASSERT_TRUE(doc.openForWrite());
        ASSERT_TRUE(doc.close());
    }
    ASSERT_EQ(readFile(path), workedExample);

    // The name given here differs from the one in the file. The tree check expects "House", so
    // reading must replace "Other".
    Tavrel read("Other", path.c_str());
    ASSERT_TRUE(read.openForRead());
    expectWorkedExampleTree(read);
    // Printing the tree that was read closes the circle: a value or an order lost in reading would
    // show up as a different text.
    EXPECT_EQ(jsonOf(read), workedExample);
}

TEST(WorkedExample, ReformattedWithWhitespaceReadsBackToTheOriginalText) {
    const std::string pretty = readFile(TAVREL_FIXTURES_DIR "/worked-example-pretty-printed.json");
    // Makes sure the fixture really is laid out differently; otherwise this test would only repeat
    // the one above.
    ASSERT_NE(pretty, workedExample);
    Tavrel doc(bytes(pretty));
    ASSERT_TRUE(doc.openForRead());
    expectWorkedExampleTree(doc);
    EXPECT_EQ(jsonOf(doc), workedExample);
}

TEST(WorkedExample, ReformattedByAnotherPrinterReadsBackToTheOriginalText) {
    // cJSON's formatted printer lays the text out with tabs and line breaks.
    cJSON* parsed = cJSON_Parse(workedExample.c_str());
    // cJSON_Parse returns null on failure, and the printer below needs a real tree.
    ASSERT_NE(parsed, nullptr);
    char* formatted = cJSON_Print(parsed);
    // The printed text is an allocation of its own, so the parsed tree can go before the text is
    // checked. Freeing it ahead of the assertion keeps an early return from leaking it.
    cJSON_Delete(parsed);
    ASSERT_NE(formatted, nullptr);
    const std::string reformatted(formatted);
    // The text is copied into a std::string first, then released with cJSON's own deallocator, as
    // its allocation requires.
    cJSON_free(formatted);
    // Without a line break the printer would not have changed the layout, and the test would prove
    // nothing new.
    ASSERT_NE(reformatted.find('\n'), std::string::npos);
    Tavrel doc(bytes(reformatted));
    ASSERT_TRUE(doc.openForRead());
    EXPECT_EQ(jsonOf(doc), workedExample);
}

// A root made from a text writes no "name" and gets a known GUID, so whole texts can be compared.
struct TextCase {
    // Shown through SCOPED_TRACE when the case fails.
    const char* what;
    // Runs on a new document whose root GUID is already fixed.
    std::function<void(Tavrel&)> build;
    // Starts with a comma when the case adds a member to the root, and ends with the brace that
    // closes the root. A root with nothing added is just "}".
    std::string expected; // after rootPrefix
};

// Each case gets its own document, so nothing built by one can reach the next. The check is not
// fatal, so a failing case does not hide the others.
void runCases(const std::vector<TextCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tavrel doc("{}");
        fixGuid(doc, rootGuid);
        c.build(doc);
        EXPECT_EQ(jsonOf(doc), rootPrefix + c.expected);
    }
}

TEST(Writer, WritesEachValueFormOfEachKind) {
    const std::vector<TextCase> cases = {
        {"string", [](Tavrel& d) { d.createStringProperty("v", "x", "s"); },
         R"(,"properties":{"s":{"v":"x"}}})"},
        {"empty string", [](Tavrel& d) { d.createStringProperty("v", "", "s"); },
         R"(,"properties":{"s":{"v":""}}})"},
        {"string array, no value", [](Tavrel& d) { d.createStringPropertyArray("v", "s"); },
         R"(,"properties":{"s":{"v":[]}}})"},
        {"string array, one value", [](Tavrel& d) { d.createStringPropertyArray("v", "s")->addValue("a"); },
         R"(,"properties":{"s":{"v":"a"}}})"},
        {"string array, two values",
         [](Tavrel& d) {
             // The number of values decides the form, not the way the property was created: none
             // prints [], one prints the bare value as in the case above, and two or more print an
             // array.
             auto* p = d.createStringPropertyArray("v", "s");
             p->addValue("a");
             p->addValue("b");
         },
         R"(,"properties":{"s":{"v":["a","b"]}}})"},
        {"whole numbers",
         [](Tavrel& d) {
             // Whole numbers print without a decimal point or exponent, so the double 3 comes out
             // as 3 and not as 3.0.
             d.createNumberProperty("a", 3, "s");
             d.createNumberProperty("b", -12, "s");
             d.createNumberProperty("c", 0, "s");
         },
         R"(,"properties":{"s":{"a":3,"b":-12,"c":0}}})"},
        {"fraction", [](Tavrel& d) { d.createNumberProperty("v", 2.5, "s"); },
         R"(,"properties":{"s":{"v":2.5}}})"},
        {"number array",
         [](Tavrel& d) {
             auto* p = d.createNumberPropertyArray("v", "s");
             for (double x : {1.0, 2.0, 3.0}) p->addValue(x);
         },
         R"(,"properties":{"s":{"v":[1,2,3]}}})"},
        {"number array, no value", [](Tavrel& d) { d.createNumberPropertyArray("v", "s"); },
         R"(,"properties":{"s":{"v":[]}}})"},
        {"booleans",
         [](Tavrel& d) {
             d.createBooleanProperty("t", true, "s");
             d.createBooleanProperty("f", false, "s");
         },
         R"(,"properties":{"s":{"t":true,"f":false}}})"},
        {"boolean array",
         [](Tavrel& d) {
             auto* p = d.createBooleanPropertyArray("v", "s");
             for (bool b : {true, false, true}) p->addValue(b);
         },
         R"(,"properties":{"s":{"v":[true,false,true]}}})"},
        {"null", [](Tavrel& d) { d.createNullProperty("v", "s"); }, R"(,"properties":{"s":{"v":null}}})"},
        {"escapes, and UTF-8 passed unchanged",
         [](Tavrel& d) {
             d.createStringProperty("v",
                                    bytes("q\"b\\n\n\x01 Gr\xC3\xBC\xC3\x9F"
                                          "e"),
                                    "s");
         },
         ",\"properties\":{\"s\":{\"v\":\"q\\\"b\\\\n\\n\\u0001 Gr\xC3\xBC\xC3\x9F"
         "e\"}}}"},
        {"empty internal status is written", [](Tavrel& d) { d.setStatus(""); }, R"(,"status":""})"},
        {"internal attributes come first, in list order",
         [](Tavrel& d) {
             // The ordinary property is created first, yet "foo" must be printed before it.
             // Internal properties become members of the node itself and not of "properties".
             d.createNumberProperty("n", 1, "s");
             d.createStringProperty("foo", "bar", Property::sInternal);
         },
         R"(,"foo":"bar","properties":{"s":{"n":1}}})"},
    };
    runCases(cases);
}

TEST(Writer, LeavesOutOnlyAnEmptyInternalName) {
    const std::vector<TextCase> cases = {
        {"root made from a text", [](Tavrel&) {}, "}"},
        {"resource", [](Tavrel& d) { fixGuid(*d.createResourceNode(), "r"); },
         R"(,"children":[{"type":"resource","guid":"r"}]})"},
        {"resource given a one-space name",
         [](Tavrel& d) {
             auto* r = d.createResourceNode();
             fixGuid(*r, "r");
             // Only a truly empty name is left out; a single space counts as a name. It also
             // prints ahead of the GUID, although the GUID was set first.
             r->createStringProperty("name", " ", Property::sInternal);
         },
         R"(,"children":[{"type":"resource","name":" ","guid":"r"}]})"},
        {"folder with the empty name", [](Tavrel& d) { fixGuid(*d.createFolderNode(""), "f"); },
         R"(,"children":[{"type":"folder","guid":"f"}]})"},
        {"folder named N: three members only", [](Tavrel& d) { fixGuid(*d.createFolderNode("N"), "f"); },
         R"(,"children":[{"type":"folder","name":"N","guid":"f"}]})"},
    };
    runCases(cases);
}

TEST(Writer, WritesMessagesInTheirThreeFormsAndSkipsUnknownTypes) {
    struct Case {
        const char* what;
        // Kept as an int so that the table can hold values outside the enumeration, such as 7 and
        // -1, which are cast at the call.
        int type;
        const char *text, *code, *argument1, *argument2;
        std::string expected; // the "messages" array
    };
    // The arguments are positional: when only the second is set, the first is written as "" so
    // that "Z" stays in third place. The code is written even when empty. A list with nothing but
    // unknown types still prints as an empty array.
    const std::vector<Case> cases = {
        {"no arguments", 0, "T", "K", "", "", R"([{"type":"info","code":"K","message":"T"}])"},
        {"first argument", 1, "T", "K", "a", "", R"([{"type":"warning","code":"K","message":["T","a"]}])"},
        {"both arguments", 2, "T", "K", "a", "b", R"([{"type":"error","code":"K","message":["T","a","b"]}])"},
        {"second argument only", 2, "T", "K", "", "Z",
         R"([{"type":"error","code":"K","message":["T","","Z"]}])"},
        {"empty code", 0, "T", "", "", "", R"([{"type":"info","code":"","message":"T"}])"},
        {"type 7", 7, "T", "K", "", "", "[]"},
        {"negative type", -1, "T", "K", "a", "", "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tavrel doc("{}");
        fixGuid(doc, rootGuid);
        doc.addMessage(static_cast<DesignTreeNode::MessageType>(c.type), c.text, c.code, c.argument1,
                       c.argument2);
        // The messages are the root's only addition, so the brace that closes the root follows the
        // array directly.
        EXPECT_EQ(jsonOf(doc), rootPrefix + R"(,"messages":)" + c.expected + "}");
    }

    // Unknown records are dropped without disturbing the order of the others.
    Tavrel doc("{}");
    fixGuid(doc, rootGuid);
    // The skipped record stands between two known ones, so a wrongly placed comma would show as
    // well as a wrong order.
    doc.addMessage(DesignTreeNode::Error, "first", "1", "", "");
    doc.addMessage(static_cast<DesignTreeNode::MessageType>(7), "skipped", "2", "", "");
    doc.addMessage(DesignTreeNode::Info, "third", "3", "", "");
    EXPECT_EQ(jsonOf(doc), rootPrefix + R"(,"messages":[{"type":"error","code":"1","message":"first"},)"
                                        R"({"type":"info","code":"3","message":"third"}]})");
}

TEST(Writer, OrdersSectionsByFirstOccurrenceAndKeepsRepeatedKeys) {
    runCases({
        {"sections B, A, B",
         [](Tavrel& d) {
             // B is seen first and so prints first, and b2 joins it there although A was used in
             // between.
             d.createNumberProperty("b1", 1, "B");
             d.createNumberProperty("a1", 2, "A");
             d.createNumberProperty("b2", 3, "B");
         },
         R"(,"properties":{"B":{"b1":1,"b2":3},"A":{"a1":2}}})"},
        {"one key, two kinds, one section",
         [](Tavrel& d) {
             // The second property does not replace the first: both are kept, and the object holds
             // the key "X" twice in the order of creation.
             d.createStringProperty("X", "s", "S");
             d.createNumberProperty("X", 1, "S");
         },
         R"(,"properties":{"S":{"X":"s","X":1}}})"},
        // Past a few sections the writer finds them by a map: the same order, the same grouping.
        {"twelve sections, each used twice, interleaved",
         [](Tavrel& d) {
             // Round 0 makes p11 down to p0 and round 1 makes p111 down to p100, each in the
             // section with the same s. Section s11 therefore ends up as {"p11":11,"p111":11}.
             for (int round = 0; round < 2; ++round)
                 for (int s = 11; s >= 0; --s)
                     d.createNumberProperty(UTF8String(("p" + std::to_string(round * 100 + s)).c_str()), s,
                                            UTF8String(("s" + std::to_string(s)).c_str()));
         },
         [] {
             // The lambda is called on the spot to build the expected text. Sections count down
             // from 11 in order of first use, and the last one, s = 0, takes no comma.
             std::string text = R"(,"properties":{)";
             for (int s = 11; s >= 0; --s)
                 text += "\"s" + std::to_string(s) + "\":{\"p" + std::to_string(s) +
                         "\":" + std::to_string(s) + ",\"p" + std::to_string(100 + s) +
                         "\":" + std::to_string(s) + "}" + (s ? "," : "");
             return text + "}}";
         }()},
        {"groups in order: attributes, messages, properties, children",
         [](Tavrel& d) {
             // The parts are created in the reverse of the order they are printed in, so an output
             // that followed creation would fail.
             fixGuid(*d.createFolderNode("F"), "f");
             d.createNumberProperty("n", 1, "s");
             d.addMessage(DesignTreeNode::Info, "m", "c", "", "");
             d.setStatus("ok");
         },
         R"(,"status":"ok","messages":[{"type":"info","code":"c","message":"m"}],"properties":{"s":{"n":1}},)"
         R"("children":[{"type":"folder","name":"F","guid":"f"}]})"},
    });
}

TEST(Writer, PrintingTwiceGivesTheSameText) {
    TempDir dir;
    const std::string path = dir.file("twice.json");
    Tavrel doc("House", path.c_str());
    buildWorkedExample(doc);
    // These two nodes keep the GUIDs they were given at creation. That does no harm here, because
    // each print is compared with the first and not with a fixed text.
    doc.createGeometry2dNode("Plan")->createView2dNode("Sheet");
    const std::string first = jsonOf(doc);
    EXPECT_EQ(jsonOf(doc), first);
    ASSERT_TRUE(doc.openForWrite());
    ASSERT_TRUE(doc.close());
    EXPECT_EQ(readFile(path), first);
    // Writing again to the same path must replace the content: text appended to the first document
    // would no longer equal it.
    ASSERT_TRUE(doc.openForWrite());
    ASSERT_TRUE(doc.close());
    EXPECT_EQ(readFile(path), first);
}

} // namespace
