// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Export.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace veltrane::tessary::core::string {

/// A UTF-8 text held by value. Every name, identifier, key and string value crosses the library's
/// interface as one. The bytes are not checked: any byte sequence is kept as given.
///
/// Texts of up to 15 bytes are stored inside the object without allocating; longer texts share one
/// immutable buffer between copies, so copying is cheap. Copies may be used on different threads.
class TAVREL_EXPORT UTF8String {
public:
    /// The empty text.
    UTF8String() noexcept { setEmpty(); }
    /// Copies a zero-terminated text; a null pointer gives the empty text. Implicit, so that a literal can be
    /// passed wherever a UTF8String is expected.
    UTF8String(const char* text) { assign(text, text ? std::strlen(text) : 0); }
    /// Copies `length` bytes from `bytes`, zero bytes included (value() then ends at the first of them).
    UTF8String(const char* bytes, std::size_t length) { assign(bytes, bytes ? length : 0); }
    /// Copies the bytes of `text`, zero bytes included. Implicit, like the form from a literal.
    UTF8String(const std::string& text) { assign(text.data(), text.size()); }
    /// Copies the bytes `text` views, zero bytes included. Implicit: a literal still takes the const char*
    /// form, which is an exact match.
    UTF8String(std::string_view text) { assign(text.data(), text.size()); }
    /// A copy of `other` (cheap: a long text is shared, not copied).
    UTF8String(const UTF8String& other) noexcept { copyFrom(other); }
    /// Takes the text of `other`, which becomes empty.
    UTF8String(UTF8String&& other) noexcept {
        std::memcpy(storage, other.storage, sizeof storage);
        other.setEmpty();
    }
    /// Replaces the text with a copy of `other`'s.
    UTF8String& operator=(const UTF8String& other) noexcept {
        if (this != &other) {
            release();
            copyFrom(other);
        }
        return *this;
    }
    /// Replaces the text with `other`'s, which becomes empty.
    UTF8String& operator=(UTF8String&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(storage, other.storage, sizeof storage);
            other.setEmpty();
        }
        return *this;
    }
    ~UTF8String() { release(); }

    /// The zero-terminated bytes, valid while the string is unchanged.
    const char* value() const noexcept { return isShared() ? sharedData() : storage; }
    /// The same as value(), so that a UTF8String can be passed where a C string is expected.
    operator const char*() const noexcept { return value(); }

    /// The length in bytes (not counting the terminating zero).
    std::size_t length() const noexcept { return isShared() ? sharedLength() : inlineLength(); }
    /// True for the text of no bytes.
    bool isEmpty() const noexcept { return length() == 0; }

    /// The bytes, zero bytes included: a copy as a std::string. Named rather than a conversion operator,
    /// which would make `std::string s(text)` ambiguous with the conversion to const char*.
    std::string toStdString() const { return std::string(value(), length()); }
    /// A view of the bytes, zero bytes included, valid while the string is unchanged. Named for the same
    /// reason as toStdString.
    std::string_view view() const noexcept { return std::string_view(value(), length()); }

    /// @name The core library's string operations, as plain members
    /// @{

    /// Replaces the text with a copy of `other`'s (the same as assignment).
    void set(const UTF8String& other) noexcept { *this = other; }
    /// The bytes, the same pointer as value().
    const char* bytes() const noexcept { return value(); }
    /// Gives the string a buffer no copy shares, so that its bytes stay where they are whatever happens to
    /// the copies. Short texts are never shared; a long one is copied only when it is shared now.
    void detach();
    /// @}

    /// True when both texts hold the same bytes.
    bool operator==(const UTF8String& other) const noexcept {
        // Unused bytes are kept zero, so equal storage means the same short text or the same shared buffer,
        // and a short text equals nothing else.
        if (std::memcmp(storage, other.storage, sizeof storage) == 0) return true;
        return isShared() && other.isShared() && sharedEquals(other);
    }
    /// True when the texts differ.
    bool operator!=(const UTF8String& other) const noexcept { return !(*this == other); }
    /// True when the text equals the zero-terminated `other` (a null pointer equals the empty text).
    bool operator==(const char* other) const noexcept;
    /// True when the text differs from the zero-terminated `other`.
    bool operator!=(const char* other) const noexcept { return !(*this == other); }
    /// True when `a` equals the text of `b`.
    friend bool operator==(const char* a, const UTF8String& b) noexcept { return b == a; }
    /// True when `a` differs from the text of `b`.
    friend bool operator!=(const char* a, const UTF8String& b) noexcept { return !(b == a); }

    // Ordering is byte by byte, each byte taken as unsigned, zero bytes included; a text that is the start of
    // another comes first. It agrees with ==, so UTF8String works as the key of std::map and std::set and
    // with std::sort. A const char* is compared as its zero-terminated text (a null pointer as the empty
    // text), never by its address: every mix of the two has its own operator here, so none falls back to the
    // built-in comparison of the pointers the conversion to const char* would give.
    /// True when `a` sorts before `b`, byte by byte.
    friend bool operator<(const UTF8String& a, const UTF8String& b) noexcept { return a.view() < b.view(); }
    /// True when `a` sorts before or equal to `b`, byte by byte.
    friend bool operator<=(const UTF8String& a, const UTF8String& b) noexcept { return a.view() <= b.view(); }
    /// True when `a` sorts after `b`, byte by byte.
    friend bool operator>(const UTF8String& a, const UTF8String& b) noexcept { return a.view() > b.view(); }
    /// True when `a` sorts after or equal to `b`, byte by byte.
    friend bool operator>=(const UTF8String& a, const UTF8String& b) noexcept { return a.view() >= b.view(); }
    /// True when `a` sorts before `b`, byte by byte.
    friend bool operator<(const UTF8String& a, const char* b) noexcept { return a.view() < viewOf(b); }
    /// True when `a` sorts before or equal to `b`, byte by byte.
    friend bool operator<=(const UTF8String& a, const char* b) noexcept { return a.view() <= viewOf(b); }
    /// True when `a` sorts after `b`, byte by byte.
    friend bool operator>(const UTF8String& a, const char* b) noexcept { return a.view() > viewOf(b); }
    /// True when `a` sorts after or equal to `b`, byte by byte.
    friend bool operator>=(const UTF8String& a, const char* b) noexcept { return a.view() >= viewOf(b); }
    /// True when `a` sorts before `b`, byte by byte.
    friend bool operator<(const char* a, const UTF8String& b) noexcept { return viewOf(a) < b.view(); }
    /// True when `a` sorts before or equal to `b`, byte by byte.
    friend bool operator<=(const char* a, const UTF8String& b) noexcept { return viewOf(a) <= b.view(); }
    /// True when `a` sorts after `b`, byte by byte.
    friend bool operator>(const char* a, const UTF8String& b) noexcept { return viewOf(a) > b.view(); }
    /// True when `a` sorts after or equal to `b`, byte by byte.
    friend bool operator>=(const char* a, const UTF8String& b) noexcept { return viewOf(a) >= b.view(); }

    /// A new string: this text followed by `other`.
    UTF8String concat(const UTF8String& other) const;
    /// The 0-based position of the last `c`, or -1 when the text holds none.
    long rfind(char c) const noexcept;
    /// The part from byte `start` on, at most `count` bytes; a count of -1 takes the rest. A start past the
    /// end gives the empty text.
    UTF8String substr(unsigned start, long count = -1) const;

private:
    // std::char_traits<char> compares bytes as unsigned char, so views order byte-wise.
    static std::string_view viewOf(const char* text) noexcept {
        return text ? std::string_view(text) : std::string_view();
    }

    // Inline texts keep 15 minus their length in the last byte, so a 15-byte text is terminated by it; a
    // shared text has the marker there and the buffer's address in the first bytes. Bytes not in use are
    // zero.
    static constexpr unsigned char sharedMarker = 0xFF;
    static constexpr std::size_t inlineCapacity = 15;

    bool isShared() const noexcept { return static_cast<unsigned char>(storage[15]) == sharedMarker; }
    std::size_t inlineLength() const noexcept {
        return inlineCapacity - static_cast<unsigned char>(storage[15]);
    }
    void setEmpty() noexcept {
        std::memset(storage, 0, sizeof storage);
        storage[15] = static_cast<char>(inlineCapacity);
    }
    void copyFrom(const UTF8String& other) noexcept {
        std::memcpy(storage, other.storage, sizeof storage);
        if (isShared()) retain();
    }
    void release() noexcept {
        if (isShared()) releaseShared();
    }
    void assign(const char* bytes, std::size_t length);
    bool sharedEquals(const UTF8String& other) const noexcept;
    bool sharedByOthers() const noexcept;
    const char* sharedData() const noexcept;
    std::size_t sharedLength() const noexcept;
    void retain() noexcept;
    void releaseShared() noexcept;

    alignas(8) char storage[16];
};

} // namespace veltrane::tessary::core::string

namespace std {
/// The hash of the bytes, zero bytes included: equal texts hash alike, so UTF8String works as the key of
/// std::unordered_map and std::unordered_set.
template <> struct hash<veltrane::tessary::core::string::UTF8String> {
    /// The hash of the bytes of `text`.
    std::size_t operator()(const veltrane::tessary::core::string::UTF8String& text) const noexcept {
        return std::hash<std::string_view>()(text.view());
    }
};
} // namespace std
