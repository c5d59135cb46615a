// SPDX-License-Identifier: MIT
#include "tree/TreeIndex.h"

#include "platform/KeyedHash.h"
#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"
#include "tree/PropertyImpl.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace veltrane::tessary::tavrel {

// Keyed: the identifiers, sections and GUIDs come from documents, which could otherwise choose texts whose
// unseeded hashes collide and make every lookup a walk of one long bucket. The key exists once an index
// does (TreeIndex::of draws it first).
std::size_t TreeIndex::TextHash::operator()(const UTF8String& text) const noexcept {
    return static_cast<std::size_t>(KeyedHash::process()(text.value(), text.length()));
}

std::size_t TreeIndex::SectionKeyHash::operator()(const SectionKey& key) const noexcept {
    const KeyedHash& hash = KeyedHash::process();
    const std::uint64_t id = hash(key.id.value(), key.id.length());
    return static_cast<std::size_t>(id ^ (hash(key.section->value(), key.section->length()) +
                                          0x9E3779B97F4A7C15u + (id << 6) + (id >> 2)));
}

TreeIndex& TreeIndex::of(const DesignTreeNodeImp& node) {
    BlockArena& arena = *node.arena;
    if (!arena.index) {
        KeyedHash::process(); // may throw: before anything is hashed
        arena.index = new TreeIndex;
    }
    return *arena.index;
}

TreeIndex* TreeIndex::existing(const DesignTreeNodeImp& node) { return node.arena->index; }

const Property* TreeIndex::findInSection(const DesignTreeNodeImp& node, const UTF8String& id,
                                         const UTF8String& section) {
    Sections& index = sections[&node];
    Property* const* slots = node.properties.data();
    // Lists grow at the end: entering the new properties keeps the first of each pair first.
    for (; index.entered < node.properties.slots(); ++index.entered) {
        if (!slots[index.entered]) continue;
        const PropertyImpl& property = *DesignTreeNodeImp::of(slots[index.entered]);
        if (!index.first
                 .try_emplace(SectionKey{property.id, &property.section},
                              static_cast<std::uint32_t>(index.entered + index.base))
                 .second)
            ++index.later;
    }
    const auto found = index.first.find(SectionKey{id, &section});
    return found == index.first.end() ? nullptr : slots[found->second - index.base];
}

bool TreeIndex::canFindByGUID(const DesignTreeNodeImp& node) const { return guidsBuilt || node.ownsArena; }

DesignTreeNode* TreeIndex::findByGUID(const DesignTreeNodeImp& node, const UTF8String& guid) {
    fileGUIDs(node);
    const bool wholeTree = node.ownsArena;
    // The tree's first node with the GUID, once known, is kept right by every filing and removal: a search
    // takes constant time however many nodes share the GUID (copied nodes keep theirs).
    const auto known = firstWithGUID.find(guid);
    if (known != firstWithGUID.end() && (wholeTree || below(known->second, &node)))
        return filed.at(known->second).handle;
    const DesignTreeNodeImp* best = nullptr;
    const DesignTreeNodeImp* first = nullptr;
    const auto range = byGUID.equal_range(guid);
    for (auto candidate = range.first; candidate != range.second; ++candidate) {
        const DesignTreeNodeImp* found = candidate->second;
        if (!first || before(found, first)) first = found;
        if ((wholeTree || below(found, &node)) && (!best || before(found, best))) best = found;
    }
    if (first) firstWithGUID.emplace(guid, first);
    return best ? filed.at(best).handle : nullptr;
}

void TreeIndex::fileGUIDs(const DesignTreeNodeImp& node) {
    try {
        if (!guidsBuilt) {
            // Only from the root (canFindByGUID): a node does not know its parent.
            std::vector<const DesignTreeNodeImp*> work{&node};
            // The stack visits nodes in no particular sibling order, which does no harm: before()
            // decides by the recorded positions, not by the order of filing.
            while (!work.empty()) {
                const DesignTreeNodeImp* parent = work.back();
                work.pop_back();
                for (std::size_t i = 0; i < parent->children.size(); ++i) {
                    file(parent, parent->children[i], static_cast<std::uint32_t>(i));
                    work.push_back(DesignTreeNodeImp::of(parent->children[i]));
                }
            }
            guidsBuilt = true;
        } else {
            for (const Pending& appended : pending) file(appended.parent, appended.child, appended.position);
        }
        pending.clear();
    } catch (...) {
        // A half-filed tree would answer that a node is absent when it was merely not reached, so
        // everything is dropped before the exception goes on.
        forgetGUIDs();
        throw;
    }
}

void TreeIndex::forgetGUIDs() noexcept {
    guidsBuilt = false;
    filed.clear();
    byGUID.clear();
    firstWithGUID.clear();
    bySource.clear();
    pending.clear();
    removedFrom.clear();
}

void TreeIndex::file(const DesignTreeNodeImp* parent, DesignTreeNode* child, std::uint32_t position) {
    const DesignTreeNodeImp* node = DesignTreeNodeImp::of(child);
    Filed& entry =
        filed.emplace(node, Filed{child, parent, position, false, UTF8String(), nullptr}).first->second;
    fileUnderGUID(node, entry);
}

void TreeIndex::fileUnderGUID(const DesignTreeNodeImp* node, Filed& entry) {
    // As getGUID finds it: value 0 of the first "guid" property, when that is a string property.
    static const UTF8String key(keys::guid);
    const Property* property = node->attributeProperty(key);
    entry.hasGUID = false;
    entry.source = nullptr;
    if (!property || property->getType() != Property::String) return;
    const auto& strings = static_cast<const StringPropertyImpl&>(*DesignTreeNodeImp::of(property));
    entry.source = &strings;
    bySource[entry.source] = node;
    if (strings.count == 0) return;
    entry.hasGUID = true;
    entry.guid = strings[0];
    byGUID.emplace(entry.guid, node);
    // A node filed before the known first (a child appended to an earlier node) is the first now.
    const auto known = firstWithGUID.find(entry.guid);
    if (known != firstWithGUID.end() && before(node, known->second)) known->second = node;
}

void TreeIndex::dropFromGUID(const DesignTreeNodeImp* node, Filed& entry) noexcept {
    if (entry.source) bySource.erase(entry.source);
    if (entry.hasGUID) {
        // The first with the GUID is found again by the next search.
        const auto known = firstWithGUID.find(entry.guid);
        if (known != firstWithGUID.end() && known->second == node) firstWithGUID.erase(known);
        const auto range = byGUID.equal_range(entry.guid);
        for (auto at = range.first; at != range.second; ++at)
            if (at->second == node) {
                byGUID.erase(at);
                break;
            }
    }
    entry.hasGUID = false;
    entry.source = nullptr;
}

void TreeIndex::unfile(const DesignTreeNodeImp* node) noexcept {
    const auto entry = filed.find(node);
    if (entry == filed.end()) return;
    dropFromGUID(node, entry->second);
    filed.erase(entry);
}

void TreeIndex::refile(const DesignTreeNodeImp* node) noexcept {
    const auto entry = filed.find(node);
    if (entry == filed.end()) return; // the root, or a node not filed yet: it is filed as it is then
    dropFromGUID(node, entry->second);
    try {
        fileUnderGUID(node, entry->second);
    } catch (...) {
        forgetGUIDs();
    }
}

bool TreeIndex::below(const DesignTreeNodeImp* node, const DesignTreeNodeImp* ancestor) const {
    // Climbs from parent to parent and stops at the root, which has no entry. A node does not
    // count as below itself, because the comparison starts with its parent.
    for (auto entry = filed.find(node); entry != filed.end(); entry = filed.find(entry->second.parent))
        if (entry->second.parent == ancestor) return true;
    return false;
}

bool TreeIndex::before(const DesignTreeNodeImp* a, const DesignTreeNodeImp* b) const {
    // The paths from the root, compared from the top: the first fork decides by position, and an
    // ancestor comes before its descendants.
    const auto path = [this](const DesignTreeNodeImp* node) {
        std::vector<const Filed*> steps;
        for (auto entry = filed.find(node); entry != filed.end(); entry = filed.find(entry->second.parent))
            steps.push_back(&entry->second);
        return steps;
    };
    const std::vector<const Filed*> pathA = path(a), pathB = path(b);
    auto stepA = pathA.rbegin(), stepB = pathB.rbegin();
    // Until the first difference both paths share their ancestors, so the differing steps are
    // siblings and their positions can be compared. With children A at 0 and B at 1, a node X
    // under A comes before B, as 0 < 1. A against X runs out of steps on A's side first, so A
    // comes before X; a node against itself gives false.
    for (; stepA != pathA.rend() && stepB != pathB.rend(); ++stepA, ++stepB)
        if (*stepA != *stepB) return (*stepA)->position < (*stepB)->position;
    return stepA == pathA.rend() && stepB != pathB.rend();
}

void TreeIndex::childAppended(const DesignTreeNodeImp& parent, DesignTreeNode* child) noexcept {
    if (!guidsBuilt) return;
    try {
        std::uint32_t position = static_cast<std::uint32_t>(parent.children.size() - 1);
        if (!removedFrom.empty()) {
            const auto removed = removedFrom.find(&parent);
            if (removed != removedFrom.end()) position += removed->second;
        }
        pending.push_back(Pending{&parent, child, position});
    } catch (...) {
        forgetGUIDs(); // the root's next search files the tree again
    }
}

void TreeIndex::guidWritten(const PropertyImpl& property) noexcept {
    const auto source = bySource.find(&property);
    // The node pointer is passed by value, which matters because refiling erases the very bySource
    // entry it was read from.
    if (source != bySource.end()) refile(source->second);
}

void TreeIndex::guidMayChange(const DesignTreeNodeImp& node) noexcept { refile(&node); }

void TreeIndex::propertyRemoved(const DesignTreeNodeImp& node, std::size_t slot, bool leavesGap) noexcept {
    const auto found = sections.find(&node);
    if (found == sections.end()) return;
    Sections& index = found->second;
    if (slot >= index.entered) return; // not entered: the others keep their positions
    Property* const* slots = node.properties.data();
    // The base stays below half the range, so that a position plus it never wraps.
    if (!leavesGap && ((slot != 0 && slot + 1 != node.properties.slots()) || index.base >= UINT32_MAX / 2)) {
        sections.erase(found);
        return;
    }
    const PropertyImpl& gone = *DesignTreeNodeImp::of(slots[slot]);
    const auto key = index.first.find(SectionKey{gone.id, &gone.section});
    if (key->second - index.base != slot) {
        --index.later; // behind the first of its identifier and section
    } else {
        // The key refers to the texts of the property that goes: the next of its identifier and section
        // (only the first can have one) is filed under its own.
        index.first.erase(key);
        for (std::size_t next = slot + 1; index.later != 0 && next < index.entered; ++next) {
            if (!slots[next]) continue;
            const PropertyImpl& property = *DesignTreeNodeImp::of(slots[next]);
            if (property.id == gone.id && property.section == gone.section) {
                try {
                    index.first.emplace(SectionKey{property.id, &property.section},
                                        static_cast<std::uint32_t>(next + index.base));
                } catch (...) {
                    sections.erase(found); // entered again at the next lookup
                    return;
                }
                --index.later;
                break;
            }
        }
    }
    if (leavesGap) return;
    --index.entered;
    if (slot == 0) ++index.base;
}

void TreeIndex::propertiesCompacting(const DesignTreeNodeImp& node) noexcept {
    const auto found = sections.find(&node);
    if (found == sections.end()) return;
    Sections& index = found->second;
    const auto& list = node.properties;
    for (auto& entry : index.first) {
        const std::size_t slot = entry.second - index.base;
        entry.second = static_cast<std::uint32_t>(slot - list.gapsBefore(slot) + index.base);
    }
    index.entered -= list.gapsBefore(index.entered);
}

void TreeIndex::childrenRemoved(const DesignTreeNodeImp& parent, std::size_t first, std::size_t count,
                                const std::vector<DesignTreeNode*>& gone) noexcept {
    if (!guidsBuilt) {
        // Nothing filed; the section indexes of the gone nodes go all the same.
        for (DesignTreeNode* node : gone) sections.erase(DesignTreeNodeImp::of(node));
        return;
    }
    // The nodes appended since the last search may be among the gone ones: file them first.
    try {
        fileGUIDs(parent);
    } catch (...) {
        // Forgotten: the root's next search files the tree again.
    }
    for (DesignTreeNode* node : gone) {
        const DesignTreeNodeImp* imp = DesignTreeNodeImp::of(node);
        unfile(imp);
        sections.erase(imp);
        removedFrom.erase(imp);
    }
    if (!guidsBuilt || count == 0) return;
    // The numbers stay within 32 bits: the list holds at most UINT32_MAX / 2 items, and a parent that has
    // lost as many has its children numbered afresh, once in that many removals.
    const auto at = removedFrom.find(&parent);
    const std::uint32_t lost = at == removedFrom.end() ? 0 : at->second;
    if (count <= UINT32_MAX / 2 - lost) {
        try {
            removedFrom[&parent] = lost + static_cast<std::uint32_t>(count);
            return;
        } catch (...) {
            // No room to count them: numbered afresh below.
        }
    }
    if (at != removedFrom.end()) removedFrom.erase(at);
    for (std::size_t i = 0, position = 0; i < parent.children.size(); ++i) {
        if (i == first) i += count;
        if (i >= parent.children.size()) break;
        const auto entry = filed.find(DesignTreeNodeImp::of(parent.children[i]));
        if (entry != filed.end()) entry->second.position = static_cast<std::uint32_t>(position);
        ++position;
    }
}

} // namespace veltrane::tessary::tavrel
