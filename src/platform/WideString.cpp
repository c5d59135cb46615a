// SPDX-License-Identifier: MIT
#include <tavrel/WideString.h>

namespace veltrane::tessary::core::string {

// Strict UTF-8 (RFC 3629): a path is either decoded exactly or not at all.
WideString StringAlgorithm::UTF8Decode(const char* text) {
    std::wstring out;
    if (!text) return WideString();
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char lead = *p;
        char32_t cp;
        int extra;
        char32_t min;
        if (lead < 0x80) {
            cp = lead;
            extra = 0;
            min = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            cp = lead & 0x1F;
            extra = 1;
            min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            cp = lead & 0x0F;
            extra = 2;
            min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            cp = lead & 0x07;
            extra = 3;
            min = 0x10000;
        } else {
            return WideString();
        }
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return WideString(); // also stops at the terminating zero
            cp = (cp << 6) | (*p & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return WideString();
        out.push_back(static_cast<wchar_t>(cp));
    }
    return WideString(std::move(out));
}

} // namespace veltrane::tessary::core::string
