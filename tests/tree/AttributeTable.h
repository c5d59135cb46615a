// SPDX-License-Identifier: MIT
#pragma once

// Every attribute accessor pair of every node kind as one table, so the rules they share (absent until
// set, replace or append, kind collisions, the document round trip) are checked once for all of them.

#include <tavrel/Tavrel.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrel_tree_test {

using namespace veltrane::tessary::tavrel;

// A document read from `json`, given to the reader in a buffer of exactly its length.
inline std::unique_ptr<Tavrel> readDocument(const std::string& json) {
    // The caller owns the document. A failed read is reported with EXPECT because ASSERT cannot be
    // used in a function that returns a value; the caller therefore gets the document even then,
    // and its own checks go on.
    auto document = std::make_unique<Tavrel>(UTF8String(json.data(), json.size()));
    EXPECT_TRUE(document->openForRead()) << json;
    return document;
}

// What a getter did: whether it answered true, whether it wrote its arguments, and what they hold.
struct Read {
    // Kept apart from touched because a getter could return false and still overwrite its
    // argument, or return true and write nothing.
    bool answered;
    bool touched;
    std::string value;
};

// Seventeen significant digits are enough to tell any two doubles apart, while %g drops trailing
// zeros: 45 gives "45" and 0.5 gives "0.5". The longest result, with sign, point and a three-digit
// exponent, is 24 characters and fits the buffer.
inline std::string number(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// One row of the table. create adds a node to the given parent, and set and get then work on that
// node. Both may cast it to the row's node class unchecked, so they must be given only nodes of
// the kind that the same row's create makes.
struct Attribute {
    std::string name; // for messages: kind and key
    std::string key;
    Property::PropertyType kind;
    bool appends; // a multi-number setter: every call appends
    std::function<DesignTreeNode*(DesignTreeNode& parent)> create;
    std::function<void(DesignTreeNode&, int example)> set; // stores example 1 or 2
    std::function<Read(const DesignTreeNode&)> get;
    std::string read1, read2; // what the getter gives after example 1, after example 2 (one-value ones)
    std::string member1;      // the member of the node's JSON object after example 1
};

// A node kind as a printable name and a way to add such a node to a parent. Rows copy both, so
// they do not depend on the Kind they were built from.
struct Kind {
    std::string name;
    std::function<DesignTreeNode*(DesignTreeNode& parent)> create;
};

// The order is fixed: attributeTable picks the kinds by index, folder at 0 up to view3d at 5.
// Moving an entry would pair accessors with nodes of another class, which the casts would not
// notice.
inline std::vector<Kind> nodeKinds() {
    return {
        {"folder", [](DesignTreeNode& p) { return p.createFolderNode("f"); }},
        {"resource", [](DesignTreeNode& p) { return p.createResourceNode(); }},
        {"geometry2d", [](DesignTreeNode& p) { return p.createGeometry2dNode("g2"); }},
        {"geometry3d", [](DesignTreeNode& p) { return p.createGeometry3dNode("g3"); }},
        {"view2d", [](DesignTreeNode& p) { return p.createView2dNode("v2"); }},
        {"view3d", [](DesignTreeNode& p) { return p.createView3dNode("v3"); }},
    };
}

// Builds a row for a one-string attribute. Node is deduced from both member pointers, so getter
// and setter must be declared in the same class. Input and expected reading are separate because
// paths change on the way: "urn:x\dir\a.bin" reads back as "urn:x/dir/a.bin".
template <typename Node>
Attribute stringAttribute(const Kind& kind, const char* key, bool (Node::*get)(UTF8String&) const,
                          void (Node::*set)(const UTF8String&), std::string in1, std::string read1,
                          std::string in2, std::string read2) {
    // The lambdas capture by value, so they keep their own strings and member pointers after this
    // call returns. The expected JSON member is built from read1 without escaping, so read1 must
    // hold no quote, backslash or control character.
    return {kind.name + " " + key,
            key,
            Property::String,
            false,
            kind.create,
            [=](DesignTreeNode& n, int example) {
                (static_cast<Node&>(n).*set)((example == 1 ? in1 : in2).c_str());
            },
            [=](const DesignTreeNode& n) {
                // A getter that leaves the argument alone returns this word, which makes touched
                // false; one that clears the string counts as touched. No example may therefore be
                // "sentinel" itself.
                UTF8String v("sentinel");
                const bool ok = (static_cast<const Node&>(n).*get)(v);
                return Read{ok, v != "sentinel", tavrel_test::text(v)};
            },
            read1,
            read2,
            "\"" + std::string(key) + "\":\"" + read1 + "\""};
}

// Builds a row for a one-int attribute. Input and reading are the same number here, so both
// expected texts come from the inputs: in1 of -7 for "order" gives "-7" and the member "order":-7.
template <typename Node>
Attribute intAttribute(const Kind& kind, const char* key, bool (Node::*get)(int&) const,
                       void (Node::*set)(int), int in1, int in2) {
    return {kind.name + " " + key,
            key,
            Property::Number,
            false,
            kind.create,
            [=](DesignTreeNode& n, int example) { (static_cast<Node&>(n).*set)(example == 1 ? in1 : in2); },
            [=](const DesignTreeNode& n) {
                // Start value that marks an untouched argument, so it must not be used as an
                // example. The table's 12345 differs from it by sign.
                int v = -12345;
                const bool ok = (static_cast<const Node&>(n).*get)(v);
                return Read{ok, v != -12345, std::to_string(v)};
            },
            std::to_string(in1),
            std::to_string(in2),
            "\"" + std::string(key) + "\":" + std::to_string(in1)};
}

// A bool has no spare value to serve as a marker, so this row has a getter of its own. Example 1
// stores true and example 2 stores false.
inline Attribute useAsDefault(const Kind& kind) {
    return {kind.name + " useAsDefault",
            "useAsDefault",
            Property::Boolean,
            false,
            kind.create,
            [](DesignTreeNode& n, int example) { n.setUseAsDefault(example == 1); },
            [](const DesignTreeNode& n) {
                // Two probes, so that an untouched argument is told apart from a delivered value.
                bool a = true, b = false;
                // Delivered false turns a to false and delivered true turns b to true, so either
                // way touched is true. Untouched, a stays true and b stays false, which gives
                // false. The text is taken from a and so reads "true" in that case too.
                const bool ok = n.getUseAsDefault(a);
                n.getUseAsDefault(b);
                return Read{ok, !a || b, a ? "true" : "false"};
            },
            "true",
            "false",
            "\"useAsDefault\":true"};
}

// Row for the pair of ints that one setter call stores together. Its lambdas cast to the resource
// node class, so it may be given only the resource kind. The second reading stays empty, since
// that field is for one-value attributes.
inline Attribute fileResolution(const Kind& kind) {
    return {kind.name + " resolution",
            "resolution",
            Property::Number,
            true,
            kind.create,
            [](DesignTreeNode& n, int example) {
                auto& r = static_cast<DesignTreeResourceNode&>(n);
                example == 1 ? r.setFileResolution(1920, 1080) : r.setFileResolution(640, 480);
            },
            [](const DesignTreeNode& n) {
                // The examples are all positive, so -1 can only mean that nothing was written. A
                // change to either number is enough for touched.
                int a = -1, b = -1;
                const bool ok = static_cast<const DesignTreeResourceNode&>(n).getFileResolution(a, b);
                return Read{ok, a != -1 || b != -1, std::to_string(a) + "," + std::to_string(b)};
            },
            "1920,1080",
            "",
            "\"resolution\":[1920,1080]"};
}

// Builds a row for an attribute set and read as four doubles. in1 is indexed from 0 to 3 without a
// check, so it needs at least four values. The caller gives the JSON member in full, while the
// expected reading is joined with number(): {1.5, -2, 0.25, 4} reads "1.5,-2,0.25,4".
template <typename Node>
Attribute
fourNumbers(const Kind& kind, const char* key, bool (Node::*get)(double&, double&, double&, double&) const,
            void (Node::*set)(double, double, double, double), std::vector<double> in1, std::string member1) {
    return {kind.name + " " + key,
            key,
            Property::Number,
            true,
            kind.create,
            [=](DesignTreeNode& n, int example) {
                // Only the first example varies by row. The second is the same for all callers,
                // and it differs from both sets of numbers used in the table.
                if (example == 1) {
                    (static_cast<Node&>(n).*set)(in1[0], in1[1], in1[2], in1[3]);
                } else {
                    (static_cast<Node&>(n).*set)(9, 8, 7, 6);
                }
            },
            [=](const DesignTreeNode& n) {
                // Marks all four slots as unwritten. An example may hold -1 in some slots, but not
                // in all four, or a delivered value would look untouched.
                double v[4] = {-1, -1, -1, -1};
                const bool ok = (static_cast<const Node&>(n).*get)(v[0], v[1], v[2], v[3]);
                const bool touched = v[0] != -1 || v[1] != -1 || v[2] != -1 || v[3] != -1;
                return Read{ok, touched,
                            number(v[0]) + "," + number(v[1]) + "," + number(v[2]) + "," + number(v[3])};
            },
            number(in1[0]) + "," + number(in1[1]) + "," + number(in1[2]) + "," + number(in1[3]),
            "",
            member1};
}

// The camera and the bubble URN have tests of their own; "guid" and "hasThumbnail" are present from
// construction or have no setter, so they are not in the table either.
inline std::vector<Attribute> attributeTable() {
    std::vector<Attribute> table;
    // These five accessor pairs belong to the base node class, so they are repeated for each of
    // the six kinds and give the first 30 rows.
    for (const Kind& kind : nodeKinds()) {
        table.push_back(stringAttribute(kind, "status", &DesignTreeNode::getStatus,
                                        &DesignTreeNode::setStatus, "pending", "pending", "success",
                                        "success"));
        // The percent sign checks that the text is passed on as it is and not used as a format
        // string.
        table.push_back(stringAttribute(kind, "progress", &DesignTreeNode::getProgress,
                                        &DesignTreeNode::setProgress, "50% done", "50% done", "complete",
                                        "complete"));
        table.push_back(stringAttribute(kind, "channel", &DesignTreeNode::getChannel,
                                        &DesignTreeNode::setChannel, "beta", "beta", "", ""));
        table.push_back(
            intAttribute(kind, "order", &DesignTreeNode::getOrder, &DesignTreeNode::setOrder, -7, 12345));
        table.push_back(useAsDefault(kind));
    }
    // A named copy, because the references below point into it; taken from a temporary vector they
    // would dangle at once. The rows copy what they need, so the vector may go when the function
    // returns.
    const std::vector<Kind> kinds = nodeKinds();
    const Kind& folder = kinds[0];
    const Kind& resource = kinds[1];
    const Kind& g2 = kinds[2];
    const Kind& g3 = kinds[3];
    const Kind& v2 = kinds[4];
    const Kind& v3 = kinds[5];

    table.push_back(stringAttribute(folder, "role", &DesignTreeFolderNode::getRole,
                                    &DesignTreeFolderNode::setRole, "viewables", "viewables", "other",
                                    "other"));
    table.push_back(stringAttribute(resource, "role", &DesignTreeResourceNode::getRole,
                                    &DesignTreeResourceNode::setRole, "graphics", "graphics", "thumbnail",
                                    "thumbnail"));
    table.push_back(stringAttribute(resource, "id", &DesignTreeResourceNode::getID,
                                    &DesignTreeResourceNode::setID, "res-1", "res-1", "res-2", "res-2"));
    // Backslashes are expected to become slashes, and a leading "./" to stay as it is.
    table.push_back(stringAttribute(resource, "urn", &DesignTreeResourceNode::getURN,
                                    &DesignTreeResourceNode::setURN, "urn:x\\dir\\a.bin", "urn:x/dir/a.bin",
                                    "./b.bin", "./b.bin"));
    table.push_back(stringAttribute(resource, "mime", &DesignTreeResourceNode::getMIMEType,
                                    &DesignTreeResourceNode::setMIMEType, "image/png", "image/png",
                                    "application/veltrane-qel", "application/veltrane-qel"));
    // Both ends of the int range, so the first example must be written as 2147483647 without loss.
    table.push_back(intAttribute(resource, "size", &DesignTreeResourceNode::getFileSize,
                                 &DesignTreeResourceNode::setFileSize, INT_MAX, INT_MIN));
    table.push_back(fileResolution(resource));

    // The two geometry kinds have the same four attributes but are cast to different classes. A
    // type cannot be chosen at run time, so each branch names its own G and repeats the calls.
    for (const Kind* g : {&g2, &g3}) {
        const bool flat = g == &g2;
        if (flat) {
            using G = DesignTreeGeometry2dNode;
            table.push_back(
                stringAttribute(*g, "units", &G::getUnits, &G::setUnits, "mm", "mm", "inch", "inch"));
            // Covers a relative path with a leading ".\" and an absolute one that mixes both
            // separators. Only the separators change; the start of the path stays.
            table.push_back(stringAttribute(*g, "intermediateFile", &G::getIntermediateFile,
                                            &G::setIntermediateFile, ".\\out\\sheet.f2d", "./out/sheet.f2d",
                                            "/abs\\b.f2d", "/abs/b.f2d"));
            table.push_back(stringAttribute(*g, "intermediateID", &G::getIntermediateID,
                                            &G::setIntermediateID, "i-1", "i-1", "i-2", "i-2"));
            table.push_back(stringAttribute(*g, "viewableID", &G::getViewableID, &G::setViewableID, "vw-1",
                                            "vw-1", "vw-2", "vw-2"));
        } else {
            using G = DesignTreeGeometry3dNode;
            table.push_back(
                stringAttribute(*g, "units", &G::getUnits, &G::setUnits, "mm", "mm", "inch", "inch"));
            // A path that climbs to the parent folder must keep its "..": "..\model.svf" reads
            // back as "../model.svf".
            table.push_back(stringAttribute(*g, "intermediateFile", &G::getIntermediateFile,
                                            &G::setIntermediateFile, "..\\model.svf", "../model.svf", "m.svf",
                                            "m.svf"));
            table.push_back(stringAttribute(*g, "intermediateID", &G::getIntermediateID,
                                            &G::setIntermediateID, "i-1", "i-1", "i-2", "i-2"));
            table.push_back(stringAttribute(*g, "viewableID", &G::getViewableID, &G::setViewableID, "vw-1",
                                            "vw-1", "vw-2", "vw-2"));
        }
    }
    // Has a negative number and two fractions, all exact in binary, so the text can be compared
    // without a tolerance.
    table.push_back(fourNumbers(g2, "viewtransform", &DesignTreeGeometry2dNode::getViewToModelTransform,
                                &DesignTreeGeometry2dNode::setViewToModelTransform, {1.5, -2, 0.25, 4},
                                "\"viewtransform\":[1.5,-2,0.25,4]"));
    // Whole doubles must be written without a decimal point, as 210 and not 210.0.
    table.push_back(fourNumbers(v2, "viewbox", &DesignTreeView2dNode::getViewBox,
                                &DesignTreeView2dNode::setViewBox, {0, 0, 210, 297},
                                "\"viewbox\":[0,0,210,297]"));
    table.push_back(stringAttribute(v3, "set", &DesignTreeView3dNode::getSetName,
                                    &DesignTreeView3dNode::setSetName, "Front views", "Front views", "Back",
                                    "Back"));
    // 48 rows in all: 30 shared ones, 7 for folder and resource, 8 for the geometry kinds and 3
    // for the transform, view box and set name. The round trip test uses a row's position as its
    // child index, so the order must be the same on each call.
    return table;
}

} // namespace tavrel_tree_test
