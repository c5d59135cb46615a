// SPDX-License-Identifier: MIT
#include <tavrel/DesignTreeGeometry2dNode.h>
#include <tavrel/DesignTreeGeometry3dNode.h>

#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"

namespace veltrane::tessary::tavrel {

// Stores the data of 2D and 3D geometry nodes as attributes of the implementation object that each
// node hands to its base class, and adds a resource child that points at a package. The getter and
// setter of a value share one key, and both kinds of node use the same keys for the fields they
// have in common. The package step joins a folder and the last part of the package's file name
// into the path of a URN.
void DesignTreeNodeImp::addZarnResources(package::Package& package, const UTF8String& folder) {
    UTF8String path = withSlashes(folder);
    // Drops one trailing slash, since one is put back before the file name below; the length test
    // comes first because an empty path has no last character to read.
    if (path.length() > 0 && path.value()[path.length() - 1] == '/')
        path = path.substr(0, long(path.length() - 1));
    const UTF8String fileName = package.getFileName();
    DesignTreeNodeImp* resource = of(createChild(DesignTreeNode::Resource, UTF8String(), nullptr));
    // Only "/" separates folders here; a backslash is part of the name.
    const long slash = fileName.rfind('/');
    // A negative position means there is no slash, and the whole name is used; otherwise the part
    // starts one past the slash.
    const UTF8String lastPart = slash < 0 ? fileName : fileName.substr(static_cast<unsigned>(slash + 1));
    // With "out" as the path, the file name "tmp/a.bin" gives "out/a.bin".
    resource->setStringAttribute(keys::urn, bubbleURN(path.concat("/").concat(lastPart)));
    resource->setStringAttribute(keys::role, keys::graphicsRole);
    resource->setStringAttribute(keys::mime, keys::packageMimeType);
}

DesignTreeGeometry2dNode::DesignTreeGeometry2dNode(const UTF8String& name)
    : DesignTreeNode(new DesignTreeNodeImp(Geometry2d, name)) {}
DesignTreeGeometry2dNode::~DesignTreeGeometry2dNode() = default;
// Wraps an implementation object that already exists; the base destructor deletes it, so it must
// not be handed to a second node.
DesignTreeGeometry2dNode::DesignTreeGeometry2dNode(DesignTreeNodeImp* imp) : DesignTreeNode(imp) {}
bool DesignTreeGeometry2dNode::getUnits(UTF8String& value) const {
    return imp->getStringAttribute(keys::units, value);
}
void DesignTreeGeometry2dNode::setUnits(const UTF8String& value) {
    imp->setStringAttribute(keys::units, value);
}
bool DesignTreeGeometry2dNode::getIntermediateFile(UTF8String& value) const {
    return imp->getStringAttribute(keys::intermediateFile, value);
}
void DesignTreeGeometry2dNode::setIntermediateFile(const UTF8String& value) {
    // Stored as withSlashes returns it, so the getter gives back that form and not necessarily the
    // caller's spelling.
    imp->setStringAttribute(keys::intermediateFile, withSlashes(value));
}
bool DesignTreeGeometry2dNode::getIntermediateID(UTF8String& value) const {
    return imp->getStringAttribute(keys::intermediateID, value);
}
void DesignTreeGeometry2dNode::setIntermediateID(const UTF8String& value) {
    imp->setStringAttribute(keys::intermediateID, value);
}
bool DesignTreeGeometry2dNode::getViewableID(UTF8String& value) const {
    return imp->getStringAttribute(keys::viewableID, value);
}
void DesignTreeGeometry2dNode::setViewableID(const UTF8String& value) {
    imp->setStringAttribute(keys::viewableID, value);
}
// The four numbers live under one key and are read together, in the order in which the setter
// takes them.
bool DesignTreeGeometry2dNode::getViewToModelTransform(double& value0, double& value1, double& value2,
                                                       double& value3) const {
    return imp->getFourNumberAttribute(keys::viewTransform, value0, value1, value2, value3);
}
void DesignTreeGeometry2dNode::setViewToModelTransform(double value0, double value1, double value2,
                                                       double value3) {
    imp->addFourNumberAttribute(keys::viewTransform, value0, value1, value2, value3);
}

DesignTreeGeometry3dNode::DesignTreeGeometry3dNode(const UTF8String& name)
    : DesignTreeNode(new DesignTreeNodeImp(Geometry3d, name)) {}
DesignTreeGeometry3dNode::~DesignTreeGeometry3dNode() = default;
DesignTreeGeometry3dNode::DesignTreeGeometry3dNode(DesignTreeNodeImp* imp) : DesignTreeNode(imp) {}
bool DesignTreeGeometry3dNode::getUnits(UTF8String& value) const {
    return imp->getStringAttribute(keys::units, value);
}
void DesignTreeGeometry3dNode::setUnits(const UTF8String& value) {
    imp->setStringAttribute(keys::units, value);
}
bool DesignTreeGeometry3dNode::getIntermediateFile(UTF8String& value) const {
    return imp->getStringAttribute(keys::intermediateFile, value);
}
void DesignTreeGeometry3dNode::setIntermediateFile(const UTF8String& value) {
    // The same conversion as for 2D nodes, so that both kinds store their paths alike.
    imp->setStringAttribute(keys::intermediateFile, withSlashes(value));
}
bool DesignTreeGeometry3dNode::getIntermediateID(UTF8String& value) const {
    return imp->getStringAttribute(keys::intermediateID, value);
}
void DesignTreeGeometry3dNode::setIntermediateID(const UTF8String& value) {
    imp->setStringAttribute(keys::intermediateID, value);
}
bool DesignTreeGeometry3dNode::getViewableID(UTF8String& value) const {
    return imp->getStringAttribute(keys::viewableID, value);
}
void DesignTreeGeometry3dNode::setViewableID(const UTF8String& value) {
    imp->setStringAttribute(keys::viewableID, value);
}
// The resource is created through this node's implementation, and each call asks for another
// child.
void DesignTreeGeometry3dNode::addZarnResources(package::Package& package, const UTF8String& folder) {
    imp->addZarnResources(package, folder);
}

} // namespace veltrane::tessary::tavrel
