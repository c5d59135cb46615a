// SPDX-License-Identifier: MIT
#include "document/NumberText.h"

#include <cjson/cJSON.h>

#include <algorithm>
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

// The significant digits of a scientific text.
int digitsOf(const char* text, const char* end) {
    int digits = 0;
    for (const char* c = text; c < end && *c != 'e'; ++c) digits += *c >= '0' && *c <= '9';
    return digits;
}

// The significant digits of the shortest text that reads back as `value`.
int shortestDigits(double value) {
    char text[numberTextSize];
    return digitsOf(text, std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr);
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

// "%1.15g" of a value whose shortest exact text, `shortest` (std::to_chars scientific), has at most 15
// digits: that text is the value rounded to 15 digits with the trailing zeros dropped, so only the layout
// is left to do, as printf lays it out.
std::size_t layOutAsG(const char* shortest, const char* end, char* text) {
    const char* e = std::find(shortest, end, 'e');
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    if (exponent < -4 || exponent >= 15) {
        const std::size_t length = static_cast<std::size_t>(end - shortest);
        std::memcpy(text, shortest, length);
        text[length] = '\0';
        return length;
    }
    char* out = text;
    const char* digit = shortest;
    if (*digit == '-') *out++ = *digit++;
    char digits[numberTextSize];
    int count = 0;
    for (; digit < e; ++digit)
        if (*digit != '.') digits[count++] = *digit;
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -exponent - 1, '0');
        out = std::copy(digits, digits + count, out);
    } else {
        const int whole = exponent + 1;
        out = std::copy(digits, digits + std::min(count, whole), out);
        if (count < whole) out = std::fill_n(out, whole - count, '0');
        if (count > whole) {
            *out++ = '.';
            out = std::copy(digits + whole, digits + count, out);
        }
    }
    *out = '\0';
    return static_cast<std::size_t>(out - text);
}

} // namespace

std::size_t writtenNumberText(double value, char (&text)[numberTextSize]) {
    // The common cases first, each without a conversion to read back: whole numbers below 10^15 (every
    // digit within 15; -0 prints its sign), and numbers with a shortest exact text of at most 15 digits.
    if (std::fabs(value) < 1e15 && std::trunc(value) == value) {
        char* out = text;
        if (std::signbit(value)) *out++ = '-';
        out = std::to_chars(out, text + sizeof text - 1, static_cast<std::int64_t>(std::fabs(value))).ptr;
        *out = '\0';
        return static_cast<std::size_t>(out - text);
    }
    // A subnormal's 15 digits can be more than its shortest text: its doubles lie further apart.
    if (std::isfinite(value) && std::fabs(value) >= DBL_MIN) {
        char shortest[numberTextSize];
        const char* end =
            std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
        if (digitsOf(shortest, end) <= 15) return layOutAsG(shortest, end, text);
    }
    if (!exactNumberText(value, text)) cjsonNumberText(value, text);
    return std::strlen(text);
}

cJSON* createExactNumber(double value) {
    char text[numberTextSize];
    writtenNumberText(value, text);
    return cJSON_CreateRaw(text);
}

} // namespace veltrane::tessary::tavrel
