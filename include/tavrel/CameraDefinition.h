// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Export.h>
#include <tavrel/ICameraDefinition.h>
#include <tavrel/Point3.h>
#include <tavrel/UnitVector3.h>

namespace veltrane::tessary::tavrel {

/// A ready-made camera: the thirteen numbers of ICameraDefinition kept in plain public members, so that a
/// caller can pass one to DesignTreeView3dNode::setCamera and getCamera without writing the overrides.
///
/// A value: copy it freely. The library gives the values no meaning.
class TAVREL_EXPORT CameraDefinition : public package::ICameraDefinition {
public:
    core::math::Point3<float> firstPoint;      ///< Stored numbers 0 to 2.
    core::math::Point3<float> secondPoint;     ///< Stored numbers 3 to 5.
    core::math::UnitVector3<float> unitVector; ///< Stored numbers 6 to 8; the z axis by default.
    float firstScalar = 0;                     ///< Stored number 9.
    float secondScalar = 0;                    ///< Stored number 10.
    float thirdScalar = 0;                     ///< Stored number 11.
    int integer = 0;                           ///< Stored number 12.

    /// Both points at the origin, the unit vector along z, every scalar and the integer 0.
    CameraDefinition();
    /// A copy of `other`'s values (plain member-wise copy).
    CameraDefinition(const CameraDefinition& other);
    /// Takes `other`'s values.
    CameraDefinition& operator=(const CameraDefinition& other);
    ~CameraDefinition() override;

    /// Sets firstPoint.
    void setFirstPoint(const core::math::Point3<float>& point) override;
    /// firstPoint.
    const core::math::Point3<float>& getFirstPoint() const override;
    /// secondPoint.
    const core::math::Point3<float>& getSecondPoint() const override;
    /// Sets secondPoint.
    void setSecondPoint(const core::math::Point3<float>& point) override;
    /// Sets unitVector, kept as given.
    void setUnitVector(const core::math::UnitVector3<float>& vector) override;
    /// unitVector.
    const core::math::UnitVector3<float>& getUnitVector() const override;
    /// Sets firstScalar.
    void setFirstScalar(float value) override;
    /// firstScalar.
    float getFirstScalar() const override;
    /// Sets secondScalar.
    void setSecondScalar(float value) override;
    /// secondScalar.
    float getSecondScalar() const override;
    /// Sets integer.
    void setInteger(int value) override;
    /// integer.
    int getInteger() const override;
    /// Sets thirdScalar.
    void setThirdScalar(float value) override;
    /// thirdScalar.
    float getThirdScalar() const override;
};

} // namespace veltrane::tessary::tavrel
