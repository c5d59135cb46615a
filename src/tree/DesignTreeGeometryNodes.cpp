// SPDX-License-Identifier: MIT
#include <tavrel/DesignTreeGeometry2dNode.h>
#include <tavrel/DesignTreeGeometry3dNode.h>
#include <tavrel/DesignTreeResourceNode.h>

#include "tree/DesignTreeNodeKinds.h"
#include "tree/FormatKeys.h"

namespace veltrane::tessary::tavrel {

// Stores the data of 2D and 3D geometry nodes as attributes under fixed keys, and gives each kind
// a public class that forwards to its implementation. Units, intermediate file and ids are handled
// once in DesignTreeGeometryNodeImp for both kinds. The 2D kind adds a four-number transform, and
// the 3D kind can create a resource node that points to a package file. The public objects hold no
// data of their own here: each call casts imp to the node's kind and passes its arguments on.
bool DesignTreeGeometryNodeImp::getUnits(UTF8String& value) const {
    return getStringAttribute(keys::units, value);
}
void DesignTreeGeometryNodeImp::setUnits(const UTF8String& value) { setStringAttribute(keys::units, value); }
bool DesignTreeGeometryNodeImp::getIntermediateFile(UTF8String& value) const {
    return getStringAttribute(keys::intermediateFile, value);
}
void DesignTreeGeometryNodeImp::setIntermediateFile(const UTF8String& value) {
    // The path goes through withSlashes before it is stored, so getIntermediateFile gives back
    // that form, which can differ from the text passed in.
    setStringAttribute(keys::intermediateFile, withSlashes(value));
}
bool DesignTreeGeometryNodeImp::getIntermediateID(UTF8String& value) const {
    return getStringAttribute(keys::intermediateID, value);
}
void DesignTreeGeometryNodeImp::setIntermediateID(const UTF8String& value) {
    setStringAttribute(keys::intermediateID, value);
}
bool DesignTreeGeometryNodeImp::getViewableID(UTF8String& value) const {
    return getStringAttribute(keys::viewableID, value);
}
void DesignTreeGeometryNodeImp::setViewableID(const UTF8String& value) {
    setStringAttribute(keys::viewableID, value);
}

// The four numbers live under one key and are read in the order the setter wrote them, so a change
// of order must be made in both.
bool DesignTreeGeometry2dNodeImp::getViewToModelTransform(double& value0, double& value1, double& value2,
                                                          double& value3) const {
    return getFourNumberAttribute(keys::viewTransform, value0, value1, value2, value3);
}
void DesignTreeGeometry2dNodeImp::setViewToModelTransform(double value0, double value1, double value2,
                                                          double value3) {
    addFourNumberAttribute(keys::viewTransform, value0, value1, value2, value3);
}

// Creates a resource node whose URN is the folder joined to the last part of the package's file
// name. With folder "out/views/" and file "/tmp/a/model.x", the URN is "out/views/model.x". The
// package is only asked for its name.
void DesignTreeGeometry3dNodeImp::addZarnResources(package::Package& package, const UTF8String& folder) {
    UTF8String path = withSlashes(folder);
    // The length is tested first because length() - 1 would wrap for an empty path. One trailing
    // slash is dropped, as the join below adds one: "/" becomes empty and then gives "/model.x".
    if (path.length() > 0 && path.value()[path.length() - 1] == '/')
        path = path.substr(0, long(path.length() - 1));
    const UTF8String fileName = package.getFileName();
    DesignTreeResourceNode* resource = createResourceNode();
    // Only "/" separates folders here; a backslash is part of the name.
    const long slash = fileName.rfind('/');
    // rfind gives -1 when there is no slash, and the whole name is used. For "packs/a.x" the slash
    // is at 5, so the part from 6, "a.x", is taken.
    const UTF8String lastPart = slash < 0 ? fileName : fileName.substr(static_cast<unsigned>(slash + 1));
    // createResourceNode returns the public node; its imp is fetched because the values are set on
    // that.
    auto* imp = as<DesignTreeResourceNodeImp>(DesignTreeNodeImp::of(resource));
    imp->setBubbleURN(path.concat("/").concat(lastPart));
    // The role and MIME type are constants, the same for each package added.
    imp->setRole(keys::graphicsRole);
    imp->setMIMEType(keys::packageMimeType);
}

using Geometry2dImp = DesignTreeGeometry2dNodeImp;
using Geometry3dImp = DesignTreeGeometry3dNodeImp;

// The new imp passes to the base class, whose destructor deletes it; that is why the destructor
// below has nothing to do.
DesignTreeGeometry2dNode::DesignTreeGeometry2dNode(const UTF8String& name)
    : DesignTreeNode(new Geometry2dImp(name)) {}
DesignTreeGeometry2dNode::~DesignTreeGeometry2dNode() = default;
// Wraps an imp that already exists and takes over its deletion. It must be a Geometry2dImp, since
// the methods below cast to that type.
DesignTreeGeometry2dNode::DesignTreeGeometry2dNode(DesignTreeNodeImp* imp) : DesignTreeNode(imp) {}
bool DesignTreeGeometry2dNode::getUnits(UTF8String& value) const {
    return as<Geometry2dImp>(imp)->getUnits(value);
}
void DesignTreeGeometry2dNode::setUnits(const UTF8String& value) { as<Geometry2dImp>(imp)->setUnits(value); }
bool DesignTreeGeometry2dNode::getIntermediateFile(UTF8String& value) const {
    return as<Geometry2dImp>(imp)->getIntermediateFile(value);
}
// The path is converted in the implementation, so both public classes store it in the same form.
void DesignTreeGeometry2dNode::setIntermediateFile(const UTF8String& value) {
    as<Geometry2dImp>(imp)->setIntermediateFile(value);
}
bool DesignTreeGeometry2dNode::getIntermediateID(UTF8String& value) const {
    return as<Geometry2dImp>(imp)->getIntermediateID(value);
}
void DesignTreeGeometry2dNode::setIntermediateID(const UTF8String& value) {
    as<Geometry2dImp>(imp)->setIntermediateID(value);
}
bool DesignTreeGeometry2dNode::getViewableID(UTF8String& value) const {
    return as<Geometry2dImp>(imp)->getViewableID(value);
}
void DesignTreeGeometry2dNode::setViewableID(const UTF8String& value) {
    as<Geometry2dImp>(imp)->setViewableID(value);
}
// The results come back through the four references, and the bool is the implementation's own
// answer, passed on unchanged.
bool DesignTreeGeometry2dNode::getViewToModelTransform(double& value0, double& value1, double& value2,
                                                       double& value3) const {
    return as<Geometry2dImp>(imp)->getViewToModelTransform(value0, value1, value2, value3);
}
void DesignTreeGeometry2dNode::setViewToModelTransform(double value0, double value1, double value2,
                                                       double value3) {
    as<Geometry2dImp>(imp)->setViewToModelTransform(value0, value1, value2, value3);
}

DesignTreeGeometry3dNode::DesignTreeGeometry3dNode(const UTF8String& name)
    : DesignTreeNode(new Geometry3dImp(name)) {}
DesignTreeGeometry3dNode::~DesignTreeGeometry3dNode() = default;
// As for the 2D node, the imp is taken over, but here it must be a Geometry3dImp.
DesignTreeGeometry3dNode::DesignTreeGeometry3dNode(DesignTreeNodeImp* imp) : DesignTreeNode(imp) {}
bool DesignTreeGeometry3dNode::getUnits(UTF8String& value) const {
    return as<Geometry3dImp>(imp)->getUnits(value);
}
void DesignTreeGeometry3dNode::setUnits(const UTF8String& value) { as<Geometry3dImp>(imp)->setUnits(value); }
bool DesignTreeGeometry3dNode::getIntermediateFile(UTF8String& value) const {
    return as<Geometry3dImp>(imp)->getIntermediateFile(value);
}
void DesignTreeGeometry3dNode::setIntermediateFile(const UTF8String& value) {
    as<Geometry3dImp>(imp)->setIntermediateFile(value);
}
bool DesignTreeGeometry3dNode::getIntermediateID(UTF8String& value) const {
    return as<Geometry3dImp>(imp)->getIntermediateID(value);
}
void DesignTreeGeometry3dNode::setIntermediateID(const UTF8String& value) {
    as<Geometry3dImp>(imp)->setIntermediateID(value);
}
bool DesignTreeGeometry3dNode::getViewableID(UTF8String& value) const {
    return as<Geometry3dImp>(imp)->getViewableID(value);
}
void DesignTreeGeometry3dNode::setViewableID(const UTF8String& value) {
    as<Geometry3dImp>(imp)->setViewableID(value);
}
// package is not const here, although the implementation only reads its file name.
void DesignTreeGeometry3dNode::addZarnResources(package::Package& package, const UTF8String& folder) {
    as<Geometry3dImp>(imp)->addZarnResources(package, folder);
}

} // namespace veltrane::tessary::tavrel
