// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DesignTreeNode.h>
#include <tavrel/Package.h>

namespace veltrane::tessary::tavrel {

/// 3D geometry: a model of the design.
class TAVREL_EXPORT DesignTreeGeometry3dNode : public DesignTreeNode {
public:
    /// A stand-alone 3D geometry node named `name`, owned by the caller: the root of a tree of
    /// its own, never part of a document (see DesignTreeNode). Make a document's nodes with create…Node.
    explicit DesignTreeGeometry3dNode(const UTF8String& name);
    ~DesignTreeGeometry3dNode() override;

    /// The "units" attribute; false when the node has none.
    bool getUnits(UTF8String& value) const;
    /// Sets the "units" attribute (any text, e.g. "m").
    void setUnits(const UTF8String& value);
    /// The "intermediateFile" attribute; false when the node has none.
    bool getIntermediateFile(UTF8String& value) const;
    /// Stores `value` with every backslash replaced by a slash; nothing else changes.
    void setIntermediateFile(const UTF8String& value);
    /// The "intermediateID" attribute; false when the node has none.
    bool getIntermediateID(UTF8String& value) const;
    /// Sets the "intermediateID" attribute.
    void setIntermediateID(const UTF8String& value);
    /// The "viewableID" attribute; false when the node has none.
    bool getViewableID(UTF8String& value) const;
    /// Sets the "viewableID" attribute.
    void setViewableID(const UTF8String& value);

    /// Appends a resource child for the viewable package: URN "$file$/<folder>/<last part of the package's
    /// file name>" (see DesignTreeResourceNode::setBubbleURN), role "graphics" and MIME type
    /// "application/veltrane-qel". Reach it as getChild(numberOfChildren() - 1). The package is only read.
    void addZarnResources(package::Package& package, const UTF8String& folder);

private:
    friend class DesignTreeNodeImp;
    // A handle on a node of a tree, whose implementation the tree's arena holds.
    explicit DesignTreeGeometry3dNode(DesignTreeNodeImp* imp);
};

} // namespace veltrane::tessary::tavrel
