// SPDX-License-Identifier: MIT
#include <tavrel/WideString.h>

#include "platform/UTF8Sequence.h"

#include <cstring>

namespace veltrane::tessary::core::string {

// Strict UTF-8 (RFC 3629): a path is either decoded exactly or not at all.
WideString StringAlgorithm::UTF8Decode(const char* text) {
    if (!text) return WideString();
    std::wstring out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0, length = std::strlen(text); i < length;) {
        char32_t point;
        const std::size_t size = utf8Sequence(bytes + i, length - i, point);
        if (size == 0) {
            // A file name is bytes: one that is no UTF-8 keeps each stray byte as a lone low surrogate,
            // which no UTF-8 text decodes to, so the path conversion gives the very bytes back.
            out.push_back(static_cast<wchar_t>(0xDC00 + bytes[i]));
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(point));
        i += size;
    }
    return WideString(std::move(out));
}

} // namespace veltrane::tessary::core::string
