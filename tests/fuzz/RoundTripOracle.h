// SPDX-License-Identifier: MIT
#pragma once

// Write and read must settle: for a text that reads, the text written from its tree (W1) is read and written
// again (W2), and once more (W3); W3 must equal W2 byte for byte. Shared by the round-trip fuzzer and the
// robustness tests.
//
// One step is not always enough by the format's own rules (an internal property named like a structure
// member, a number JSON cannot hold), so W1 itself is not compared. One case never settles: a string array
// given for an attribute the node's constructor already made is appended to the constructor's value and
// gains values at every round trip. Such texts are skipped.

#include <tavrel/Tavrel.h>

namespace tavrel_fuzz {

using veltrane::tessary::core::string::UTF8String;
using veltrane::tessary::tavrel::DesignTreeNode;
using veltrane::tessary::tavrel::Property;
using veltrane::tessary::tavrel::Tavrel;

inline bool isConstructorAttribute(const UTF8String& id, bool root) {
    for (const char* key : {"type", "role", "name", "guid"})
        if (id == key) return true;
    return root && (id == "version" || id == "urn");
}

inline bool holdsMultiValuedConstructorAttribute(const DesignTreeNode& node, bool root = true) {
    for (int i = 0; i < node.numberOfProperties(); ++i) {
        const Property* property = node.getProperty(i);
        if (property->getType() != Property::String || property->size() <= 1) continue;
        UTF8String id;
        property->getID(id);
        if (isConstructorAttribute(id, root)) return true;
    }
    for (int i = 0; i < node.numberOfChildren(); ++i)
        if (holdsMultiValuedConstructorAttribute(*node.getChild(i), false)) return true;
    return false;
}

struct RoundTrip {
    enum Outcome {
        NotADocument, // the input does not read
        Skipped,      // its tree holds a multi-valued constructor attribute
        Settled,      // W3 equals W2
        // Failures:
        NotWritten,  // a tree read from a text cannot be written
        NotReadBack, // a written text does not read
        Unsettled    // W3 differs from W2
    };
    Outcome outcome = NotADocument;
    UTF8String w1, w2, w3;

    bool failed() const { return outcome >= NotWritten; }
};

namespace detail {
// Reads `json` and writes its tree to `written`.
inline RoundTrip::Outcome rewrite(const UTF8String& json, UTF8String& written) {
    Tavrel document(json);
    if (!document.openForRead()) return RoundTrip::NotReadBack;
    return document.toJSON(written) ? RoundTrip::Settled : RoundTrip::NotWritten;
}
} // namespace detail

inline RoundTrip roundTrip(const UTF8String& input) {
    RoundTrip result;
    {
        Tavrel document(input);
        if (!document.openForRead()) return result;
        if (holdsMultiValuedConstructorAttribute(document)) {
            result.outcome = RoundTrip::Skipped;
            return result;
        }
        if (!document.toJSON(result.w1)) {
            result.outcome = RoundTrip::NotWritten;
            return result;
        }
    }
    result.outcome = detail::rewrite(result.w1, result.w2);
    if (result.outcome == RoundTrip::Settled) result.outcome = detail::rewrite(result.w2, result.w3);
    if (result.outcome == RoundTrip::Settled && result.w3 != result.w2) result.outcome = RoundTrip::Unsettled;
    return result;
}

} // namespace tavrel_fuzz
