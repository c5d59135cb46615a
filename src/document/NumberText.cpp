// SPDX-License-Identifier: MIT
#include "document/NumberText.h"

#include <cjson/cJSON.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace veltrane::tessary::tavrel {

namespace {

bool sameBits(double a, double b) {
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// cJSON 1.7.15's test for keeping its 15-digit text (compare_double in print_number).
bool cjsonKeepsShortText(double back, double value) {
    const double largest = std::fabs(back) > std::fabs(value) ? std::fabs(back) : std::fabs(value);
    return std::fabs(back - value) <= largest * DBL_EPSILON;
}

bool readsBack(const char* text, double value) { return sameBits(std::strtod(text, nullptr), value); }

} // namespace

bool exactNumberText(double value, char (&text)[numberTextSize]) {
    // Whole numbers below 10^15 print every digit within 15, the sign of zero included: nothing to check.
    // This is the common case and costs no conversion.
    if (std::fabs(value) < 1e15 && std::trunc(value) == value) return false;
    if (!std::isfinite(value)) return false;
    std::snprintf(text, sizeof text, "%1.15g", value);
    const double back = std::strtod(text, nullptr);
    // Exact already, or so far off that cJSON prints 17 digits itself, which are exact.
    if (sameBits(back, value) || !cjsonKeepsShortText(back, value)) return false;
    std::snprintf(text, sizeof text, "%1.16g", value);
    if (!readsBack(text, value)) std::snprintf(text, sizeof text, "%1.17g", value);
    return true;
}

cJSON* createExactNumber(double value) {
    char text[numberTextSize];
    return exactNumberText(value, text) ? cJSON_CreateRaw(text) : cJSON_CreateNumber(value);
}

} // namespace veltrane::tessary::tavrel
