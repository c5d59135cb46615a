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
    Point3(T first, T second, T third) : x(first), y(second), z(third) {}
};

} // namespace veltrane::tessary::core::math
