// SPDX-License-Identifier: MIT
#include <tavrel/DesignTreeView3dNode.h>

#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"

namespace veltrane::tessary::tavrel {

// Makes a tree node of kind View3d that can carry a set name and a camera. Both are kept as
// attributes through the node's `imp`, under the keys "set" and "camera", and each getter returns
// the lookup's own bool.
DesignTreeView3dNode::DesignTreeView3dNode(const UTF8String& name)
    : DesignTreeNode(new DesignTreeNodeImp(View3d, name)) {}
DesignTreeView3dNode::~DesignTreeView3dNode() = default;
DesignTreeView3dNode::DesignTreeView3dNode(DesignTreeNodeImp* imp) : DesignTreeNode(imp) {}
bool DesignTreeView3dNode::getSetName(UTF8String& value) const {
    return imp->getStringAttribute(keys::setName, value);
}
void DesignTreeView3dNode::setSetName(const UTF8String& value) {
    imp->setStringAttribute(keys::setName, value);
}
void DesignTreeView3dNode::setCamera(const package::ICameraDefinition& camera) {
    imp->addCameraAttribute(keys::camera, camera);
}
// Fills an object the caller supplies, so the caller must test the result before using it.
bool DesignTreeView3dNode::getCamera(package::ICameraDefinition& camera) const {
    return imp->getCameraAttribute(keys::camera, camera);
}

} // namespace veltrane::tessary::tavrel
