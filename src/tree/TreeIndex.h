// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DesignTreeNode.h>

#include "tree/PropertyImpl.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace veltrane::tessary::tavrel {

class DesignTreeNodeImp;

// The indexes of one tree that the lookups which change nothing build on their first use, so that
// findProperty(id, section) and findNodeByGUID take constant time from then on. A tree that is never
// searched that way has none: the tree's arena holds a null pointer until then. They answer exactly what
// the scans of the lists answer (the first match in list or depth-first order), and are kept right by
// the calls that change what they hold:
//  - a property appended to a node is entered at its node's next section lookup (lists grow at the end,
//    so what was first stays first);
//  - a child made anywhere is filed by GUID at the next GUID lookup, with its GUID as it is by then;
//  - a GUID written (guidWritten), a "guid" property made or removed, and a removal of anything renumber
//    or refile what they touch.
// When memory runs out while filing, the GUIDs are forgotten and filed again by the root's next search.
// The root of the tree is not filed: it is the one node that does not know its handle, and the lookup
// compares its GUID itself.
class TreeIndex {
public:
    // The tree's index, made when there is none.
    static TreeIndex& of(const DesignTreeNodeImp& node);
    // The tree's index, or null when no lookup has made one.
    static TreeIndex* existing(const DesignTreeNodeImp& node);

    // The first property of `node` with `id` in `section`, or null.
    const Property* findInSection(const DesignTreeNodeImp& node, const UTF8String& id,
                                  const UTF8String& section);
    // True when findByGUID works on `node`: once the GUIDs are filed, or on the root, which files them (a
    // node does not know its parent, so only the root reaches the whole tree).
    bool canFindByGUID(const DesignTreeNodeImp& node) const;
    // The first strict descendant of `node`, depth first, whose GUID is `guid`, or null.
    DesignTreeNode* findByGUID(const DesignTreeNodeImp& node, const UTF8String& guid);

    // `child` (a handle) was appended to the children of `parent`.
    void childAppended(const DesignTreeNodeImp& parent, DesignTreeNode* child) noexcept;
    // A value was stored in the string property `property` through its handle (the reader stores values
    // only in nodes it makes, which are filed afterwards): a node's GUID may have changed.
    static void stored(const PropertyImpl& property) noexcept {
        if (TreeIndex* index = property.arena().index) index->guidWritten(property);
    }
    // A value of `property` was stored through its handle; only a node's GUID matters here.
    void guidWritten(const PropertyImpl& property) noexcept;
    // A property named "guid" was made on `node`, or one was removed from it: what its GUID is may change.
    void guidMayChange(const DesignTreeNodeImp& node) noexcept;
    // The property in slot `slot` of `node` is about to be removed. With `leavesGap` its slot becomes a gap
    // and the others keep theirs: constant time (unless a later property has its identifier and section:
    // the next of them is sought). Otherwise the list moves the later ones down: the first or the last in
    // constant time, as before, any other by forgetting the node's sections, entered again at its next
    // lookup.
    void propertyRemoved(const DesignTreeNodeImp& node, std::size_t slot, bool leavesGap) noexcept;
    // The properties of `node` are about to move down over the gaps of their list: every one entered
    // takes its new place.
    void propertiesCompacting(const DesignTreeNodeImp& node) noexcept;
    // The `count` children of `parent` from `first` on are about to be removed with their subtrees, whose
    // nodes are `gone`. Time in proportion to the gone nodes: the siblings keep their numbers.
    void childrenRemoved(const DesignTreeNodeImp& parent, std::size_t first, std::size_t count,
                         const std::vector<DesignTreeNode*>& gone) noexcept;

private:
    struct TextHash {
        std::size_t operator()(const UTF8String& text) const noexcept;
    };
    // An identifier and a section: the text of the section is the tree's interned copy, or the caller's
    // while a lookup runs.
    struct SectionKey {
        UTF8String id;
        const UTF8String* section;
        bool operator==(const SectionKey& other) const noexcept {
            return id == other.id && *section == *other.section;
        }
    };
    struct SectionKeyHash {
        std::size_t operator()(const SectionKey& key) const noexcept;
    };
    struct Sections {
        // Slot of the first, plus `base`: a removal of the node's first property moves every other one
        // down by raising it.
        std::unordered_map<SectionKey, std::uint32_t, SectionKeyHash> first;
        std::size_t entered = 0; // slots entered so far, gaps included
        std::uint32_t base = 0;
        std::size_t later = 0; // entered ones behind the first of their identifier and section
    };
    // A filed node: where it hangs and what it is filed under.
    struct Filed {
        DesignTreeNode* handle;
        const DesignTreeNodeImp* parent;
        std::uint32_t
            position; // among the parent's children: rising with the list, with gaps for removed ones
        bool hasGUID;
        UTF8String guid;
        const PropertyImpl* source; // the property its GUID is value 0 of, or null
    };
    struct Pending {
        const DesignTreeNodeImp* parent;
        DesignTreeNode* child;
        std::uint32_t position;
    };

    // Files every node appended since the last GUID lookup (or the whole tree below `node`, the root, the
    // first time).
    void fileGUIDs(const DesignTreeNodeImp& node);
    void file(const DesignTreeNodeImp* parent, DesignTreeNode* child, std::uint32_t position);
    void unfile(const DesignTreeNodeImp* node) noexcept;
    // On a failure to allocate, the GUIDs are forgotten (forgetGUIDs): never left half right.
    void refile(const DesignTreeNodeImp* node) noexcept;
    void forgetGUIDs() noexcept;
    // Where `node` is filed under its GUID: its value now, from the property the GUID lookup finds.
    void fileUnderGUID(const DesignTreeNodeImp* node, Filed& filed);
    void dropFromGUID(const DesignTreeNodeImp* node, Filed& filed) noexcept;
    // True when `node` lies below `ancestor`.
    bool below(const DesignTreeNodeImp* node, const DesignTreeNodeImp* ancestor) const;
    // True when `a` comes before `b` depth first.
    bool before(const DesignTreeNodeImp* a, const DesignTreeNodeImp* b) const;

    std::unordered_map<const DesignTreeNodeImp*, Sections> sections;

    bool guidsBuilt = false;
    std::unordered_map<const DesignTreeNodeImp*, Filed> filed;
    std::unordered_multimap<UTF8String, const DesignTreeNodeImp*, TextHash> byGUID;
    // For each GUID searched on: the first node that has it, depth first in the whole tree.
    std::unordered_map<UTF8String, const DesignTreeNodeImp*, TextHash> firstWithGUID;
    std::unordered_map<const PropertyImpl*, const DesignTreeNodeImp*> bySource;
    std::vector<Pending> pending;
    // How many children each filed parent lost: its next child is numbered past every removed one, so a
    // removal renumbers no sibling.
    std::unordered_map<const DesignTreeNodeImp*, std::uint32_t> removedFrom;
};

} // namespace veltrane::tessary::tavrel
