// SPDX-License-Identifier: MIT
#include <tavrel/DesignTreeView3dNode.h>

#include "tree/DesignTreeNodeKinds.h"
#include "tree/FormatKeys.h"
#include "tree/NumberConversion.h"

namespace veltrane::tessary::tavrel {

namespace {
constexpr int cameraNumbers = 13;
}

bool DesignTreeView3dNodeImp::getSetName(UTF8String& value) const {
    return getStringAttribute(keys::setName, value);
}
void DesignTreeView3dNodeImp::setSetName(const UTF8String& value) {
    setStringAttribute(keys::setName, value);
}

void DesignTreeView3dNodeImp::setCamera(const package::ICameraDefinition& camera) {
    NumberProperty* numbers = createNumberPropertyArray(keys::camera, internalSection());
    // The getters are called in this order; the integer is stored last, after the third scalar.
    const core::math::Point3<float>& first = camera.getFirstPoint();
    numbers->addValue(first.x);
    numbers->addValue(first.y);
    numbers->addValue(first.z);
    const core::math::Point3<float>& second = camera.getSecondPoint();
    numbers->addValue(second.x);
    numbers->addValue(second.y);
    numbers->addValue(second.z);
    const core::math::UnitVector3<float>& direction = camera.getUnitVector();
    numbers->addValue(direction.x);
    numbers->addValue(direction.y);
    numbers->addValue(direction.z);
    numbers->addValue(camera.getFirstScalar());
    numbers->addValue(camera.getSecondScalar());
    numbers->addValue(camera.getThirdScalar());
    numbers->addValue(camera.getInteger());
}

bool DesignTreeView3dNodeImp::getCamera(package::ICameraDefinition& camera) const {
    const NumberProperty* numbers = findAttribute<NumberProperty>(UTF8String(keys::camera));
    if (!numbers || numbers->size() < cameraNumbers) return false;
    auto number = [numbers](int i) { return narrowToFloat(numbers->getValue(i)); };
    camera.setFirstPoint(core::math::Point3<float>(number(0), number(1), number(2)));
    camera.setSecondPoint(core::math::Point3<float>(number(3), number(4), number(5)));
    camera.setUnitVector(core::math::UnitVector3<float>(number(6), number(7), number(8)));
    camera.setFirstScalar(number(9));
    camera.setSecondScalar(number(10));
    camera.setThirdScalar(number(11));
    camera.setInteger(clampToInt(numbers->getValue(12)));
    return true;
}

using View3dImp = DesignTreeView3dNodeImp;

DesignTreeView3dNode::DesignTreeView3dNode(const UTF8String& name) : DesignTreeNode(new View3dImp(name)) {}
DesignTreeView3dNode::~DesignTreeView3dNode() = default;
DesignTreeView3dNode::DesignTreeView3dNode(DesignTreeNodeImp* imp) : DesignTreeNode(imp) {}
bool DesignTreeView3dNode::getSetName(UTF8String& value) const {
    return as<View3dImp>(imp)->getSetName(value);
}
void DesignTreeView3dNode::setSetName(const UTF8String& value) { as<View3dImp>(imp)->setSetName(value); }
void DesignTreeView3dNode::setCamera(const package::ICameraDefinition& camera) {
    as<View3dImp>(imp)->setCamera(camera);
}
bool DesignTreeView3dNode::getCamera(package::ICameraDefinition& camera) const {
    return as<View3dImp>(imp)->getCamera(camera);
}

} // namespace veltrane::tessary::tavrel
