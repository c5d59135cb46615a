// SPDX-License-Identifier: MIT
// The reader's leniency: what each kind of member becomes, what is skipped, and what is not a document.

#include "document/DocumentTestSupport.h"

#include <gtest/gtest.h>

using namespace tavrel_test;
using tv::DesignTreeNode;
using tv::Property;
using tv::Tavrel;

namespace {

// Each input is the members after "guid":"R" of the top-level object; each expected text is what follows
// the root's own members when the tree read from it is written again.
struct ReadCase {
    // SCOPED_TRACE prints this text with a failure, which is how a failing row of a table is told
    // from its neighbours.
    const char* what;
    // Spliced straight after the root's GUID, so it has to bring its own leading comma.
    std::string members;
    // Carries the closing brace of the root, unlike the input: a case that stores nothing expects
    // just "}".
    std::string expected;
};

// Each case gets a document of its own, so nothing read for one row can reach the next. A text
// that does not open ends the whole run, because ASSERT_TRUE returns from this function; a wrong
// tree only marks its row as failed and the later rows still run.
void runCases(const std::vector<ReadCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // For the members `,"n":1` the document text is `{"guid":"R","n":1}`. The fixed GUID keeps
        // the written text the same on every run.
        Tavrel doc(bytes(R"({"guid":"R")" + c.members + "}"));
        ASSERT_TRUE(doc.openForRead());
        EXPECT_EQ(jsonOf(doc), rootPrefix + c.expected);
    }
}

// The elements that count carry a GUID, since a fresh one would make the written text differ from
// run to run. Rejected elements stand beside usable ones to show that reading goes on after them.
// The expected texts follow the writer's order, not the input's: name before GUID, messages before
// children, stored properties after a node's own members. So `"guid":"f"` comes before `"name":5`,
// which is there a property and not the node's name.
TEST(Reader, MakesChildrenOnlyOfUsableKinds) {
    runCases({
        {"a design element is skipped with its subtree, its siblings are read",
         R"(,"children":[{"type":"design","guid":"x","children":[{"type":"folder","name":"in","guid":"y"}]},)"
         R"({"type":"folder","name":"F","guid":"f"}])",
         R"(,"children":[{"type":"folder","name":"F","guid":"f"}]})"},
        {"no role, upper-case role, role not a string, no type, type not a string, unknown type",
         R"(,"children":[{"type":"geometry","guid":"a"},{"type":"geometry","role":"2D","guid":"b"},)"
         R"({"type":"view","role":3,"guid":"c"},{"guid":"d"},{"type":1,"guid":"e"},{"type":"camera","guid":"f"},)"
         R"({"type":"view","role":"3D","guid":"g"},{"type":"geometry","role":"2d","name":"G","guid":"h"}])",
         R"(,"children":[{"type":"geometry","role":"2d","name":"G","guid":"h"}]})"},
        {"folder without a name", R"(,"children":[{"type":"folder","guid":"f"}])",
         R"(,"children":[{"type":"folder","guid":"f"}]})"},
        {"resource with a name", R"(,"children":[{"type":"resource","name":"R1","guid":"r"}])",
         R"(,"children":[{"type":"resource","name":"R1","guid":"r"}]})"},
        {"a name that is not a string names nothing and is kept as a number",
         R"(,"children":[{"type":"folder","name":5,"guid":"f"}])",
         R"(,"children":[{"type":"folder","guid":"f","name":5}]})"},
        {"grandchildren",
         R"(,"children":[{"type":"folder","guid":"f","children":[{"type":"resource","guid":"r"}]}])",
         R"(,"children":[{"type":"folder","guid":"f","children":[{"type":"resource","guid":"r"}]}]})"},
        {"Children with a capital C is an attribute led by an object: nothing",
         R"(,"Children":[{"type":"folder","guid":"f"}])", "}"},
        {"children, properties and messages that are scalars contribute nothing",
         R"(,"children":"x","properties":5,"messages":null,"children":true)", "}"},
        {"children and messages given as objects are walked like arrays",
         R"(,"children":{"k":{"type":"folder","guid":"f"}},"messages":{"k":{"type":"info","code":"c","message":"t"}})",
         R"(,"messages":[{"type":"info","code":"c","message":"t"}],"children":[{"type":"folder","guid":"f"}]})"},
        {"repeated children members all append",
         R"(,"children":[{"type":"folder","guid":"a"}],"children":[{"type":"folder","guid":"b"}])",
         R"(,"children":[{"type":"folder","guid":"a"},{"type":"folder","guid":"b"}]})"},
        {"of two GUIDs the last is kept, in the place of the first",
         R"(,"children":[{"type":"folder","guid":"a","name":"F","guid":"b"}])",
         R"(,"children":[{"type":"folder","name":"F","guid":"b"}]})"},
        {"a GUID that is not a string is kept beside the node's own",
         R"(,"children":[{"type":"folder","guid":5,"guid":"b"}])",
         R"(,"children":[{"type":"folder","guid":"b","guid":5}]})"},
        {"a name given twice", R"(,"children":[{"type":"folder","name":"A","guid":"g","name":"B"}])",
         R"(,"children":[{"type":"folder","name":"B","guid":"g"}]})"},
    });
}

TEST(Reader, MakesEachKindOfChildFromTypeAndRole) {
    // None of these elements has a GUID, so the written text would change with each run; the nodes
    // are asked for their type instead. The last element puts its role before its type, which must
    // make no difference.
    Tavrel doc(bytes(
        R"({"children":[{"type":"folder"},{"type":"resource"},{"type":"geometry","role":"2d"},)"
        R"({"type":"geometry","role":"3d"},{"type":"view","role":"2d"},{"role":"3d","type":"view"}]})"));
    ASSERT_TRUE(doc.openForRead());
    // In the order of the elements above: entry i is the kind expected of child i.
    const DesignTreeNode::DesignTreeNodeType kinds[] = {
        DesignTreeNode::Folder,     DesignTreeNode::Resource, DesignTreeNode::Geometry2d,
        DesignTreeNode::Geometry3d, DesignTreeNode::View2d,   DesignTreeNode::View3d};
    // Must hold before the loop, which fetches children by index up to 5.
    ASSERT_EQ(doc.numberOfChildren(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(doc.getChild(i)->getType(), kinds[i]) << i;
    // An element without a string "guid" keeps the fresh one its node was made with.
    UTF8String guid;
    doc.getChild(0)->getGUID(guid);
    // The value is new each time, so only its length can be checked: 32 digits and 4 hyphens in
    // the usual text form.
    EXPECT_EQ(guid.length(), 36u);
    // A numeric GUID does not replace the node's own: the text keeps its 36 characters and does
    // not become "5".
    Tavrel numbered(bytes(R"({"children":[{"type":"folder","guid":5}]})"));
    ASSERT_TRUE(numbered.openForRead());
    numbered.getChild(0)->getGUID(guid);
    EXPECT_EQ(guid.length(), 36u);
}

// The first element decides the kind of an array, and later ones are fitted to it: `[1,"x",3]` is
// a number array and comes back as `[1,0,3]`, while `[true,1,null]` comes back as
// `[true,false,false]`. A repeated key meets the earlier property only when the kinds agree; then
// a plain value is replaced and an array grows, so `[1,2]` and `[3]` give `[1,2,3]`.
TEST(Reader, StoresValuesAndArraysByTheirKind) {
    runCases({
        {"scalars become attributes, objects are dropped",
         R"(,"foo":"bar","obj":{"a":1},"n":1.5,"t":true,"f":false,"z":null)",
         R"(,"foo":"bar","n":1.5,"t":true,"f":false,"z":null})"},
        {"arrays led by null, an array or an object store nothing",
         R"(,"a":[null,1],"b":[[1]],"c":[{"x":1}])", "}"},
        {"empty array becomes a string array", R"(,"d":[])", R"(,"d":[]})"},
        {"boolean, number and string arrays", R"(,"e":[true,false],"g":["s","t"],"h":[1.5,-2])",
         R"(,"e":[true,false],"g":["s","t"],"h":[1.5,-2]})"},
        {"later elements of another kind keep their place with 0, false or the empty text",
         R"(,"f":[1,"x",3],"b":[true,1,null],"s":["a",2,"c"])",
         R"(,"f":[1,0,3],"b":[true,false,false],"s":["a","","c"]})"},
        {"one-element arrays come back as plain values", R"(,"one":[4])", R"(,"one":4})"},
        {"a repeated key of one kind keeps the last value", R"(,"k":"one","k":"two","n":1,"n":2)",
         R"(,"k":"two","n":2})"},
        {"a repeated key of another kind gives a second property", R"(,"k":"one","k":2)",
         R"(,"k":"one","k":2})"},
        {"a repeated array appends", R"(,"a":[1,2],"a":[3])", R"(,"a":[1,2,3]})"},
    });
}

// The root takes a type that would make no child: "x" is kept as it stands.
TEST(Reader, TheDocumentsAttributesReplaceTheRoots) {
    Tavrel doc(bytes(R"({"urn":"U","version":"9","name":"N","guid":"G","type":"x","extra":1})"));
    ASSERT_TRUE(doc.openForRead());
    // Spelled out in full, without rootPrefix, because the root's own members are what is tested.
    // They come back in the writer's order whatever order they were read in, with the additional
    // attribute last.
    EXPECT_EQ(jsonOf(doc), R"({"version":"9","type":"x","name":"N","guid":"G","urn":"U","extra":1})");
}

// Sections keep the order in which they first appear, B before A here, and are not sorted. Inside
// a section the rules for plain attributes hold again: the object `o` is dropped and `[true]`
// comes back as `true`. Members of the "internal" section are written beside the root's own,
// outside "properties".
TEST(Reader, StoresSectionsOfProperties) {
    runCases({
        {"sections in order", R"(,"properties":{"B":{"x":1,"o":{"p":1}},"A":{"y":[true]}})",
         R"(,"properties":{"B":{"x":1},"A":{"y":true}}})"},
        {"an internal section gives attributes",
         R"(,"properties":{"internal":{"extra":"x"},"custom":{"k":1}})",
         R"(,"extra":"x","properties":{"custom":{"k":1}}})"},
        {"sections that are scalars or arrays, and a properties array, store nothing",
         R"(,"properties":{"s":1,"t":[1,2],"u":null},"properties":[{"v":1}])", "}"},
        {"a repeated section adds to the same section",
         R"(,"properties":{"s":{"a":1}},"properties":{"s":{"b":2}})",
         R"(,"properties":{"s":{"a":1,"b":2}}})"},
    });
}

// A message needs a string type, a string code and a text; when one is unusable the whole message
// is dropped, except that an unknown type word falls back to info.
TEST(Reader, AddsOnlyUsableMessages) {
    struct Case {
        const char* what;
        // Any JSON value, not only an object: it is placed as it stands into the "messages" array.
        std::string element;
        std::string written; // the "messages" member when the message is usable, else empty
    };
    // In a message array the first string is the text and the next two are its arguments. The
    // positions are not treated alike: a number in second place rejects the message (`["T",2]`
    // gives nothing), while one in third place only loses that argument (`["T","a",3]` gives
    // `["T","a"]`). An empty first argument is still written, as otherwise "b" would move into its
    // place.
    const std::vector<Case> cases = {
        {"plain text", R"({"type":"error","code":"E1","message":"T"})",
         R"({"type":"error","code":"E1","message":"T"})"},
        {"unknown type word is info", R"({"type":"notice","code":"c","message":"T"})",
         R"({"type":"info","code":"c","message":"T"})"},
        {"members in any order, others ignored, first of each wins",
         R"({"x":1,"message":"T","code":"c","type":"warning","type":"error","code":"d","message":"U"})",
         R"({"type":"warning","code":"c","message":"T"})"},
        {"the first message decides even when a later one would do",
         R"({"type":"info","code":"c","message":5,"message":"T"})", ""},
        {"array of one string", R"({"type":"info","code":"c","message":["T"]})",
         R"({"type":"info","code":"c","message":"T"})"},
        {"array of four strings", R"({"type":"info","code":"c","message":["T","a","b","extra"]})",
         R"({"type":"info","code":"c","message":["T","a","b"]})"},
        {"third element not a string is no argument", R"({"type":"info","code":"c","message":["T","a",3]})",
         R"({"type":"info","code":"c","message":["T","a"]})"},
        {"empty first argument with a second one", R"({"type":"info","code":"c","message":["T","","b"]})",
         R"({"type":"info","code":"c","message":["T","","b"]})"},
        {"missing code", R"({"type":"info","message":"T"})", ""},
        {"numeric code", R"({"type":"info","code":12,"message":"T"})", ""},
        {"type not a string", R"({"type":0,"code":"c","message":"T"})", ""},
        {"missing type", R"({"code":"c","message":"T"})", ""},
        {"missing message", R"({"type":"info","code":"c"})", ""},
        {"message a number", R"({"type":"info","code":"c","message":5})", ""},
        {"empty message array", R"({"type":"info","code":"c","message":[]})", ""},
        {"message array led by a number", R"({"type":"info","code":"c","message":[1,"a"]})", ""},
        {"second element a number", R"({"type":"info","code":"c","message":["T",2]})", ""},
        {"element not an object", R"("just text")", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A usable message after the one tested shows that skipping goes on with the next element.
        const std::string last = R"({"type":"info","code":"z","message":"last"})";
        Tavrel doc(bytes(R"({"guid":"R","messages":[)" + c.element + "," + last + "]}"));
        ASSERT_TRUE(doc.openForRead());
        // A rejected element must leave no trace, not even an empty entry, so only the closing
        // message remains; a usable one comes before it.
        const std::string kept = c.written.empty() ? last : c.written + "," + last;
        EXPECT_EQ(jsonOf(doc), rootPrefix + R"(,"messages":[)" + kept + "]}");
    }

    // The same rule seen through getMessage: each argument has to arrive in its own output, and
    // the fourth string in none.
    Tavrel doc(bytes(R"({"messages":[{"type":"warning","code":"c","message":["T","a","b","d"]}]})"));
    ASSERT_TRUE(doc.openForRead());
    DesignTreeNode::MessageType type;
    UTF8String t, code, a1, a2;
    // An assertion and not an expectation, because `type` has no value until the call has filled
    // it.
    ASSERT_TRUE(doc.getMessage(0, type, t, code, a1, a2));
    EXPECT_EQ(type, DesignTreeNode::Warning);
    // Joined with bars, one comparison covers all four texts and a failure shows which of them
    // moved.
    EXPECT_EQ(text(t) + "|" + text(code) + "|" + text(a1) + "|" + text(a2), "T|c|a|b");
}

TEST(Reader, StoresNumbersAsDoubles) {
    Tavrel doc(bytes(R"({"three":3,"half":0.5,"big":1e300})"));
    ASSERT_TRUE(doc.openForRead());
    std::vector<double> seen;
    for (int i = 0; i < doc.numberOfProperties(); ++i) {
        Property* p = doc.getProperty(i);
        // The root can hold properties of other kinds as well; the cast below is valid only for
        // those that pass this check.
        if (p->getType() == Property::Number)
            seen.push_back(static_cast<tv::NumberProperty*>(p)->getValue(0));
    }
    // Exact comparison is right here: 3 and 0.5 have exact doubles, and 1e300 is the same decimal
    // text on both sides. The extra parentheses keep the macro from splitting the list at its
    // commas.
    EXPECT_EQ(seen, (std::vector<double>{3.0, 0.5, 1e300}));
}

TEST(Reader, RejectsTextsThatAreNotADesignDocument) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"top-level array", R"([{"type":"folder"}])"},
        {"number", "3"},
        {"string", R"("text")"},
        {"null", "null"},
        {"true", "true"},
        {"cut short", R"({"name":"N","children":[)"},
        {"not JSON", "name: N"},
        {"whitespace only", " \n\t"},
    };
    for (const auto& [what, input] : cases) {
        SCOPED_TRACE(what);
        Tavrel doc(bytes(input));
        fixGuid(doc, rootGuid);
        // Gives the tree something to lose: a rejected text must neither clear nor change what was
        // there.
        doc.createFolderNode("kept");
        const std::string before = jsonOf(doc);
        EXPECT_FALSE(doc.openForRead());
        // The input that is cut short matters most here. It names the root "N" before it breaks
        // off, and that name must not have reached the tree.
        EXPECT_EQ(jsonOf(doc), before);
    }
    // An empty text is no text: the document looks for its file, and has none.
    Tavrel empty{UTF8String("")};
    const std::string before = jsonOf(empty);
    EXPECT_FALSE(empty.openForRead());
    // The root's GUID is not fixed in this document, but both texts come from the same object and
    // can be compared all the same.
    EXPECT_EQ(jsonOf(empty), before);
}

TEST(Reader, AppendsToATreeBuiltBefore) {
    Tavrel doc(bytes(R"({"guid":"R","children":[{"type":"folder","name":"read","guid":"b"}]})"));
    // Added before the read, which must neither remove this child nor put its own in front: "a"
    // stays first and "b" follows. The root's own GUID is still taken from the text.
    fixGuid(*doc.createFolderNode("built"), "a");
    ASSERT_TRUE(doc.openForRead());
    EXPECT_EQ(jsonOf(doc), rootPrefix + R"(,"children":[{"type":"folder","name":"built","guid":"a"},)"
                                        R"({"type":"folder","name":"read","guid":"b"}]})");
}

} // namespace
