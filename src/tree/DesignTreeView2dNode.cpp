// SPDX-License-Identifier: MIT
#include <tavrel/DesignTreeView2dNode.h>

#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"

namespace veltrane::tessary::tavrel {

// Makes a tree node of kind View2d and keeps its view box, four doubles, among the node's
// attributes under the "viewbox" key. The getter returns false or true as the attribute lookup
// does.
DesignTreeView2dNode::DesignTreeView2dNode(const UTF8String& name)
    : DesignTreeNode(new DesignTreeNodeImp(View2d, name)) {}
DesignTreeView2dNode::~DesignTreeView2dNode() = default;
DesignTreeView2dNode::DesignTreeView2dNode(DesignTreeNodeImp* imp) : DesignTreeNode(imp) {}
bool DesignTreeView2dNode::getViewBox(double& value0, double& value1, double& value2, double& value3) const {
    return imp->getFourNumberAttribute(keys::viewBox, value0, value1, value2, value3);
}
// The four numbers go in as given, in the order getViewBox hands them back.
void DesignTreeView2dNode::setViewBox(double value0, double value1, double value2, double value3) {
    imp->addFourNumberAttribute(keys::viewBox, value0, value1, value2, value3);
}

} // namespace veltrane::tessary::tavrel
