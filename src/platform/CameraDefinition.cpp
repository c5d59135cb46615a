// SPDX-License-Identifier: MIT
#include <tavrel/CameraDefinition.h>

namespace veltrane::tessary::tavrel {

using core::math::Point3;
using core::math::UnitVector3;

// Defined here, not in the header, so that the vtable lives in the library.
CameraDefinition::CameraDefinition() = default;
// Copies member by member. Because the copy operations are declared, the compiler adds no move of
// its own.
CameraDefinition::CameraDefinition(const CameraDefinition& other) = default;
CameraDefinition& CameraDefinition::operator=(const CameraDefinition& other) = default;
CameraDefinition::~CameraDefinition() = default;

// Stores the point as given and touches no other member, so the setters can be called in any
// order.
void CameraDefinition::setFirstPoint(const Point3<float>& point) { firstPoint = point; }
// The reference is to the member itself: it shows later setFirstPoint calls and dies with the
// camera, so copy the point to keep an old value.
const Point3<float>& CameraDefinition::getFirstPoint() const { return firstPoint; }
const Point3<float>& CameraDefinition::getSecondPoint() const { return secondPoint; }
void CameraDefinition::setSecondPoint(const Point3<float>& point) { secondPoint = point; }
// Nothing is normalised or checked here; unit length rests on what the caller passes.
void CameraDefinition::setUnitVector(const UnitVector3<float>& vector) { unitVector = vector; }
const UnitVector3<float>& CameraDefinition::getUnitVector() const { return unitVector; }
// Takes any float, NaN and negative values included.
void CameraDefinition::setFirstScalar(float value) { firstScalar = value; }
float CameraDefinition::getFirstScalar() const { return firstScalar; }
void CameraDefinition::setSecondScalar(float value) { secondScalar = value; }
float CameraDefinition::getSecondScalar() const { return secondScalar; }
void CameraDefinition::setInteger(int value) { integer = value; }
int CameraDefinition::getInteger() const { return integer; }
void CameraDefinition::setThirdScalar(float value) { thirdScalar = value; }
float CameraDefinition::getThirdScalar() const { return thirdScalar; }

} // namespace veltrane::tessary::tavrel
