// SPDX-License-Identifier: MIT
#include "document/WrittenShape.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace veltrane::tessary::tavrel {

// Works out how deep a node's written object nests and groups its user properties by section.
// depth() rates one member, and deepestNesting() takes the maximum over the walk in
// forEachWrittenMember, which itself builds a WrittenSections to go section by section.
// WrittenSections keeps pointers into the node, so the node must stay unchanged while it is used.
int WrittenMember::depth() const {
    // Where members sit: in the node's object, in "messages" or "properties", in a section.
    constexpr int inObject = 0, inList = 1, inSection = 2;
    switch (kind) {
    case Attribute:
        return inObject + isArray();
    case Messages:
    case Properties:
    case Children:
        return inObject + 1;
    case Message: {
        // Only a message with arguments has its text in an array: 1 + 1 + 1 = 3 with them, 2
        // without.
        bool nested = false;
        forEachMessagePart(*message, word,
                           [&nested](const MessagePart& part) { nested = nested || part.element >= 0; });
        return inList + 1 + nested;
    }
    case Section:
        return inList + 1;
    case SectionProperty:
        return inSection + isArray();
    case UnwrittenMessage:
        break;
    }
    return inObject;
}

int deepestNesting(const DesignTreeNodeImp& node) {
    int deepest = 0;
    forEachWrittenMember(
        node, [&deepest](const WrittenMember& member) { deepest = std::max(deepest, member.depth()); });
    return deepest;
}

WrittenSections::WrittenSections(const DesignTreeNodeImp& node) {
    constexpr std::size_t fewSections = 8;
    std::unordered_map<std::string_view, std::size_t> sectionIndex; // filled once there are many
    const auto textOf = [](const UTF8String& text) { return std::string_view(text.value(), text.length()); };
    for (const Property* property : node.properties) {
        const UTF8String& section = DesignTreeNodeImp::of(property)->section;
        if (section == DesignTreeNodeImp::internalSection()) continue;
        // The first eight sections are found by linear search; the next user property after that,
        // even one of a known section, switches to the map.
        if (names.size() < fewSections) {
            bool known = false;
            for (const UTF8String* seen : names) known = known || *seen == section;
            if (!known) names.push_back(&section);
            continue;
        }
        if (sectionIndex.empty())
            for (std::size_t i = 0; i < names.size(); ++i) sectionIndex.emplace(textOf(*names[i]), i);
        if (sectionIndex.emplace(textOf(section), names.size()).second) names.push_back(&section);
    }
    // `sorted` stays empty here, which tells forEach to scan the node's properties once per
    // section.
    if (sectionIndex.empty()) return;
    // A counting sort keeps each section's properties in their order.
    starts.assign(names.size() + 1, 0);
    std::vector<std::size_t> sectionOf;
    sectionOf.reserve(node.properties.size());
    for (const Property* property : node.properties) {
        const PropertyImpl& imp = *DesignTreeNodeImp::of(property);
        if (imp.section == DesignTreeNodeImp::internalSection()) continue;
        sectionOf.push_back(sectionIndex.find(textOf(imp.section))->second);
        // Counting one slot up lets the running sum yield starts: sizes 2, 1, 3 become 0, 2, 3, 6.
        ++starts[sectionOf.back() + 1];
    }
    for (std::size_t s = 1; s < starts.size(); ++s) starts[s] += starts[s - 1];
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    sorted.resize(sectionOf.size());
    std::size_t k = 0;
    for (const Property* property : node.properties) {
        const PropertyImpl& imp = *DesignTreeNodeImp::of(property);
        if (imp.section == DesignTreeNodeImp::internalSection()) continue;
        // `k` follows `sectionOf`, so this loop must skip exactly the properties the counting loop
        // skipped.
        sorted[next[sectionOf[k++]]++] = &imp;
    }
}

} // namespace veltrane::tessary::tavrel
