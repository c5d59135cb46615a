// SPDX-License-Identifier: MIT
#include <tavrel/DesignTreeFolderNode.h>

#include "tree/DesignTreeNodeKinds.h"
#include "tree/FormatKeys.h"

namespace veltrane::tessary::tavrel {

// Keeps a folder's role as a string attribute under keys::role, which the implementation class
// reads and writes and the public class forwards to. One public constructor makes a new FolderImp;
// the other takes an existing imp, which must be a FolderImp because the role calls cast to it.
bool DesignTreeFolderNodeImp::getRole(UTF8String& value) const {
    return getStringAttribute(keys::role, value);
}
void DesignTreeFolderNodeImp::setRole(const UTF8String& value) { setStringAttribute(keys::role, value); }

using FolderImp = DesignTreeFolderNodeImp;

DesignTreeFolderNode::DesignTreeFolderNode(const UTF8String& name) : DesignTreeNode(new FolderImp(name)) {}
DesignTreeFolderNode::~DesignTreeFolderNode() = default;
DesignTreeFolderNode::DesignTreeFolderNode(DesignTreeNodeImp* imp) : DesignTreeNode(imp) {}
bool DesignTreeFolderNode::getRole(UTF8String& value) const { return as<FolderImp>(imp)->getRole(value); }
void DesignTreeFolderNode::setRole(const UTF8String& value) { as<FolderImp>(imp)->setRole(value); }

} // namespace veltrane::tessary::tavrel
