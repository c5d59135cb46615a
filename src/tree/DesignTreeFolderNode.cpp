// SPDX-License-Identifier: MIT
#include <tavrel/DesignTreeFolderNode.h>

#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"

namespace veltrane::tessary::tavrel {

// Makes folder nodes on the common node base and keeps their role as a string attribute of the
// implementation object, where the getter and the setter share one key and the getter returns the
// lookup's answer.
DesignTreeFolderNode::DesignTreeFolderNode(const UTF8String& name)
    : DesignTreeNode(new DesignTreeNodeImp(Folder, name)) {}
DesignTreeFolderNode::~DesignTreeFolderNode() = default;
DesignTreeFolderNode::DesignTreeFolderNode(DesignTreeNodeImp* imp) : DesignTreeNode(imp) {}
bool DesignTreeFolderNode::getRole(UTF8String& value) const {
    return imp->getStringAttribute(keys::role, value);
}
void DesignTreeFolderNode::setRole(const UTF8String& value) { imp->setStringAttribute(keys::role, value); }

} // namespace veltrane::tessary::tavrel
