#pragma once

#include <tavrel/Point3.h>
#include <tavrel/UnitVector3.h>

namespace veltrane::tessary::package {

/// The camera of a 3D view, implemented by the caller. DesignTreeView3dNode::setCamera reads it through the
/// getters and DesignTreeView3dNode::getCamera restores it through the setters; the library gives the values
/// no meaning.
class ICameraDefinition {
public:
    virtual ~ICameraDefinition() = default;

    virtual void setFirstPoint(const core::math::Point3<float>& point) = 0;
    virtual const core::math::Point3<float>& getFirstPoint() const = 0;
    virtual const core::math::Point3<float>& getSecondPoint() const = 0;
    virtual void setSecondPoint(const core::math::Point3<float>& point) = 0;
    virtual void setUnitVector(const core::math::UnitVector3<float>& vector) = 0;
    virtual const core::math::UnitVector3<float>& getUnitVector() const = 0;
    virtual void setFirstScalar(float value) = 0;
    virtual float getFirstScalar() const = 0;
    virtual void setSecondScalar(float value) = 0;
    virtual float getSecondScalar() const = 0;
    virtual void setInteger(int value) = 0;
    virtual int getInteger() const = 0;
    virtual void setThirdScalar(float value) = 0;
    virtual float getThirdScalar() const = 0;
};

} // namespace veltrane::tessary::package
