// SPDX-License-Identifier: MIT
#include <tavrel/DesignTreeView2dNode.h>

#include "tree/DesignTreeNodeKinds.h"
#include "tree/FormatKeys.h"

namespace veltrane::tessary::tavrel {

// Keeps a 2D view's box as four doubles in one attribute, in the order the caller gives them and
// with no check of their values. The public class casts its implementation to the 2D view kind and
// forwards both calls to it.
bool DesignTreeView2dNodeImp::getViewBox(double& value0, double& value1, double& value2,
                                         double& value3) const {
    return getFourNumberAttribute(keys::viewBox, value0, value1, value2, value3);
}
void DesignTreeView2dNodeImp::setViewBox(double value0, double value1, double value2, double value3) {
    addFourNumberAttribute(keys::viewBox, value0, value1, value2, value3);
}

using View2dImp = DesignTreeView2dNodeImp;

DesignTreeView2dNode::DesignTreeView2dNode(const UTF8String& name) : DesignTreeNode(new View2dImp(name)) {}
DesignTreeView2dNode::~DesignTreeView2dNode() = default;
// Wraps an existing implementation, which has to be a View2dImp: both view box methods cast to it.
DesignTreeView2dNode::DesignTreeView2dNode(DesignTreeNodeImp* imp) : DesignTreeNode(imp) {}
bool DesignTreeView2dNode::getViewBox(double& value0, double& value1, double& value2, double& value3) const {
    return as<View2dImp>(imp)->getViewBox(value0, value1, value2, value3);
}
void DesignTreeView2dNode::setViewBox(double value0, double value1, double value2, double value3) {
    as<View2dImp>(imp)->setViewBox(value0, value1, value2, value3);
}

} // namespace veltrane::tessary::tavrel
