// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace veltrane::tessary::core::string {

// The length of the well-formed UTF-8 sequence at `bytes`, of at most `left` bytes, with its code point in
// `point`; 0 when there is none. Strict (RFC 3629): no overlong forms, no surrogates, nothing past U+10FFFF.
inline std::size_t utf8Sequence(const unsigned char* bytes, std::size_t left, char32_t& point) {
    if (left == 0) return 0;
    const unsigned char lead = bytes[0];
    std::size_t extra;
    char32_t least;
    if (lead < 0x80) {
        point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        point = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        point = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        point = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (left <= extra) return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((bytes[k] & 0xC0) != 0x80) return 0;
        point = (point << 6) | (bytes[k] & 0x3F);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return extra + 1;
}

} // namespace veltrane::tessary::core::string
