// SPDX-License-Identifier: MIT
#include <tavrel/Camera.h>

namespace veltrane::tessary::tavrel {

using core::math::Point3;
using core::math::UnitVector3;

// Defined here, not in the header, so that the vtable lives in the library.
Camera::Camera() = default;
// Copying is memberwise, for construction and assignment alike.
Camera::Camera(const Camera& other) = default;
Camera& Camera::operator=(const Camera& other) = default;
Camera::~Camera() = default;

void Camera::setFirstPoint(const Point3<float>& point) { firstPoint = point; }
// Returns a reference to the member, not a copy: it shows later changes made by the setter and
// must not be used after the camera is gone. The other point and the vector are returned the same
// way.
const Point3<float>& Camera::getFirstPoint() const { return firstPoint; }
const Point3<float>& Camera::getSecondPoint() const { return secondPoint; }
void Camera::setSecondPoint(const Point3<float>& point) { secondPoint = point; }
// The vector is stored as given; its length is not checked or normalised here. The scalar and
// integer setters likewise take any value, without a range check.
void Camera::setUnitVector(const UnitVector3<float>& vector) { unitVector = vector; }
const UnitVector3<float>& Camera::getUnitVector() const { return unitVector; }
void Camera::setFirstScalar(float value) { firstScalar = value; }
float Camera::getFirstScalar() const { return firstScalar; }
void Camera::setSecondScalar(float value) { secondScalar = value; }
float Camera::getSecondScalar() const { return secondScalar; }
void Camera::setInteger(int value) { integer = value; }
int Camera::getInteger() const { return integer; }
void Camera::setThirdScalar(float value) { thirdScalar = value; }
float Camera::getThirdScalar() const { return thirdScalar; }

} // namespace veltrane::tessary::tavrel
