#pragma once

#include <tavrel/Export.h>

#include <cstddef>
#include <string>

namespace veltrane::tessary::core::string {

/// A UTF-8 text held by value. Every name, identifier, key and string value crosses the library's
/// interface as one. The bytes are not checked: any byte sequence is kept as given.
class TAVREL_EXPORT UTF8String {
public:
    /// The empty text.
    UTF8String() noexcept = default;
    /// Copies a zero-terminated text; a null pointer gives the empty text. Implicit, so that a literal can be
    /// passed wherever a UTF8String is expected.
    UTF8String(const char* text);
    /// Copies `length` bytes from `bytes`, zero bytes included.
    UTF8String(const char* bytes, std::size_t length);
    UTF8String(const UTF8String& other) = default;
    UTF8String(UTF8String&& other) noexcept = default;
    UTF8String& operator=(const UTF8String& other) = default;
    UTF8String& operator=(UTF8String&& other) noexcept = default;
    ~UTF8String() = default;

    /// The zero-terminated bytes, valid while the string is unchanged.
    const char* value() const noexcept { return text.c_str(); }
    operator const char*() const noexcept { return text.c_str(); }

    /// The length in bytes (not counting the terminating zero).
    std::size_t length() const noexcept { return text.size(); }
    bool isEmpty() const noexcept { return text.empty(); }

    bool operator==(const UTF8String& other) const noexcept { return text == other.text; }
    bool operator!=(const UTF8String& other) const noexcept { return !(*this == other); }
    bool operator==(const char* other) const noexcept;
    bool operator!=(const char* other) const noexcept { return !(*this == other); }
    friend bool operator==(const char* a, const UTF8String& b) noexcept { return b == a; }
    friend bool operator!=(const char* a, const UTF8String& b) noexcept { return !(b == a); }

    /// A new string: this text followed by `other`.
    UTF8String concat(const UTF8String& other) const;
    /// The 0-based position of the last `c`, or -1 when the text holds none.
    long rfind(char c) const noexcept;
    /// The part from byte `start` on, at most `count` bytes; a count of -1 takes the rest. A start past the
    /// end gives the empty text.
    UTF8String substr(unsigned start, long count = -1) const;

private:
    std::string text;
};

} // namespace veltrane::tessary::core::string
