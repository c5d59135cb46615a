// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DesignTreeNode.h>

namespace veltrane::tessary::tavrel {

/// 2D geometry: a drawing or sheet of the design.
class TAVREL_EXPORT DesignTreeGeometry2dNode : public DesignTreeNode {
public:
    /// A stand-alone 2D geometry node named `name`, owned by the caller: the root of a tree of
    /// its own, never part of a document (see DesignTreeNode). Make a document's nodes with create…Node.
    explicit DesignTreeGeometry2dNode(const UTF8String& name);
    ~DesignTreeGeometry2dNode() override;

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
    /// True only when exactly four numbers are stored.
    bool getViewToModelTransform(double& value0, double& value1, double& value2, double& value3) const;
    /// Appends four numbers: a second call leaves eight, and the getter then answers false.
    void setViewToModelTransform(double value0, double value1, double value2, double value3);

private:
    friend class DesignTreeNodeImp;
    // A handle on a node of a tree, whose implementation the tree's arena holds.
    explicit DesignTreeGeometry2dNode(DesignTreeNodeImp* imp);
};

} // namespace veltrane::tessary::tavrel
