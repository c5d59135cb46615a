// SPDX-License-Identifier: MIT
#pragma once

// A valid document keeps its user's data through a read and a save: when the writer's report finds nothing
// that would not read back, the text written from a tree read (W1) reads back to the same tree: every node
// of its kind in its place, and on each node every property by section and identifier, with its kind and
// values (namesakes of one section in their order). Shared by the round-trip fuzzer and the robustness
// tests.

#include <tavrel/Tavrel.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace tavrel_fuzz::keep_oracle {

using veltrane::tessary::core::string::UTF8String;
using veltrane::tessary::tavrel::BooleanProperty;
using veltrane::tessary::tavrel::DesignTreeNode;
using veltrane::tessary::tavrel::DocumentReport;
using veltrane::tessary::tavrel::NumberProperty;
using veltrane::tessary::tavrel::Property;
using veltrane::tessary::tavrel::StringProperty;
using veltrane::tessary::tavrel::Tavrel;

struct Check {
    bool compared = false; // the input read and the writer's report was clean
    std::string lost;      // empty when everything came back; else the first difference
};

namespace detail {

inline std::string str(const UTF8String& s) { return std::string(s.value(), s.length()); }

// A property's kind and values as one text: numbers by their bits.
inline std::string valueOf(const Property& property) {
    std::string out = std::to_string(property.getType()) + ":";
    for (int i = 0; i < property.size(); ++i) {
        switch (property.getType()) {
        case Property::String: {
            UTF8String value;
            static_cast<const StringProperty&>(property).getValue(value, i);
            out += std::to_string(value.length()) + "=" + str(value);
            break;
        }
        case Property::Number: {
            const double value = static_cast<const NumberProperty&>(property).getValue(i);
            std::uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            out += std::to_string(bits);
            break;
        }
        case Property::Boolean:
            out += static_cast<const BooleanProperty&>(property).getValue(i) ? "t" : "f";
            break;
        case Property::Null:
            out += "n";
            break;
        }
        out += ",";
    }
    return out;
}

using Properties = std::map<std::pair<std::string, std::string>, std::vector<std::string>>;

inline Properties propertiesOf(const DesignTreeNode& node) {
    Properties all;
    for (int i = 0; i < node.numberOfProperties(); ++i) {
        const Property& property = *node.getProperty(i);
        UTF8String id, section;
        property.getID(id);
        property.getSection(section);
        all[{str(section), str(id)}].push_back(valueOf(property));
    }
    return all;
}

inline std::string compare(const DesignTreeNode& a, const DesignTreeNode& b, const std::string& path) {
    if (a.getType() != b.getType()) return path + ": another kind";
    const Properties pa = propertiesOf(a), pb = propertiesOf(b);
    for (const auto& [key, values] : pa) {
        const auto other = pb.find(key);
        if (other == pb.end()) return path + ": " + key.first + "/" + key.second + " is gone";
        if (other->second != values) return path + ": " + key.first + "/" + key.second + " changed";
    }
    if (pa.size() != pb.size()) return path + ": a property appeared";
    if (a.numberOfChildren() != b.numberOfChildren()) return path + ": another number of children";
    for (int i = 0; i < a.numberOfChildren(); ++i) {
        const std::string lost =
            compare(*a.getChild(i), *b.getChild(i), path + "/children[" + std::to_string(i) + "]");
        if (!lost.empty()) return lost;
    }
    return std::string();
}

} // namespace detail

inline Check check(const UTF8String& input) {
    Check result;
    Tavrel first(input);
    if (!first.openForRead()) return result;
    DocumentReport report;
    first.setReport(&report);
    UTF8String written;
    if (!first.toJSON(written) || report.numberOfFindings() > 0) return result;
    first.setReport(nullptr);
    result.compared = true;
    Tavrel second(written);
    if (!second.openForRead()) {
        result.lost = "W1 does not read";
        return result;
    }
    result.lost = detail::compare(first, second, "");
    return result;
}

} // namespace tavrel_fuzz::keep_oracle
