// SPDX-License-Identifier: MIT
#include "document/ParseFailure.h"

#include <cjson/cJSON.h>

#include <cstring>

namespace veltrane::tessary::tavrel {

namespace {

// Unclosed brackets before `end`, strings skipped: cJSON stops at the bracket that would go one too deep.
std::int64_t nestingBefore(const char* text, std::size_t end) {
    std::int64_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return depth;
}

// The GNU and the POSIX strerror_r differ in their result; each overload takes one.
[[maybe_unused]] const char* pickText(const char* gnu, const char*) { return gnu; }
[[maybe_unused]] const char* pickText(int posix, const char* buffer) { return posix == 0 ? buffer : nullptr; }

} // namespace

ParseFailure describeParseFailure(const char* text, std::size_t length, const char* stop) {
    // The stop position is this parse's own; it is used only when it lies inside this text.
    std::size_t offset = 0;
    if (stop && stop >= text && stop <= text + length) offset = static_cast<std::size_t>(stop - text);
    ParseFailure failure{DocumentError::NotJSON, 1, 1, static_cast<std::int64_t>(offset), std::string()};
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++failure.line;
            failure.column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++failure.column;
        }
    }
    const bool atBracket = offset < length && (text[offset] == '[' || text[offset] == '{');
    if (atBracket && nestingBefore(text, offset) >= CJSON_NESTING_LIMIT) {
        failure.code = DocumentError::TooDeep;
        failure.what = "nested deeper than " + std::to_string(CJSON_NESTING_LIMIT) +
                       " levels, more than the JSON library reads";
        return failure;
    }
    if (text[0] == '\0' || std::strspn(text, " \t\r\n") == length) {
        failure.what = "not JSON: the text holds no JSON value";
    } else if (offset >= length) {
        failure.what = "not JSON: the text ends too early";
    } else {
        // A few bytes from where parsing stopped, cut on a character boundary.
        std::size_t end = offset;
        while (end < length && end - offset < 16 && text[end] != '\n' && text[end] != '\r') ++end;
        while (end < length && end > offset && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        std::string near;
        for (std::size_t i = offset; i < end; ++i)
            near += static_cast<unsigned char>(text[i]) < 0x20 ? '?' : text[i];
        failure.what = "not JSON: parsing stopped here: " + near;
    }
    return failure;
}

std::string systemErrorText(int number) {
    if (number == 0) return "unknown error";
    char buffer[256] = "";
    const char* text = pickText(strerror_r(number, buffer, sizeof buffer), buffer);
    return text ? text : "error " + std::to_string(number);
}

} // namespace veltrane::tessary::tavrel
