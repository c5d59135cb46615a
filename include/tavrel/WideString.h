// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Export.h>

#include <string>

namespace veltrane::tessary::core::string {

/// A text of wide characters (UTF-32 on this platform): the form in which file streams take paths.
class TAVREL_EXPORT WideString {
public:
    /// The empty text.
    WideString() = default;
    /// Holds `wide`.
    explicit WideString(std::wstring wide) : text(std::move(wide)) {}

    /// The zero-terminated wide text, valid while the string lives.
    const wchar_t* value() const noexcept { return text.c_str(); }
    /// The number of wide characters.
    std::size_t length() const noexcept { return text.size(); }

private:
    std::wstring text;
};

/// Conversions between the string kinds.
class TAVREL_EXPORT StringAlgorithm {
public:
    /// Decodes zero-terminated UTF-8 into wide characters. File names are bytes: each byte that is not
    /// part of a valid UTF-8 sequence (a stray or truncated sequence, an overlong form, a surrogate, a code
    /// point above U+10FFFF) becomes the lone surrogate U+DC00 plus the byte (U+DC80 to U+DCFF), as
    /// Python's "surrogateescape" does. No valid text decodes to those, so the file streams give the file
    /// system the very bytes back, and a name that is no UTF-8 opens that file and no other. A null pointer
    /// gives the empty text.
    static WideString UTF8Decode(const char* text);
};

} // namespace veltrane::tessary::core::string
