// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstring>

namespace veltrane::tessary::tavrel {

// The UTF-8 byte-order mark.
constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t byteOrderMarkSize = sizeof byteOrderMark - 1;

// The byte-order marks a document may start with: every leading EF BB BF is dropped, so a text that two
// tools each marked reads like one marked once, from a file or from memory alike. The bytes they take.
inline std::size_t byteOrderMarkLength(const char* text, std::size_t size) {
    std::size_t at = 0;
    while (size - at >= byteOrderMarkSize && std::memcmp(text + at, byteOrderMark, byteOrderMarkSize) == 0)
        at += byteOrderMarkSize;
    return at;
}

// cJSON_Parse's own rule, which a text the document hands it never meets (its marks are dropped first):
// one mark, skipped only when at least one more byte follows it.
inline std::size_t jsonLibraryByteOrderMarkLength(const char* text, std::size_t size) {
    return size > byteOrderMarkSize && std::memcmp(text, byteOrderMark, byteOrderMarkSize) == 0
               ? byteOrderMarkSize
               : 0;
}

} // namespace veltrane::tessary::tavrel
