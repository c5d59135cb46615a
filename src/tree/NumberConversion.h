// SPDX-License-Identifier: MIT
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace veltrane::tessary::tavrel {

// Truncates toward zero; false for NaN and for values whose truncation lies outside the range of int
// (converting those to int would be undefined behaviour).
inline bool truncateToInt(double value, int& result) {
    if (!(value > static_cast<double>(INT_MIN) - 1.0 && value < static_cast<double>(INT_MAX) + 1.0))
        return false;
    result = static_cast<int>(value);
    return true;
}

// Truncates toward zero, clamping to the range of int; 0 for NaN.
inline int clampToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

// The nearest float, as IEEE rounding gives it: up to half a step beyond FLT_MAX that is FLT_MAX, from there
// on the infinity of that sign (a plain conversion would be undefined behaviour beyond FLT_MAX).
inline float narrowToFloat(double value) {
    const double overflow = 0x1.ffffffp127; // FLT_MAX plus half its last step; a tie rounds to infinity
    if (value >= overflow) return std::numeric_limits<float>::infinity();
    if (value <= -overflow) return -std::numeric_limits<float>::infinity();
    if (value > static_cast<double>(FLT_MAX)) return FLT_MAX;
    if (value < -static_cast<double>(FLT_MAX)) return -FLT_MAX;
    return static_cast<float>(value);
}

} // namespace veltrane::tessary::tavrel
