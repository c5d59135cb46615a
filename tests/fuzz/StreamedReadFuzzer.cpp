// SPDX-License-Identifier: MIT
// Reads the input three ways: from the whole parse, in pieces of one byte (every node object read member
// by member), and so on two threads with runs cut at every element. The three trees must hold the same
// nodes, properties and messages in the same order, and the pieces must take every text the whole parse
// takes but those with an escape (in a member name, or a \u escape that is not hexadecimal) or a number
// longer than 63 characters, which the walk of the grammar refuses as cJSON 1.7.15 as released does.

#include "document/ByteOrderMark.h"
#include "document/DocumentText.h"
#include "document/StreamedRead.h"
#include "tree/DesignTreeNodeImp.h"

#include <tavrel/Tavrel.h>

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace veltrane::tessary::tavrel;

void require(bool condition) {
    if (!condition) std::abort();
}

bool same(const UTF8String& a, const UTF8String& b) {
    return a.length() == b.length() && std::memcmp(a.value(), b.value(), a.length()) == 0;
}

void requireSameProperty(const Property& a, const Property& b) {
    UTF8String x, y;
    a.getID(x);
    b.getID(y);
    require(same(x, y));
    // A node that names no GUID gets a fresh one on each read.
    const bool guid = x == "guid";
    a.getSection(x);
    b.getSection(y);
    require(same(x, y));
    require(a.getType() == b.getType() && a.size() == b.size());
    for (int i = 0; i < a.size() && !guid; ++i) switch (a.getType()) {
        case Property::String:
            static_cast<const StringProperty&>(a).getValue(x, i);
            static_cast<const StringProperty&>(b).getValue(y, i);
            require(same(x, y));
            break;
        case Property::Number: {
            const double p = static_cast<const NumberProperty&>(a).getValue(i);
            const double q = static_cast<const NumberProperty&>(b).getValue(i);
            require(std::memcmp(&p, &q, sizeof p) == 0);
            break;
        }
        case Property::Boolean:
            require(static_cast<const BooleanProperty&>(a).getValue(i) ==
                    static_cast<const BooleanProperty&>(b).getValue(i));
            break;
        case Property::Null:
            break;
        }
}

void requireSameTree(const DesignTreeNode& a, const DesignTreeNode& b) {
    require(a.getType() == b.getType());
    require(a.numberOfProperties() == b.numberOfProperties());
    for (int i = 0; i < a.numberOfProperties(); ++i)
        requireSameProperty(*a.getProperty(i), *b.getProperty(i));
    require(a.numberOfMessages() == b.numberOfMessages());
    for (int i = 0; i < a.numberOfMessages(); ++i) {
        DesignTreeNode::MessageType s = DesignTreeNode::Info, t = DesignTreeNode::Info;
        UTF8String x[4], y[4];
        require(a.getMessage(i, s, x[0], x[1], x[2], x[3]) && b.getMessage(i, t, y[0], y[1], y[2], y[3]));
        require(s == t);
        for (int k = 0; k < 4; ++k) require(same(x[k], y[k]));
    }
    require(a.numberOfChildren() == b.numberOfChildren());
    for (int i = 0; i < a.numberOfChildren(); ++i) requireSameTree(*a.getChild(i), *b.getChild(i));
}

// A run of the characters cJSON copies of a number longer than the 63 it once did.
bool longNumberRun(const std::string& json) {
    std::size_t run = 0;
    for (char c : json) {
        run = std::strchr("0123456789+-eE.", c) && c ? run + 1 : 0;
        if (run > 63) return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // What the document hands its reader: the leading marks dropped, a zero-terminated text.
    std::string json(reinterpret_cast<const char*>(data), size);
    json.erase(0, byteOrderMarkLength(json.data(), json.size()));
    std::unique_ptr<cJSON, void (*)(cJSON*)> items(parseDocument(json.c_str()), cJSON_Delete);
    Tavrel whole{UTF8String("")}, pieces{UTF8String("")}, threads{UTF8String("")};
    if (items) DesignTreeNodeImp::of(&whole)->nodeFromJSON(items->child);
    const bool inPieces =
        StreamedRead::read(*DesignTreeNodeImp::of(&pieces), json.c_str(), json.size(), 1, 1);
    const bool onThreads =
        StreamedRead::read(*DesignTreeNodeImp::of(&threads), json.c_str(), json.size(), 2, 1, 1);
    require(inPieces == onThreads);
    require(!inPieces || items);
    require(inPieces || !items || json.find('\\') != std::string::npos || longNumberRun(json));
    if (!inPieces) return 0;
    requireSameTree(whole, pieces);
    requireSameTree(whole, threads);
    return 0;
}
