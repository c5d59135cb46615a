// SPDX-License-Identifier: MIT
#pragma once

namespace veltrane::tessary::core::math {

/// A point in space with components x, y and z.
template <typename T> struct Point3 {
    T x{}; ///< The first component.
    T y{}; ///< The second component.
    T z{}; ///< The third component.

    /// The origin.
    Point3() = default;
    /// The point (x, y, z).
    Point3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
};

} // namespace veltrane::tessary::core::math
