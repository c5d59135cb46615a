// SPDX-License-Identifier: MIT
// The format's words and rules as DocumentFormat gives them, against what the writer writes and the reader
// reads: a program that uses them agrees with the library without copying it.

#include "document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tavrel_test;
using tv::DesignTreeNode;
using tv::DocumentFormat;
using tv::PathStepKind;
using tv::Property;
using tv::Tavrel;

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Compares the words, keys, paths and text rules that DocumentFormat hands out with what a Tavrel
// prints and reads. Most tests go both ways: they build a document, parse its printed text with
// cJSON as an independent witness, and look up the members by DocumentFormat's words, or they
// build a text from such words and let the document read it. The path tests print steps and read
// them back instead. Output arguments are filled with marker values first, so a call that should
// leave them alone, or should set them, is caught.
Json parsed(const std::string& text) { return Json(cJSON_Parse(text.c_str()), cJSON_Delete); }

// Gives null both for a missing member and for one that is not a string. The pointer belongs to
// the cJSON tree and is valid only while the Json that owns it lives.
const char* stringMember(const cJSON* object, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

// The order matters: tests create children in this order and then find them by index, so that
// child 1 is the resource and child 2 the 2D geometry.
const DesignTreeNode::DesignTreeNodeType childKinds[] = {
    DesignTreeNode::Folder,     DesignTreeNode::Resource, DesignTreeNode::Geometry2d,
    DesignTreeNode::Geometry3d, DesignTreeNode::View2d,   DesignTreeNode::View3d};

// The default branch makes a 3D view, so a kind outside childKinds, Design included, would quietly
// yield one too. The resource is created without a name.
DesignTreeNode* createChild(DesignTreeNode& parent, DesignTreeNode::DesignTreeNodeType kind) {
    switch (kind) {
    case DesignTreeNode::Folder:
        return parent.createFolderNode("n");
    case DesignTreeNode::Resource:
        return parent.createResourceNode();
    case DesignTreeNode::Geometry2d:
        return parent.createGeometry2dNode("n");
    case DesignTreeNode::Geometry3d:
        return parent.createGeometry3dNode("n");
    case DesignTreeNode::View2d:
        return parent.createView2dNode("n");
    default:
        return parent.createView3dNode("n");
    }
}

} // namespace

// Child i of the document has kind childKinds[i], so each written element can be checked against
// its kind by position, first in the parsed text and then in a document read from it.
TEST(DocumentFormat, KindWordsAreTheWritersAndTheReaderReadsThemBack) {
    Tavrel doc("top", "");
    for (DesignTreeNode::DesignTreeNodeType kind : childKinds) createChild(doc, kind);
    const Json json = parsed(jsonOf(doc));
    ASSERT_TRUE(json);
    EXPECT_STREQ(stringMember(json.get(), "type"), DocumentFormat::typeWord(DesignTreeNode::Design));
    // A design is told by its type word alone, so its role word is null.
    EXPECT_EQ(DocumentFormat::roleWord(DesignTreeNode::Design), nullptr);
    const cJSON* children = cJSON_GetObjectItemCaseSensitive(json.get(), DocumentFormat::childrenKey());
    ASSERT_EQ(cJSON_GetArraySize(children), 6);
    for (int i = 0; i < 6; ++i) {
        const DesignTreeNode::DesignTreeNodeType kind = childKinds[i];
        const cJSON* child = cJSON_GetArrayItem(children, i);
        EXPECT_STREQ(stringMember(child, "type"), DocumentFormat::typeWord(kind)) << kind;
        const char* role = DocumentFormat::roleWord(kind);
        if (role) {
            EXPECT_STREQ(stringMember(child, "role"), role) << kind;
        } else {
            // Where roleWord gives null, the writer must leave the member out altogether, not
            // write an empty one.
            EXPECT_FALSE(cJSON_HasObjectItem(child, "role")) << kind;
        }
        // Design is not among childKinds, so an answer of true that left the argument unset would
        // fail the comparison below.
        DesignTreeNode::DesignTreeNodeType found = DesignTreeNode::Design;
        ASSERT_TRUE(
            DocumentFormat::kindFromWords(stringMember(child, "type"), stringMember(child, "role"), found));
        EXPECT_EQ(found, kind);
    }
    // A text made of the words reads as the kinds again.
    Tavrel copy(bytes(jsonOf(doc)));
    ASSERT_TRUE(copy.openForRead());
    ASSERT_EQ(copy.numberOfChildren(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(copy.getChild(i)->getType(), childKinds[i]);
    // A value that is no node kind gets null and not some neighbouring word.
    EXPECT_EQ(DocumentFormat::typeWord(static_cast<DesignTreeNode::DesignTreeNodeType>(7)), nullptr);
}

// Each pair of words goes to kindFromWords and then, as a child element, to the reader. The two
// must agree on the kind, or on there being no node. Geometry and view need a role of "2d" or
// "3d", and the words are case-sensitive: "Folder" is no kind.
TEST(DocumentFormat, KindFromWordsFollowsTheReader) {
    struct Case {
        const char* type;
        const char* role;
        int kind; // -1: no node
    };
    const Case cases[] = {{"folder", "2d", DesignTreeNode::Folder}, // a folder's role is its own attribute
                          {"resource", nullptr, DesignTreeNode::Resource},
                          {"geometry", "3d", DesignTreeNode::Geometry3d},
                          {"view", "2d", DesignTreeNode::View2d},
                          {"geometry", nullptr, -1},
                          {"view", "4d", -1},
                          {"Folder", nullptr, -1},
                          {nullptr, "2d", -1},
                          {"tile", nullptr, -1}};
    for (const Case& c : cases) {
        DesignTreeNode::DesignTreeNodeType kind = DesignTreeNode::Design;
        const std::string what = std::string(c.type ? c.type : "(none)") + "/" + (c.role ? c.role : "(none)");
        EXPECT_EQ(DocumentFormat::kindFromWords(c.type, c.role, kind), c.kind >= 0) << what;
        // Design has the value 0, so 0 on refusal means that the argument was left alone.
        EXPECT_EQ(static_cast<int>(kind), c.kind >= 0 ? c.kind : 0) << what;
        // The reader agrees: the element makes that node, or none.
        std::string element = "{";
        if (c.type) element += "\"type\":\"" + std::string(c.type) + "\"";
        // The comma depends on a type having been written: a null type with role "2d" gives
        // {"role":"2d"}, and "geometry" with a null role gives {"type":"geometry"}.
        if (c.role) element += std::string(c.type ? "," : "") + "\"role\":\"" + c.role + "\"";
        Tavrel doc(bytes(R"({"type":"design","children":[)" + element + "}]}"));
        // An element that makes no node does not fail the read. It is missing from the children,
        // which is why the count is checked next.
        ASSERT_TRUE(doc.openForRead());
        ASSERT_EQ(doc.numberOfChildren(), c.kind >= 0 ? 1 : 0) << what;
        if (c.kind >= 0) {
            EXPECT_EQ(doc.getChild(0)->getType(), c.kind) << what;
        }
    }
}

TEST(DocumentFormat, MessageWordsAndTextsAreTheWriters) {
    Tavrel doc("top", "");
    doc.addMessage(DesignTreeNode::Warning, "w", "c1", "", "");
    // The value 7 is no message type. The document keeps the message, but the writer leaves it
    // out, so the positions in the document and in the written array part from here on.
    doc.addMessage(static_cast<DesignTreeNode::MessageType>(7), "left out", "c2", "", "");
    doc.addMessage(DesignTreeNode::Error, "e \"quoted\"", "c3", "a1", "");
    doc.addMessage(DesignTreeNode::Info, "i", "c4", "a1", "a2\n");
    const Json json = parsed(jsonOf(doc));
    const cJSON* written = cJSON_GetObjectItemCaseSensitive(json.get(), DocumentFormat::messagesKey());
    ASSERT_EQ(cJSON_GetArraySize(written), 3);
    // Maps a message's index in the document to its index in the written array: message 2 is
    // written as element 1 and message 3 as element 2. The -1 marks the one left out, for which
    // messageJSON gives an empty text.
    const int writtenAs[] = {0, -1, 1, 2};
    for (int i = 0; i < doc.numberOfMessages(); ++i) {
        if (writtenAs[i] < 0) {
            EXPECT_EQ(text(DocumentFormat::messageJSON(doc, i)), "") << i;
            continue;
        }
        // cJSON allocates the printed text, and the caller has to free it with cJSON_free.
        char* element = cJSON_PrintUnformatted(cJSON_GetArrayItem(written, writtenAs[i]));
        EXPECT_EQ(text(DocumentFormat::messageJSON(doc, i)), element) << i;
        cJSON_free(element);
    }
    // The four messages have indices 0 to 3. An index past either end gives an empty text.
    EXPECT_EQ(text(DocumentFormat::messageJSON(doc, 4)), "");
    EXPECT_EQ(text(DocumentFormat::messageJSON(doc, -1)), "");
    // Each type's word is what the writer writes, and reads back as the type.
    const DesignTreeNode::MessageType types[] = {DesignTreeNode::Info, DesignTreeNode::Warning,
                                                 DesignTreeNode::Error};
    for (DesignTreeNode::MessageType type : types) {
        Tavrel one("top", "");
        one.addMessage(type, "t", "c", "", "");
        const Json written = parsed(jsonOf(one));
        const cJSON* message =
            cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(written.get(), "messages"), 0);
        const char* word = stringMember(message, DocumentFormat::messageTypeKey());
        EXPECT_STREQ(word, DocumentFormat::messageTypeWord(type));
        EXPECT_STREQ(stringMember(message, DocumentFormat::messageCodeKey()), "c");
        EXPECT_STREQ(stringMember(message, DocumentFormat::messageTextKey()), "t");
        // The value 9 is none of the three types, so the comparison below holds only if the call
        // set it.
        DesignTreeNode::MessageType read = static_cast<DesignTreeNode::MessageType>(9);
        ASSERT_TRUE(DocumentFormat::messageTypeFromWord(word, read));
        EXPECT_EQ(read, type);
    }
    // Neither a word in the wrong case nor a null word may change the argument.
    DesignTreeNode::MessageType untouched = DesignTreeNode::Warning;
    EXPECT_FALSE(DocumentFormat::messageTypeFromWord("Error", untouched));
    EXPECT_FALSE(DocumentFormat::messageTypeFromWord(nullptr, untouched));
    EXPECT_EQ(untouched, DesignTreeNode::Warning);
}

TEST(DocumentFormat, PropertyTextIsTheWrittenMember) {
    // Each property alone in section "s" of its own document: its member there is `"p":` and the value.
    const std::vector<std::pair<std::string, void (*)(DesignTreeNode&)>> cases = {
        {"string", [](DesignTreeNode& n) { n.createStringProperty("p", "a \"b\"\n\x01 \xC3\xA9", "s"); }},
        {"exact number", [](DesignTreeNode& n) { n.createNumberProperty("p", 0.1 + 0.2, "s"); }},
        {"2^53 + 2", [](DesignTreeNode& n) { n.createNumberProperty("p", 9007199254740994.0, "s"); }},
        {"minus zero", [](DesignTreeNode& n) { n.createNumberProperty("p", -0.0, "s"); }},
        {"NaN", [](DesignTreeNode& n) { n.createNumberProperty("p", std::nan(""), "s"); }},
        {"largest",
         [](DesignTreeNode& n) { n.createNumberProperty("p", std::numeric_limits<double>::max(), "s"); }},
        {"boolean", [](DesignTreeNode& n) { n.createBooleanProperty("p", false, "s"); }},
        {"null", [](DesignTreeNode& n) { n.createNullProperty("p", "s"); }},
        {"empty number array", [](DesignTreeNode& n) { n.createNumberPropertyArray("p", "s"); }},
        {"number array",
         [](DesignTreeNode& n) {
             // The property is created without values, as the case before shows, and filled one
             // value at a time.
             tv::NumberProperty* p = n.createNumberPropertyArray("p", "s");
             p->addValue(1e300);
             p->addValue(-1.5);
         }},
        {"string array",
         [](DesignTreeNode& n) {
             tv::StringProperty* p = n.createStringPropertyArray("p", "s");
             p->addValue("x");
             p->addValue("");
         }},
    };
    for (const auto& [what, make] : cases) {
        Tavrel doc("top", "");
        make(doc);
        // A new document already has properties of its own, so the one just made is found at the
        // end.
        const Property* property = doc.getProperty(doc.numberOfProperties() - 1);
        const std::string value = text(DocumentFormat::propertyJSON(*property));
        // The two closing braces belong to the searched text: they pin the end of the value, so a
        // value cut short would not match.
        EXPECT_NE(jsonOf(doc).find(R"("properties":{"s":{"p":)" + value + "}}"), std::string::npos)
            << what << ": " << value << " in " << jsonOf(doc);
    }
    // An internal one is a member of the node's object; an empty name is left out.
    Tavrel doc(bytes("{}"));
    // An internal property is written directly into the node's object and not under "properties",
    // so the search below looks for its key without a section.
    doc.createNumberProperty("order", 3, Property::sInternal);
    for (int i = 0; i < doc.numberOfProperties(); ++i) {
        const Property& property = *doc.getProperty(i);
        const std::string value = text(DocumentFormat::propertyJSON(property));
        if (idOf(property) == "name") {
            // The document made from "{}" has an empty name. The empty result of propertyJSON
            // stands for "not written", and the key must be missing from the text as well.
            EXPECT_EQ(value, "");
            EXPECT_EQ(jsonOf(doc).find("\"name\""), std::string::npos);
        } else {
            EXPECT_NE(jsonOf(doc).find("\"" + idOf(property) + "\":" + value), std::string::npos)
                << idOf(property);
        }
    }
    // The sum is not the double nearest to 0.3, so it takes 17 digits to read back as the same
    // value.
    EXPECT_EQ(text(DocumentFormat::writtenNumber(0.1 + 0.2)), "0.30000000000000004");
    // JSON has no infinity, so null is written in its place.
    EXPECT_EQ(text(DocumentFormat::writtenNumber(-std::numeric_limits<double>::infinity())), "null");
    EXPECT_EQ(text(tv::DocumentReport::writtenNumber(1e-7)), text(DocumentFormat::writtenNumber(1e-7)));
}

TEST(DocumentFormat, KeysAreTheWritersAndTheReadersKeys) {
    // Inserting into a set shows duplicates: insert() answers false for a key that an earlier
    // index already gave.
    std::set<std::string> attributes;
    for (int i = 0; i < DocumentFormat::numberOfAttributeKeys(); ++i)
        EXPECT_TRUE(attributes.insert(DocumentFormat::attributeKey(i)).second)
            << DocumentFormat::attributeKey(i);
    // An index just past the end or below zero gives null, so a caller can also walk the keys
    // until null.
    EXPECT_EQ(DocumentFormat::attributeKey(DocumentFormat::numberOfAttributeKeys()), nullptr);
    EXPECT_EQ(DocumentFormat::attributeKey(-1), nullptr);
    EXPECT_STREQ(DocumentFormat::internalSection(), Property::sInternal);
    // Every member of written node objects is an attribute key or one of the structure's.
    Tavrel doc("top", "");
    doc.createStringProperty("x", "y", "s");
    doc.addMessage(DesignTreeNode::Info, "t", "c", "", "");
    for (DesignTreeNode::DesignTreeNodeType kind : childKinds) createChild(doc, kind);
    // The cast relies on the order of childKinds, which puts the resource at index 1. Nothing else
    // was added to the document before it.
    auto* resource = static_cast<tv::DesignTreeResourceNode*>(doc.getChild(1));
    resource->setMIMEType("text/plain");
    resource->setFileSize(3);
    resource->setFileResolution(1, 2);
    resource->setRole("graphics");
    const Json json = parsed(jsonOf(doc));
    // These three members hold the node's children, sections and messages. They are not attributes
    // and so are allowed separately.
    const std::set<std::string> structure = {DocumentFormat::childrenKey(), DocumentFormat::propertiesKey(),
                                             DocumentFormat::messagesKey()};
    // The design and its direct children are gathered. The children have no children of their own
    // here, so no deeper walk is needed.
    std::vector<const cJSON*> objects{json.get()};
    for (const cJSON* child = cJSON_GetObjectItemCaseSensitive(json.get(), "children")->child; child;
         child = child->next)
        objects.push_back(child);
    // Walks the members as cJSON links them, so a key that the writer adds without listing it in
    // DocumentFormat fails here and is named in the output.
    for (const cJSON* object : objects)
        for (const cJSON* member = object->child; member; member = member->next)
            EXPECT_TRUE(attributes.count(member->string) || structure.count(member->string))
                << member->string;
    // The named attribute keys are the members the design's own attributes are written as.
    tv::UTF8String name, guid;
    doc.getName(name);
    doc.getGUID(guid);
    EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(json.get(), DocumentFormat::typeKey())->valuestring,
                 DocumentFormat::typeWord(DesignTreeNode::Design));
    EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(json.get(), DocumentFormat::nameKey())->valuestring,
                 name.value());
    EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(json.get(), DocumentFormat::guidKey())->valuestring,
                 guid.value());
    // Element 2 is the 2D geometry of childKinds, a node that is written with a role.
    const cJSON* geometry = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(json.get(), "children"), 2);
    EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(geometry, DocumentFormat::roleKey())->valuestring,
                 DocumentFormat::roleWord(childKinds[2]));
    const char* words[] = {"string", "number", "boolean", "null"};
    // Counts through the enumerators from String to Null. The words above must stand in the
    // enumeration's order, since the type is used as their index.
    for (int type = Property::String; type <= Property::Null; ++type)
        EXPECT_STREQ(DocumentFormat::propertyKindWord(static_cast<Property::PropertyType>(type)),
                     words[type]);
}

namespace {

// One step of a path. A member uses key and occurrence, an element uses index, and the fields that
// do not apply stay empty or 0 so that expected and read steps can be compared field by field.
struct Step {
    PathStepKind kind;
    std::string key;
    int occurrence;
    int index;
};

// Reads a path step by step until End or Malformed. The position is handed from call to call, and
// the loop relies on readPathStep moving it forward with every step it accepts. On a malformed
// path the steps read so far are still returned, so that callers can check where it broke.
std::vector<Step> readSteps(const std::string& path, bool& malformed) {
    std::vector<Step> steps;
    const UTF8String text = bytes(path);
    std::size_t at = 0;
    malformed = false;
    for (;;) {
        // Markers that no path in these tests contains, so a change made by a failed call can be
        // seen.
        UTF8String key("untouched");
        int occurrence = -7, index = -7;
        const std::size_t before = at;
        const PathStepKind kind = DocumentFormat::readPathStep(text, at, key, occurrence, index);
        if (kind == PathStepKind::End) return steps;
        if (kind == PathStepKind::Malformed) {
            malformed = true;
            // A refused step must leave the position and the key as they were, so that a caller
            // can still tell where the path went wrong.
            EXPECT_EQ(at, before) << path;
            // The local variable text hides the helper of that name, hence the qualified call.
            EXPECT_EQ(tavrel_test::text(key), "untouched") << path;
            return steps;
        }
        // A member gives its key and occurrence, an element its index.
        if (kind == PathStepKind::Member)
            steps.push_back({kind, tavrel_test::text(key), occurrence, 0});
        else
            steps.push_back({kind, "", 0, index});
    }
}

} // namespace

// Steps are printed to a path and the path is read back to the same steps. A simple key stands
// bare, after a dot if something precedes it. A key that is empty, starts with a digit or holds
// spaces, dots, quotes, control or non-ASCII characters goes quoted into brackets. An occurrence
// of 0 is not printed, and others follow as "#2".
TEST(DocumentFormat, PathsReadBackAsTheStepsThatMadeThem) {
    const std::vector<std::pair<std::vector<Step>, std::string>> cases = {
        {{}, ""},
        {{{PathStepKind::Member, "status", 0, 0}}, "status"},
        {{{PathStepKind::Member, "children", 0, 0}, {PathStepKind::Element, "", 0, 2}}, "children[2]"},
        {{{PathStepKind::Element, "", 0, 0}, {PathStepKind::Member, "a_b-c$9", 2, 0}}, "[0].a_b-c$9#2"},
        {{{PathStepKind::Member, "properties", 0, 0},
          {PathStepKind::Member, "two words", 0, 0},
          {PathStepKind::Member, "x", 12, 0}},
         R"(properties["two words"].x#12)"},
        {{{PathStepKind::Member, "1st", 1, 0}}, R"(["1st"]#1)"},
        {{{PathStepKind::Member, "", 0, 0}, {PathStepKind::Member, "a.b[0]#2", 0, 0}}, R"([""]["a.b[0]#2"])"},
        {{{PathStepKind::Member, "q\"b\\s\n\r\t\x01\x7f", 0, 0}}, R"(["q\"b\\s\n\r\t\u0001\u007f"])"},
        {{{PathStepKind::Member, "\xC3\xA9t\xC3\xA9", 0, 0}, {PathStepKind::Element, "", 0, 2147483647}},
         "[\"\xC3\xA9t\xC3\xA9\"][2147483647]"},
    };
    for (const auto& [steps, path] : cases) {
        std::string printed;
        // Every call extends the path printed so far: "[0]" comes first, then the member "a_b-c$9"
        // with occurrence 2 makes it "[0].a_b-c$9#2". With no steps the path stays empty.
        for (const Step& step : steps)
            printed = text(step.kind == PathStepKind::Member
                               ? DocumentFormat::memberPath(bytes(printed), bytes(step.key), step.occurrence)
                               : DocumentFormat::elementPath(bytes(printed), step.index));
        EXPECT_EQ(printed, path);
        // Starts as true so that readSteps has to clear it.
        bool malformed = true;
        const std::vector<Step> read = readSteps(path, malformed);
        EXPECT_FALSE(malformed) << path;
        // Has to stop the test on a mismatch, because the loop below indexes both lists.
        ASSERT_EQ(read.size(), steps.size()) << path;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(read[i].kind, steps[i].kind) << path << " step " << i;
            EXPECT_EQ(read[i].key, steps[i].key) << path << " step " << i;
            EXPECT_EQ(read[i].occurrence, steps[i].occurrence) << path << " step " << i;
            EXPECT_EQ(read[i].index, steps[i].index) << path << " step " << i;
        }
    }
}

// A path has one spelling, so forms that could be understood but would not be printed are refused
// too: "a#0" because occurrence 0 is left out, and "[\"plain\"]" because that key stands bare.
// 2147483648 is one more than an int holds. In "a[0]#1" the member and the element are read, then
// "#1" fails because an element has no occurrence, which gives the count 2.
TEST(DocumentFormat, OnlyThePrintedFormIsAPath) {
    // Each is malformed at its last step: the steps before it read.
    const std::pair<const char*, std::size_t> cases[] = {
        {".a", 0},           {"a.", 1},
        {"a..b", 1},         {"a b", 0},
        {"[01]", 0},         {"[-1]", 0},
        {"[2147483648]", 0}, {"[]", 0},
        {"[x]", 0},          {"a#0", 0},
        {"a#01", 0},         {"a#", 0},
        {"a[0]#1", 2},       {"[\"x\"", 0},
        {"[\"a b\"]x", 1},   {"[\"plain\"]", 0},
        {"[\"\\q\"]", 0},    {"[\"\\u0041b\"]", 0},
        {"[\"a\\/b\"]", 0},  {"[\"\\u0000\"]", 0},
        {"x[\"a\"]", 1},     {"x[", 1},
        {"a.[0]", 1},
    };
    for (const auto& [path, before] : cases) {
        bool malformed = false;
        const std::vector<Step> read = readSteps(path, malformed);
        EXPECT_TRUE(malformed) << path;
        // The number of good steps shows that the path failed at the expected place and not
        // earlier.
        EXPECT_EQ(read.size(), before) << path;
    }
}

TEST(DocumentFormat, UnquotedUndoesQuotedAndReadsEveryJsonEscape) {
    // The samples cover an empty text, one that needs no escape, and one with a quote, a
    // backslash, control characters, DEL and a two-byte character.
    for (const std::string& text :
         {std::string(""), std::string("plain"), std::string("a\"b\\c\n\x1f\x7f\xC3\xA9")}) {
        UTF8String back;
        ASSERT_TRUE(DocumentFormat::unquoted(DocumentFormat::quoted(bytes(text)), back)) << text;
        EXPECT_EQ(tavrel_test::text(back), text);
    }
    const std::pair<const char*, const char*> escapes[] = {{R"("\/\b\f")", "/\b\f"},
                                                           {R"("\u00e9\u20AC")", "\xC3\xA9\xE2\x82\xAC"},
                                                           {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"}};
    for (const auto& [quoted, value] : escapes) {
        UTF8String back;
        ASSERT_TRUE(DocumentFormat::unquoted(quoted, back)) << quoted;
        EXPECT_EQ(text(back), value);
    }
    // Refused are an empty text, a lone quote, missing or unclosed quotes, text after the closing
    // quote, an unknown escape, a closing quote that is itself escaped, and a leading space.
    for (const char* notOne : {"", "\"", "abc", "\"abc", "\"a\"b\"", "\"\\x\"", "\"a\\\"", " \"a\""}) {
        UTF8String back("untouched");
        EXPECT_FALSE(DocumentFormat::unquoted(notOne, back)) << notOne;
        // A refused text must not leave a half-decoded value behind.
        EXPECT_EQ(text(back), "untouched");
    }
}

TEST(DocumentFormat, ByteOrderMarksAreThoseTheReaderSkips) {
    const std::string mark = "\xEF\xBB\xBF";
    // Only whole marks at the very start count, three bytes apiece. Two bytes of a mark give 0, a
    // mark after "{}" gives 0, and a whole mark followed by a partial one gives 3.
    const std::pair<std::string, std::size_t> cases[] = {{"", 0},
                                                         {"\xEF\xBB", 0},
                                                         {mark, 3},
                                                         {mark + mark + "{}", 6},
                                                         {mark + mark + mark, 9},
                                                         {"{}" + mark, 0},
                                                         {mark + "\xEF\xBB{}", 3}};
    for (const auto& [bytesGiven, length] : cases)
        EXPECT_EQ(DocumentFormat::byteOrderMarkLength(bytesGiven.data(), bytesGiven.size()), length);
    // The reader reads a text after any number of marks.
    for (int marks = 0; marks <= 3; ++marks) {
        std::string json;
        for (int i = 0; i < marks; ++i) json += mark;
        json += R"({"type":"design","status":"ok"})";
        // The text begins with exactly as many marks as were put in front, so the length must be
        // 0, 3, 6 or 9.
        ASSERT_EQ(DocumentFormat::byteOrderMarkLength(json.data(), json.size()), 3u * marks);
        Tavrel doc(bytes(json));
        EXPECT_TRUE(doc.openForRead()) << marks;
        // Finding the property shows that the text after the marks reached the tree, beyond the
        // read answering true.
        EXPECT_TRUE(doc.findProperty("status")) << marks;
    }
}

TEST(DocumentFormat, Utf8SequencesAsTheLibraryChecksThem) {
    // The length is that of the first sequence, so "!" after the euro sign does not count, and 0
    // means that none is valid. The refused ones are an overlong form of NUL, the surrogate
    // U+D800, U+110000 just above the last code point, a sequence cut short, a continuation byte
    // without a lead, no bytes at all, and 0xFF, which UTF-8 does not use.
    const std::pair<std::string, std::size_t> cases[] = {{"a", 1},
                                                         {"\xC3\xA9", 2},
                                                         {"\xE2\x82\xAC!", 3},
                                                         {"\xF0\x9F\x98\x80", 4},
                                                         {"\xC0\x80", 0},
                                                         {"\xED\xA0\x80", 0},
                                                         {"\xF4\x90\x80\x80", 0},
                                                         {"\xE2\x82", 0},
                                                         {"\x80", 0},
                                                         {"", 0},
                                                         {"\xFF", 0}};
    for (const auto& [sequence, length] : cases)
        EXPECT_EQ(DocumentFormat::utf8SequenceLength(sequence.data(), sequence.size()), length) << sequence;
}
