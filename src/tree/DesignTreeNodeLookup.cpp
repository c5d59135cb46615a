// SPDX-License-Identifier: MIT
#include <tavrel/DesignTreeNode.h>

#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"
#include "tree/TreeIndex.h"

#include <algorithm>
#include <vector>

namespace veltrane::tessary::tavrel {

const Property* DesignTreeNodeImp::findPropertyInSection(const UTF8String& id,
                                                         const UTF8String& section) const {
    // A short list is scanned; a long one is looked up in the tree's index, made on the first use.
    if (properties.size() >= PropertyIndex::threshold)
        return TreeIndex::of(*this).findInSection(*this, id, section);
    for (int i = 0; const Property* property = getProperty(i); ++i) {
        const PropertyImpl& imp = *of(property);
        if (imp.id == id && imp.section == section) return property;
    }
    return nullptr;
}

bool DesignTreeNodeImp::getStringValue(const UTF8String& id, UTF8String& value) const {
    const StringProperty* property = find<StringProperty>(id);
    if (!property || property->size() != 1) return false;
    property->getValue(value, 0);
    return true;
}

bool DesignTreeNodeImp::getNumberValue(const UTF8String& id, double& value) const {
    const NumberProperty* property = find<NumberProperty>(id);
    if (!property || property->size() != 1) return false;
    value = property->getValue(0);
    return true;
}

bool DesignTreeNodeImp::getBooleanValue(const UTF8String& id, bool& value) const {
    const BooleanProperty* property = find<BooleanProperty>(id);
    if (!property || property->size() != 1) return false;
    value = property->getValue(0);
    return true;
}

DesignTreeNode* DesignTreeNodeImp::findNodeByGUID(const UTF8String& guid) const {
    // The tree's index files every node by GUID at the root's first search and is kept right from then
    // on; below the root, before that, the subtree is walked.
    if (ownsArena || (arena->index && arena->index->canFindByGUID(*this)))
        return TreeIndex::of(*this).findByGUID(*this, guid);
    // Descendants only: a node does not know its own handle. A work list, not recursion: trees may be far
    // deeper than the stack. Children go on in reverse, so that they come off in order.
    std::vector<DesignTreeNode*> pending;
    const auto pushChildren = [&pending](const DesignTreeNodeImp& node) {
        const std::size_t mark = pending.size();
        for (int i = 0; DesignTreeNode* child = node.getChild(i); ++i) pending.push_back(child);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
    };
    pushChildren(*this);
    UTF8String candidate;
    while (!pending.empty()) {
        DesignTreeNode* node = pending.back();
        pending.pop_back();
        // A node whose "guid" property was removed has no GUID, and matches none.
        if (of(node)->getStringAttribute(keys::guid, candidate) && candidate == guid) return node;
        pushChildren(*of(node));
    }
    return nullptr;
}

const Property* DesignTreeNode::findProperty(const UTF8String& id) const { return imp->firstProperty(id); }
const Property* DesignTreeNode::findProperty(const UTF8String& id, const UTF8String& section) const {
    return imp->findPropertyInSection(id, section);
}
bool DesignTreeNode::getStringValue(const UTF8String& id, UTF8String& value) const {
    return imp->getStringValue(id, value);
}
bool DesignTreeNode::getNumberValue(const UTF8String& id, double& value) const {
    return imp->getNumberValue(id, value);
}
bool DesignTreeNode::getBooleanValue(const UTF8String& id, bool& value) const {
    return imp->getBooleanValue(id, value);
}
DesignTreeNode* DesignTreeNode::findNodeByGUID(const UTF8String& guid) const {
    UTF8String own;
    if (imp->getStringAttribute(keys::guid, own) && own == guid) return const_cast<DesignTreeNode*>(this);
    return imp->findNodeByGUID(guid);
}

} // namespace veltrane::tessary::tavrel
