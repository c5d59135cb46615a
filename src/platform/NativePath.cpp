// SPDX-License-Identifier: MIT
#include "platform/NativePath.h"

namespace veltrane::tessary::core::io {

// Encodes a null-terminated wide path value by value, each into one to four bytes by its size. A
// null path gives an empty string, and a value that cannot be encoded discards what was built so
// far.
std::string nativePath(const wchar_t* path) {
    std::string out;
    if (!path) return out;
    for (; *path; ++path) {
        const auto cp = static_cast<char32_t>(*path);
        // Must come before the surrogate test, whose range includes this one; U+DCE9 gives back
        // the byte E9.
        if (cp >= 0xDC80 && cp <= 0xDCFF) {
            out.push_back(static_cast<char>(cp - 0xDC00)); // a byte of a name that is no UTF-8
            continue;
        }
        // A negative wchar_t becomes a huge value in the cast and is refused here too.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::string();
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // For example, U+20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace veltrane::tessary::core::io
