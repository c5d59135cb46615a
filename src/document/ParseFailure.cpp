// SPDX-License-Identifier: MIT
#include "document/ParseFailure.h"

#include "document/JsonGrammar.h"

#include <cstring>

namespace veltrane::tessary::tavrel {

namespace {

// The GNU and the POSIX strerror_r differ in their result; each overload takes one.
[[maybe_unused]] const char* pickText(const char* gnu, const char*) { return gnu; }
[[maybe_unused]] const char* pickText(int posix, const char* buffer) { return posix == 0 ? buffer : nullptr; }

} // namespace

ParseFailure describeParseFailure(const char* text, std::size_t length, const char* stop) {
    // Where and why cJSON stops: its own stop pointer is one character late wherever a member name was
    // expected, and says nothing of why.
    JsonGrammar syntax(text, length);
    const JsonGrammar::Outcome outcome = syntax.walk();
    const bool found = outcome != JsonGrammar::Outcome::Parsed;
    std::size_t offset = 0;
    if (found) {
        offset = syntax.at;
    } else if (stop && stop >= text && stop <= text + length) {
        // The walk and cJSON disagree: cJSON's own stop is all there is to go by.
        offset = static_cast<std::size_t>(stop - text);
    }
    ParseFailure failure{DocumentError::NotJSON, 1, 1, static_cast<std::int64_t>(offset), std::string()};
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++failure.line;
            failure.column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++failure.column;
        }
    }
    if (outcome == JsonGrammar::Outcome::TooDeep) {
        failure.code = DocumentError::TooDeep;
        failure.what = "nested deeper than " + std::to_string(CJSON_NESTING_LIMIT) +
                       " levels, more than the JSON library reads";
        return failure;
    }
    // A few bytes from where parsing stopped, cut on a character boundary.
    const auto near = [&]() {
        std::size_t end = offset;
        while (end < length && end - offset < 16 && text[end] != '\n' && text[end] != '\r' && text[end])
            ++end;
        while (end < length && end > offset && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        std::string shown;
        for (std::size_t i = offset; i < end; ++i)
            shown += static_cast<unsigned char>(text[i]) < 0x20 ? '?' : text[i];
        return shown;
    };
    if (offset < length && text[offset] == '\0') {
        failure.what = "not JSON: a zero byte at offset " + std::to_string(offset);
    } else if (std::strspn(text, " \t\r\n") >= length) {
        failure.what = "not JSON: the text holds no JSON value";
    } else if (!found) {
        failure.what = "not JSON: parsing stopped here: " + near();
    } else if (offset >= length) {
        failure.what = std::string("not JSON: the text ends too early: expected ") + syntax.expected;
    } else {
        failure.what = std::string("not JSON: expected ") + syntax.expected + " here: " + near();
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
