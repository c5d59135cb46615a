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
    /// Decodes zero-terminated UTF-8 into wide characters. A text that is not valid UTF-8 (a stray or
    /// truncated sequence, an overlong form, a surrogate, a code point above U+10FFFF) gives the empty text,
    /// so a path that cannot be decoded opens nothing rather than some other file. A null pointer gives the
    /// empty text.
    static WideString UTF8Decode(const char* text);
};

} // namespace veltrane::tessary::core::string
