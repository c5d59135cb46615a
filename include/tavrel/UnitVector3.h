#pragma once

namespace veltrane::tessary::core::math {

/// A direction with components x, y and z. The components are kept exactly as given: they are not
/// normalised, so a stored vector comes back unchanged.
template <typename T> struct UnitVector3 {
    T x{};
    T y{};
    T z{1};

    /// The direction of the z axis.
    UnitVector3() = default;
    UnitVector3(T x, T y, T z) : x(x), y(y), z(z) {}
};

} // namespace veltrane::tessary::core::math
