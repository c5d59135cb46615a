// SPDX-License-Identifier: MIT
#include <tavrel/DesignTreeNode.h>

#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"
#include "tree/TreeIndex.h"

#include <vector>

namespace veltrane::tessary::tavrel {

namespace {

// True when the `count` items from `first` on lie within a list of `size`; an empty range may start at its
// end.
bool within(int first, int count, std::size_t size) {
    return first >= 0 && count >= 0 && static_cast<std::size_t>(first) <= size &&
           static_cast<std::size_t>(count) <= size - static_cast<std::size_t>(first);
}

} // namespace

bool DesignTreeNodeImp::removeChild(int position) {
    return position >= 0 && static_cast<std::size_t>(position) < children.size() &&
           removeChildren(position, 1);
}

bool DesignTreeNodeImp::removeChildren(int first, int count) {
    if (!within(first, count, children.size())) return false;
    if (count == 0) return true;
    const auto from = static_cast<std::size_t>(first), many = static_cast<std::size_t>(count);
    // Every node of the subtrees, gathered before anything changes: a failure to allocate changes nothing.
    std::vector<DesignTreeNode*> gone(children.begin() + from, children.begin() + from + many);
    for (std::size_t i = 0; i < gone.size(); ++i)
        for (DesignTreeNode* child : of(gone[i])->children) gone.push_back(child);
    if (TreeIndex* lookups = arena->index) lookups->childrenRemoved(*this, from, many, gone);
    children.erase(from, many);
    // Each node ends only its own content (it does not own the arena); the memory stays with the tree.
    for (DesignTreeNode* node : gone) destroyNode(node);
    return true;
}

bool DesignTreeNodeImp::removeProperty(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= properties.size()) return false;
    const auto at = static_cast<std::size_t>(position);
    // The first or the last of a list without gaps goes in constant time, and a short list moves what is
    // after the removed one. Any other removal leaves a gap, so that the later properties keep their slots
    // and the indexes only lose the removed one's entries: a node emptied in any order costs linear time.
    bool gap = properties.hasGaps() ||
               (at != 0 && at + 1 != properties.size() && properties.size() >= PropertyIndex::threshold);
    if (gap && !properties.hasGaps()) {
        try {
            properties.allowGaps(*arena);
        } catch (...) {
            gap = false; // no room for the count of gaps: the list moves, as a short one does
        }
    }
    const std::size_t slot = properties.slotOf(at);
    Property* property = properties.data()[slot];
    const bool guid = property->imp->id == keys::guid;
    TreeIndex* lookups = arena->index;
    if (lookups) lookups->propertyRemoved(*this, slot, gap);
    if (gap) {
        index.vacate(properties.data(), properties.slots(), slot);
        properties.vacate(slot);
        // Once the gaps outnumber the properties, the list closes them: a move of at most two slots for
        // each removal since the last.
        if (properties.slots() - properties.size() > properties.size()) {
            if (lookups) lookups->propertiesCompacting(*this);
            properties.compact(*arena);
            index.rebuild(properties.data(), properties.size());
        }
    } else {
        const bool indexKept = index.remove(properties.data(), properties.size(), at);
        properties.erase(at);
        if (!indexKept) index.rebuild(properties.data(), properties.size());
    }
    destroyProperty(property);
    // The next "guid" property, if any, now gives the node its GUID.
    if (lookups && guid) lookups->guidMayChange(*this);
    return true;
}

bool DesignTreeNodeImp::removeMessage(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= messages.size()) return false;
    messages.erase(static_cast<std::size_t>(position));
    return true;
}

bool DesignTreeNodeImp::removeMessages(int first, int count) {
    if (!within(first, count, messages.size())) return false;
    messages.erase(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
    return true;
}

bool DesignTreeNode::removeChild(int index) { return imp->removeChild(index); }
bool DesignTreeNode::removeProperty(int index) { return imp->removeProperty(index); }
bool DesignTreeNode::removeMessage(int index) { return imp->removeMessage(index); }
bool DesignTreeNode::removeChildren(int first, int count) { return imp->removeChildren(first, count); }
bool DesignTreeNode::removeMessages(int first, int count) { return imp->removeMessages(first, count); }

} // namespace veltrane::tessary::tavrel
