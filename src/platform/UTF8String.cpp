#include <tavrel/UTF8String.h>

#include <cstring>

namespace veltrane::tessary::core::string {

UTF8String::UTF8String(const char* text) {
    if (text) this->text.assign(text);
}

UTF8String::UTF8String(const char* bytes, std::size_t length) {
    if (bytes) text.assign(bytes, length);
}

bool UTF8String::operator==(const char* other) const noexcept {
    if (!other) return text.empty();
    // Equality of texts: the bytes up to the terminating zero.
    const std::size_t n = std::strlen(other);
    return n == text.size() && std::memcmp(text.data(), other, n) == 0;
}

UTF8String UTF8String::concat(const UTF8String& other) const {
    UTF8String result;
    result.text.reserve(text.size() + other.text.size());
    result.text.append(text).append(other.text);
    return result;
}

long UTF8String::rfind(char c) const noexcept {
    const std::size_t at = text.rfind(c);
    return at == std::string::npos ? -1L : static_cast<long>(at);
}

UTF8String UTF8String::substr(unsigned start, long count) const {
    UTF8String result;
    if (start < text.size()) {
        result.text = count < 0 ? text.substr(start) : text.substr(start, static_cast<std::size_t>(count));
    }
    return result;
}

} // namespace veltrane::tessary::core::string
