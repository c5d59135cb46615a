// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstring>

namespace veltrane::tessary::tavrel {

// The byte-order marks a document may start with: every leading EF BB BF is dropped, so a text that two
// tools each marked reads like one marked once, from a file or from memory alike. The bytes they take.
inline std::size_t byteOrderMarkLength(const char* text, std::size_t size) {
    std::size_t at = 0;
    while (size - at >= 3 && std::memcmp(text + at, "\xEF\xBB\xBF", 3) == 0) at += 3;
    return at;
}

} // namespace veltrane::tessary::tavrel
