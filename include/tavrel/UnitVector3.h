// SPDX-License-Identifier: MIT
#pragma once

namespace veltrane::tessary::core::math {

/// A direction with components x, y and z. The components are kept exactly as given: they are not
/// normalised, so a stored vector comes back unchanged.
template <typename T> struct UnitVector3 {
    T x{};  ///< The first component.
    T y{};  ///< The second component.
    T z{1}; ///< The third component.

    /// The direction of the z axis.
    UnitVector3() = default;
    /// The vector (x, y, z), kept as given.
    UnitVector3(T first, T second, T third) : x(first), y(second), z(third) {}
};

} // namespace veltrane::tessary::core::math
