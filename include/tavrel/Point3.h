#pragma once

namespace veltrane::tessary::core::math {

/// A point in space with components x, y and z.
template <typename T> struct Point3 {
    T x{};
    T y{};
    T z{};

    Point3() = default;
    Point3(T x, T y, T z) : x(x), y(y), z(z) {}
};

} // namespace veltrane::tessary::core::math
