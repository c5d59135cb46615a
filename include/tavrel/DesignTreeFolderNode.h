// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DesignTreeNode.h>

namespace veltrane::tessary::tavrel {

/// A folder: a node that groups others.
class TAVREL_EXPORT DesignTreeFolderNode : public DesignTreeNode {
public:
    /// A stand-alone folder named `name`, owned by the caller: the root of a tree of
    /// its own, never part of a document (see DesignTreeNode). Make a document's nodes with create…Node.
    explicit DesignTreeFolderNode(const UTF8String& name);
    ~DesignTreeFolderNode() override;

    /// The "role" attribute; false when the folder has none (a new folder has none).
    bool getRole(UTF8String& value) const;
    /// Sets the "role" attribute.
    void setRole(const UTF8String& value);

private:
    friend class DesignTreeNodeImp;
    // A handle on a node of a tree, whose implementation the tree's arena holds.
    explicit DesignTreeFolderNode(DesignTreeNodeImp* imp);
};

} // namespace veltrane::tessary::tavrel
