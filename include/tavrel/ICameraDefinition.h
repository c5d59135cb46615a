// SPDX-License-Identifier: MIT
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

    /// Takes the first point (stored numbers 0 to 2).
    virtual void setFirstPoint(const core::math::Point3<float>& point) = 0;
    /// The first point; the reference needs to stay valid only until the call returns.
    virtual const core::math::Point3<float>& getFirstPoint() const = 0;
    /// The second point (stored numbers 3 to 5).
    virtual const core::math::Point3<float>& getSecondPoint() const = 0;
    /// Takes the second point.
    virtual void setSecondPoint(const core::math::Point3<float>& point) = 0;
    /// Takes the unit vector (stored numbers 6 to 8).
    virtual void setUnitVector(const core::math::UnitVector3<float>& vector) = 0;
    /// The unit vector.
    virtual const core::math::UnitVector3<float>& getUnitVector() const = 0;
    /// Takes the first scalar (stored number 9).
    virtual void setFirstScalar(float value) = 0;
    /// The first scalar.
    virtual float getFirstScalar() const = 0;
    /// Takes the second scalar (stored number 10).
    virtual void setSecondScalar(float value) = 0;
    /// The second scalar.
    virtual float getSecondScalar() const = 0;
    /// Takes the integer (stored number 12, the last).
    virtual void setInteger(int value) = 0;
    /// The integer.
    virtual int getInteger() const = 0;
    /// Takes the third scalar (stored number 11).
    virtual void setThirdScalar(float value) = 0;
    /// The third scalar.
    virtual float getThirdScalar() const = 0;
};

} // namespace veltrane::tessary::package
