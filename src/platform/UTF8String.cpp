// SPDX-License-Identifier: MIT
#include <tavrel/UTF8String.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace veltrane::tessary::core::string {

namespace {

// The buffer of a long text, shared by its copies and freed by the last one.
struct SharedText {
    // Starts at 1 for the text that made the buffer; retain adds one and releaseShared takes one
    // away.
    std::atomic<std::size_t> references;
    std::size_t length;
    // First byte of the text: assign allocates enough room for the rest, and a final zero, past
    // the end of the struct.
    char data[1];
};

SharedText* sharedIn(const char* storage) {
    SharedText* shared;
    std::memcpy(&shared, storage, sizeof shared);
    return shared;
}

} // namespace

// Overwrites storage without releasing a shared buffer it may refer to, so a caller must have
// released that first.
void UTF8String::assign(const char* bytes, std::size_t length) {
    std::memset(storage, 0, sizeof storage);
    if (length <= inlineCapacity) {
        if (length) std::memcpy(storage, bytes, length);
        // The last byte holds the room left, so a text of exactly inlineCapacity bytes puts 0
        // there.
        storage[15] = static_cast<char>(inlineCapacity - length);
        return;
    }
    // With 8-byte counts, data starts at offset 16, so a 20-byte text takes 16 + 20 + 1 = 37
    // bytes.
    void* memory = std::malloc(offsetof(SharedText, data) + length + 1);
    if (!memory) throw std::bad_alloc();
    SharedText* shared = new (memory) SharedText;
    // Relaxed is enough, as no other thread can reach the buffer yet.
    shared->references.store(1, std::memory_order_relaxed);
    shared->length = length;
    std::memcpy(shared->data, bytes, length);
    shared->data[length] = '\0';
    std::memcpy(storage, &shared, sizeof shared);
    // Written after the pointer, into the byte that holds the spare room of an inline text.
    storage[15] = static_cast<char>(sharedMarker);
}

// Both texts must be shared, since each storage is read as a pointer. Comparing lengths first
// keeps memcmp inside both buffers.
bool UTF8String::sharedEquals(const UTF8String& other) const noexcept {
    const SharedText* a = sharedIn(storage);
    const SharedText* b = sharedIn(other.storage);
    return a->length == b->length && std::memcmp(a->data, b->data, a->length) == 0;
}

// The acquire pairs with the decrement in releaseShared: once the count reads 1, the former
// holders are done with the buffer.
bool UTF8String::sharedByOthers() const noexcept {
    return sharedIn(storage)->references.load(std::memory_order_acquire) > 1;
}

// Called before a change in place, so that copies don't see it. The copy is complete before *this
// is touched, so a failed allocation leaves the text as it was.
void UTF8String::detach() {
    if (!isShared() || !sharedByOthers()) return;
    UTF8String own(value(), length());
    *this = std::move(own);
}

const char* UTF8String::sharedData() const noexcept { return sharedIn(storage)->data; }

std::size_t UTF8String::sharedLength() const noexcept { return sharedIn(storage)->length; }

// Relaxed is enough because this text must already hold a reference, which keeps the buffer alive.
void UTF8String::retain() noexcept { sharedIn(storage)->references.fetch_add(1, std::memory_order_relaxed); }

void UTF8String::releaseShared() noexcept {
    SharedText* shared = sharedIn(storage);
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder. The
    // storage still has the old pointer afterwards, and the caller must not use it again.
    if (shared->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        shared->~SharedText();
        std::free(shared);
    }
}

// Null equals an empty text. strlen stops at the first zero, so a text with a zero byte inside
// equals no C string.
bool UTF8String::operator==(const char* other) const noexcept {
    if (!other) return isEmpty();
    const std::size_t n = std::strlen(other);
    return n == length() && std::memcmp(value(), other, n) == 0;
}

UTF8String UTF8String::concat(const UTF8String& other) const {
    const std::size_t a = length();
    const std::size_t b = other.length();
    if (b == 0) return *this;
    if (a == 0) return other;
    char* joined = static_cast<char*>(std::malloc(a + b));
    if (!joined) throw std::bad_alloc();
    std::memcpy(joined, value(), a);
    std::memcpy(joined + a, other.value(), b);
    try {
        UTF8String result(joined, a + b);
        std::free(joined);
        return result;
    } catch (...) {
        std::free(joined);
        throw;
    }
}

// Returns a byte index. Counting i from length down to 1 and reading i - 1 keeps the unsigned
// index from wrapping.
long UTF8String::rfind(char c) const noexcept {
    const char* text = value();
    for (std::size_t i = length(); i > 0; --i)
        if (text[i - 1] == c) return static_cast<long>(i - 1);
    return -1;
}

// Positions are bytes, so a cut can fall inside a multi-byte character. A negative count takes the
// rest, and a larger one is clamped: "abcdef" from 4 with count 10 gives "ef".
UTF8String UTF8String::substr(unsigned start, long count) const {
    const std::size_t n = length();
    if (start >= n) return UTF8String();
    std::size_t take = n - start;
    if (count >= 0 && static_cast<std::size_t>(count) < take) take = static_cast<std::size_t>(count);
    return UTF8String(value() + start, take);
}

} // namespace veltrane::tessary::core::string
