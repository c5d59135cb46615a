// SPDX-License-Identifier: MIT
#pragma once

// Write and read must settle: for a text that reads, the text written from its tree (W1) is read and written
// again (W2), and once more (W3); W3 must equal W2 byte for byte. Every finite number of the tree read from
// the input must come back from W1 with the same bits. Shared by the round-trip fuzzer and the robustness
// tests.
//
// One step is not always enough by the format's own rules (an internal property named like a structure
// member, a number JSON cannot hold), so W1 itself is not compared. A tree in which a later "type" or "role"
// member changed a node's kind word is refused by the writer (readers would drop the node): that is no
// failure. One case never settles: a string array
// given for an attribute the node's constructor already made is appended to the constructor's value and
// gains values at every round trip. Such texts are skipped.

#include <tavrel/Tavrel.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavrel_fuzz {

using veltrane::tessary::core::string::UTF8String;
using veltrane::tessary::tavrel::DesignTreeNode;
using veltrane::tessary::tavrel::DocumentError;
using veltrane::tessary::tavrel::NumberProperty;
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
        UTF8String id, section;
        property->getID(id);
        property->getSection(section);
        if (section == Property::sInternal && isConstructorAttribute(id, root)) return true;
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
        Refused,      // the writer refuses the tree read: readers would drop one of its nodes, and it says so
        // Failures:
        NotWritten,    // a tree read from a text cannot be written
        NotReadBack,   // a written text does not read
        NumberChanged, // a finite number read back from W1 with other bits
        Unsettled      // W3 differs from W2
    };
    Outcome outcome = NotADocument;
    UTF8String w1, w2, w3;

    bool failed() const { return outcome >= NotWritten; }
};

namespace detail {

inline bool sameBits(double a, double b) {
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

inline bool sameId(const Property& a, const Property& b) {
    UTF8String idA, idB;
    a.getID(idA);
    b.getID(idB);
    return idA == idB;
}

inline bool sameProperty(const Property& a, const Property& b) {
    UTF8String sectionA, sectionB;
    a.getSection(sectionA);
    b.getSection(sectionB);
    return sameId(a, b) && sectionA == sectionB;
}

// Whether every finite number of `a`'s subtree has the same bits in `b`'s. The first step may drop what the
// format cannot hold (a non-finite number, an internal property named like a structure member, a child whose
// type changed), and properties that share an identifier may merge by the reader's find-or-create rule once
// the writer has put their sections in its own order; so only a number property whose identifier no other
// property of its node has is compared, with the property of that section and identifier in `b`. Children
// pair by type and GUID in order; what has no partner is not compared.
inline bool numbersKept(const DesignTreeNode& a, const DesignTreeNode& b) {
    for (int i = 0; i < a.numberOfProperties(); ++i) {
        const Property& pa = *a.getProperty(i);
        if (pa.getType() != Property::Number) continue;
        int namesakes = 0;
        for (int k = 0; k < a.numberOfProperties(); ++k) namesakes += sameId(*a.getProperty(k), pa);
        if (namesakes > 1) continue;
        const Property* pb = nullptr;
        for (int k = 0; k < b.numberOfProperties() && !pb; ++k)
            if (sameProperty(*b.getProperty(k), pa)) pb = b.getProperty(k);
        if (!pb || pb->getType() != Property::Number || pb->size() != pa.size()) continue;
        const auto& na = static_cast<const NumberProperty&>(pa);
        const auto& nb = static_cast<const NumberProperty&>(*pb);
        for (int v = 0; v < na.size(); ++v)
            if (std::isfinite(na.getValue(v)) && !sameBits(na.getValue(v), nb.getValue(v))) return false;
    }
    int next = 0;
    for (int i = 0; i < a.numberOfChildren(); ++i) {
        const DesignTreeNode& ca = *a.getChild(i);
        UTF8String guidA, guidB;
        ca.getGUID(guidA);
        for (int k = next; k < b.numberOfChildren(); ++k) {
            const DesignTreeNode& cb = *b.getChild(k);
            cb.getGUID(guidB);
            if (cb.getType() != ca.getType() || guidB != guidA) continue;
            if (!numbersKept(ca, cb)) return false;
            next = k + 1;
            break;
        }
    }
    return true;
}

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
            // A later "type" or "role" member can make a node that the next read would drop: the writer
            // refuses such a tree rather than lose the node unseen.
            result.outcome = document.getError() == DocumentError::NodeDropped ? RoundTrip::Refused
                                                                               : RoundTrip::NotWritten;
            return result;
        }
        Tavrel again(result.w1);
        if (!again.openForRead()) {
            result.outcome = RoundTrip::NotReadBack;
            return result;
        }
        if (!again.toJSON(result.w2)) {
            result.outcome = RoundTrip::NotWritten;
            return result;
        }
        result.outcome = detail::numbersKept(document, again) ? RoundTrip::Settled : RoundTrip::NumberChanged;
    }
    if (result.outcome == RoundTrip::Settled) result.outcome = detail::rewrite(result.w2, result.w3);
    if (result.outcome == RoundTrip::Settled && result.w3 != result.w2) result.outcome = RoundTrip::Unsettled;
    return result;
}

} // namespace tavrel_fuzz
