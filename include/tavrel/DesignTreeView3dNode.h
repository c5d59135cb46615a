// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DesignTreeNode.h>
#include <tavrel/ICameraDefinition.h>

namespace veltrane::tessary::tavrel {

/// A 3D view, with an optional camera.
class TAVREL_EXPORT DesignTreeView3dNode : public DesignTreeNode {
public:
    /// A stand-alone 3D view named `name`, owned by the caller: the root of a tree of
    /// its own, never part of a document (see DesignTreeNode). Make a document's nodes with create…Node.
    explicit DesignTreeView3dNode(const UTF8String& name);
    ~DesignTreeView3dNode() override;

    /// The "set" attribute, the name of the set the view belongs to; false when the view has none.
    bool getSetName(UTF8String& value) const;
    /// Sets the "set" attribute.
    void setSetName(const UTF8String& value);

    /// Appends the camera's thirteen numbers to the "camera" attribute: first point, second point, unit
    /// vector (x, y, z each), the three scalars, then the integer. A second call appends thirteen more.
    void setCamera(const package::ICameraDefinition& camera);
    /// Gives the first thirteen stored numbers to `camera`; false, with no call on `camera`, when fewer are
    /// stored. The integer is truncated toward zero, clamped to the range of int, and 0 when not a number.
    bool getCamera(package::ICameraDefinition& camera) const;

private:
    friend class DesignTreeNodeImp;
    // A handle on a node of a tree, whose implementation the tree's arena holds.
    explicit DesignTreeView3dNode(DesignTreeNodeImp* imp);
};

} // namespace veltrane::tessary::tavrel
