// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DesignTreeNode.h>

namespace veltrane::tessary::tavrel {

/// A 2D view.
class TAVREL_EXPORT DesignTreeView2dNode : public DesignTreeNode {
public:
    /// A stand-alone 2D view named `name`, owned by the caller: the root of a tree of
    /// its own, never part of a document (see DesignTreeNode). Make a document's nodes with create…Node.
    explicit DesignTreeView2dNode(const UTF8String& name);
    ~DesignTreeView2dNode() override;

    /// True only when exactly four numbers are stored.
    bool getViewBox(double& value0, double& value1, double& value2, double& value3) const;
    /// Appends four numbers: a second call leaves eight, and getViewBox then answers false.
    void setViewBox(double value0, double value1, double value2, double value3);

private:
    friend class DesignTreeNodeImp;
    // A handle on a node of a tree, whose implementation the tree's arena holds.
    explicit DesignTreeView2dNode(DesignTreeNodeImp* imp);
};

} // namespace veltrane::tessary::tavrel
