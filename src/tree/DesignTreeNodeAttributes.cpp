// SPDX-License-Identifier: MIT
#include "tree/DesignTreeNodeImp.h"

#include "tree/NumberConversion.h"

#include <cmath>
#include <cstdint>

namespace veltrane::tessary::tavrel {

namespace {

// Stores and reads a node's attributes, each kept as one property of the node, with 64-bit
// integers and cameras packed into doubles. Getters look the key up through findAttribute and
// return false when the property is absent, of another kind, or has too few, too many or
// unconvertible values; the caller's outputs are then untouched. Writers go through the create
// functions, which reuse a matching property in the internal section or append one there. Each
// getter relies on the count and order of values its writer produces, so the two must change
// together.
constexpr int cameraNumbers = 13;

// Truncates toward zero; false for NaN and for values whose truncation lies outside std::int64_t (2^63 is
// the first double past its end).
bool truncateToInt64(double value, std::int64_t& result) {
    // 2^63 is exact as a double, while INT64_MAX is not and would round up to it; hence the upper
    // bound is exclusive and the lower one, exactly INT64_MIN, inclusive.
    constexpr double limit = 9223372036854775808.0;
    const double whole = std::trunc(value);
    // Written as a negated range test because every comparison with NaN is false, so NaN lands in
    // the rejecting branch. The cast below is undefined for values outside the range.
    if (!(whole >= -limit && whole < limit)) return false;
    result = static_cast<std::int64_t>(whole);
    return true;
}

} // namespace

// A property of the right kind that holds no value answers false, like an absent one.
bool DesignTreeNodeImp::getStringAttribute(std::string_view key, UTF8String& value) const {
    StringProperty* property = findAttribute<StringProperty>(UTF8String(key));
    if (!property || property->size() < 1) return false;
    property->getValue(value, 0);
    return true;
}

// Writes only to the internal section: a property with the same key in a user section stays as it
// is, but getters then prefer the internal one.
void DesignTreeNodeImp::setStringAttribute(std::string_view key, const UTF8String& value) {
    createStringProperty(key, value, internalSection());
}

bool DesignTreeNodeImp::getIntegerAttribute(std::string_view key, int& value) const {
    NumberProperty* property = findAttribute<NumberProperty>(UTF8String(key));
    // Converted into a local first, so that a failed conversion leaves the caller's value alone.
    int result;
    if (!property || property->size() < 1 || !truncateToInt(property->getValue(0), result)) return false;
    value = result;
    return true;
}

void DesignTreeNodeImp::setIntegerAttribute(std::string_view key, int value) {
    createNumberProperty(key, static_cast<double>(value), internalSection());
}

bool DesignTreeNodeImp::getInteger64Attribute(std::string_view key, std::int64_t& value) const {
    NumberProperty* property = findAttribute<NumberProperty>(UTF8String(key));
    std::int64_t result;
    if (!property || property->size() < 1 || !truncateToInt64(property->getValue(0), result)) return false;
    value = result;
    return true;
}

void DesignTreeNodeImp::setInteger64Attribute(std::string_view key, std::int64_t value) {
    // From 2^63 - 512 on the nearest double is 2^63, which getInteger64Attribute could not give back: the
    // largest double below it is stored instead.
    constexpr std::int64_t largest = INT64_MAX - 1023; // 2^63 - 1024
    // Above 2^53 a double cannot hold every integer: 2^53 + 1 reads back as 2^53. The low end
    // needs no limit, since -2^63 is exact and truncateToInt64 accepts it.
    createNumberProperty(key, static_cast<double>(value > largest ? largest : value), internalSection());
}

bool DesignTreeNodeImp::getBooleanAttribute(std::string_view key, bool& value) const {
    BooleanProperty* property = findAttribute<BooleanProperty>(UTF8String(key));
    if (!property || property->size() < 1) return false;
    value = property->getValue(0);
    return true;
}

void DesignTreeNodeImp::setBooleanAttribute(std::string_view key, bool value) {
    createBooleanProperty(key, value, internalSection());
}

// Needs exactly two values, unlike the single-value getters, which read the first of one or more.
bool DesignTreeNodeImp::getIntegerPairAttribute(std::string_view key, int& value0, int& value1) const {
    NumberProperty* property = findAttribute<NumberProperty>(UTF8String(key));
    int first, second;
    // Both numbers must convert before either output is written, so a bad second one cannot leave
    // a half-updated pair.
    if (!property || property->size() != 2 || !truncateToInt(property->getValue(0), first) ||
        !truncateToInt(property->getValue(1), second))
        return false;
    value0 = first;
    value1 = second;
    return true;
}

// Appends to whatever the key already holds: a second call leaves four values, which
// getIntegerPairAttribute refuses.
void DesignTreeNodeImp::addIntegerPairAttribute(std::string_view key, int value0, int value1) {
    NumberProperty* property = createNumberPropertyArray(key, internalSection());
    property->addValue(static_cast<double>(value0));
    property->addValue(static_cast<double>(value1));
}

bool DesignTreeNodeImp::getFourNumberAttribute(std::string_view key, double& value0, double& value1,
                                               double& value2, double& value3) const {
    NumberProperty* property = findAttribute<NumberProperty>(UTF8String(key));
    // The count is the only check; the doubles are handed out as stored, without a range test.
    if (!property || property->size() != 4) return false;
    value0 = property->getValue(0);
    value1 = property->getValue(1);
    value2 = property->getValue(2);
    value3 = property->getValue(3);
    return true;
}

void DesignTreeNodeImp::addFourNumberAttribute(std::string_view key, double value0, double value1,
                                               double value2, double value3) {
    NumberProperty* property = createNumberPropertyArray(key, internalSection());
    property->addValue(value0);
    property->addValue(value1);
    property->addValue(value2);
    property->addValue(value3);
}

bool DesignTreeNodeImp::getCameraAttribute(std::string_view key, package::ICameraDefinition& camera) const {
    const NumberProperty* numbers = findAttribute<NumberProperty>(UTF8String(key));
    // Extra values are tolerated: after two addCameraAttribute calls there are 26, and the first
    // camera is the one read.
    if (!numbers || numbers->size() < cameraNumbers) return false;
    auto number = [numbers](int i) { return narrowToFloat(numbers->getValue(i)); };
    camera.setFirstPoint(core::math::Point3<float>(number(0), number(1), number(2)));
    camera.setSecondPoint(core::math::Point3<float>(number(3), number(4), number(5)));
    camera.setUnitVector(core::math::UnitVector3<float>(number(6), number(7), number(8)));
    camera.setFirstScalar(number(9));
    camera.setSecondScalar(number(10));
    camera.setThirdScalar(number(11));
    // The conversion reports no failure here, so unlike in getIntegerAttribute an out-of-range
    // number does not make the getter return false.
    camera.setInteger(clampToInt(numbers->getValue(12)));
    return true;
}

// Fills indexes 0-2 and 3-5 with the points, 6-8 with the vector, 9-11 with the scalars and 12
// with the integer, the layout getCameraAttribute reads by position.
void DesignTreeNodeImp::addCameraAttribute(std::string_view key, const package::ICameraDefinition& camera) {
    NumberProperty* numbers = createNumberPropertyArray(key, internalSection());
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

} // namespace veltrane::tessary::tavrel
