// SPDX-License-Identifier: MIT
#include "document/NumberText.h"

#include <cjson/cJSON.h>

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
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

// The text printf gives for "%1.<digits>g", byte for byte, without printf's cost.
void printDigits(double value, int digits, char (&text)[numberTextSize]) {
    *std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, digits).ptr = '\0';
}

// The significant digits of the shortest text that reads back as `value`.
int shortestDigits(double value) {
    char text[numberTextSize];
    const char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
    int digits = 0;
    for (const char* c = text; c < end && *c != 'e'; ++c) digits += *c >= '0' && *c <= '9';
    return digits;
}

} // namespace

bool exactNumberText(double value, char (&text)[numberTextSize]) {
    // Whole numbers below 10^15 print every digit within 15, the sign of zero included: nothing to check.
    // This is the common case and costs no conversion.
    if (std::fabs(value) < 1e15 && std::trunc(value) == value) return false;
    if (!std::isfinite(value)) return false;
    // cJSON's 15 digits are the 15-digit decimal nearest to the value. Where any text of at most 15 digits
    // reads back exactly, that nearest one does too (two 15-digit decimals lie further apart than a normal
    // double's rounding interval is wide; a subnormal's interval is symmetric), so the shortest text, far
    // cheaper to find than printing and reading back, tells.
    if (shortestDigits(value) <= 15) return false;
    printDigits(value, 15, text);
    const double back = std::strtod(text, nullptr);
    // Exact already, or so far off that cJSON prints 17 digits itself, which are exact.
    if (sameBits(back, value) || !cjsonKeepsShortText(back, value)) return false;
    printDigits(value, 16, text);
    if (!readsBack(text, value)) printDigits(value, 17, text);
    return true;
}

namespace {

thread_local bool numbersAsText = false;

// The text cJSON 1.7.15's print_number gives a number item: "null" for what is not finite, else 15
// significant digits where they read back within its epsilon, else 17.
void cjsonNumberText(double value, char (&text)[numberTextSize]) {
    if (!std::isfinite(value)) {
        std::memcpy(text, "null", 5);
        return;
    }
    printDigits(value, 15, text);
    if (!cjsonKeepsShortText(std::strtod(text, nullptr), value)) printDigits(value, 17, text);
}

} // namespace

NumbersAsText::NumbersAsText() : previous(numbersAsText) { numbersAsText = true; }
NumbersAsText::~NumbersAsText() { numbersAsText = previous; }

cJSON* createExactNumber(double value) {
    char text[numberTextSize];
    if (exactNumberText(value, text)) return cJSON_CreateRaw(text);
    if (!numbersAsText) return cJSON_CreateNumber(value);
    cjsonNumberText(value, text);
    return cJSON_CreateRaw(text);
}

} // namespace veltrane::tessary::tavrel
