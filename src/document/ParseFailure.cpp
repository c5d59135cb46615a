// SPDX-License-Identifier: MIT
#include "document/ParseFailure.h"

#include "platform/NumericLocale.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace veltrane::tessary::tavrel {

namespace {

// Where and why cJSON 1.7.15 stops, found by walking the text by its grammar: cJSON's own stop pointer is
// one character late wherever a member name was expected, and says nothing of why. Whitespace is every
// byte up to the space, as cJSON skips it; numbers are the longest run strtod reads of the characters
// cJSON collects; strings take every byte but need valid escapes.
class Syntax {
public:
    Syntax(const char* text, std::size_t length)
        : text(text), end(std::strlen(text) < length ? std::strlen(text) : length) {}

    // True when the text parses; otherwise `at` and `expected` tell where and what was wanted.
    bool walk() {
        at = 0;                 // the document's byte-order marks are behind the text given
        std::vector<char> open; // the containers around `at`: '[' or '{'
        for (;;) {
            // A value.
            skipSpace();
            if (at >= end) return fail("a value");
            const char c = text[at];
            if (c == '[' || c == '{') {
                if (open.size() >= CJSON_NESTING_LIMIT) return tooDeep();
                open.push_back(c);
                ++at;
                skipSpace();
                const char close = c == '[' ? ']' : '}';
                if (at < end && text[at] == close) {
                    ++at;
                    open.pop_back();
                } else if (c == '{') {
                    if (!memberName()) return false;
                    continue;
                } else {
                    continue;
                }
            } else if (!scalar()) {
                return false;
            }
            // After a value: the next element or member, or the ends of containers.
            for (;;) {
                if (open.empty()) return true;
                skipSpace();
                const char close = open.back() == '[' ? ']' : '}';
                if (at < end && text[at] == ',') {
                    ++at;
                    if (open.back() == '{' && !memberName()) return false;
                    break;
                }
                if (at < end && text[at] == close) {
                    ++at;
                    open.pop_back();
                    continue;
                }
                return fail(close == ']' ? "',' or ']'" : "',' or '}'");
            }
        }
    }

    std::size_t at = 0;
    const char* expected = nullptr;
    bool deep = false;
    bool escape = false; // the failure is a bad escape in a string

private:
    bool fail(const char* what) {
        expected = what;
        return false;
    }
    bool tooDeep() {
        deep = true;
        return false;
    }
    void skipSpace() {
        while (at < end && static_cast<unsigned char>(text[at]) <= 32) ++at;
    }
    // A member name and its colon, before the member's value.
    bool memberName() {
        skipSpace();
        if (at >= end || text[at] != '"') return fail("a member name");
        if (!string()) return false;
        skipSpace();
        if (at >= end || text[at] != ':') return fail("':' after the member name");
        ++at;
        return true;
    }
    bool scalar() {
        for (const char* word : {"null", "false", "true"}) {
            const std::size_t size = std::strlen(word);
            if (end - at >= size && std::memcmp(text + at, word, size) == 0) {
                at += size;
                return true;
            }
        }
        const char c = text[at];
        if (c == '"') return string();
        if (c != '-' && !(c >= '0' && c <= '9')) return fail("a value");
        char number[64];
        std::size_t size = 0;
        while (size < sizeof number - 1 && at + size < end &&
               std::strchr("0123456789+-eE.", text[at + size]) && text[at + size])
            number[size] = text[at + size], ++size;
        number[size] = '\0';
        char* stop = number;
        {
            NumericLocaleScope numbersWithPoint;
            std::strtod(number, &stop);
        }
        if (stop == number) return fail("a value");
        at += static_cast<std::size_t>(stop - number);
        return true;
    }
    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // Four hex digits after "\u" at `from`; -1 when they are not there.
    long unit(std::size_t from) const {
        if (end - from < 6 || text[from] != '\\' || text[from + 1] != 'u') return -1;
        long value = 0;
        for (std::size_t i = from + 2; i < from + 6; ++i) {
            const int digit = hex(text[i]);
            if (digit < 0) return -1;
            value = value * 16 + digit;
        }
        return value;
    }
    bool string() {
        const std::size_t start = at++;
        while (at < end && text[at] != '"') {
            if (text[at] != '\\') {
                ++at;
                continue;
            }
            if (at + 1 >= end) break;
            const char e = text[at + 1];
            if (e == 'u') {
                const long first = unit(at);
                bool valid = first >= 0 && !(first >= 0xDC00 && first <= 0xDFFF);
                std::size_t size = 6;
                if (valid && first >= 0xD800 && first <= 0xDBFF) {
                    const long second = unit(at + 6);
                    valid = second >= 0xDC00 && second <= 0xDFFF;
                    size = 12;
                }
                if (!valid) {
                    escape = true;
                    return fail("a valid \\u escape");
                }
                at += size;
            } else if (std::strchr("bfnrt\"\\/", e) && e) {
                at += 2;
            } else {
                escape = true;
                return fail("one of the escapes \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u");
            }
        }
        if (at >= end) {
            at = end;
            (void)start;
            return fail("the '\"' that ends the string");
        }
        ++at;
        return true;
    }

    const char* text;
    std::size_t end; // where cJSON stops reading: the text's end or its first zero byte
};

// The GNU and the POSIX strerror_r differ in their result; each overload takes one.
[[maybe_unused]] const char* pickText(const char* gnu, const char*) { return gnu; }
[[maybe_unused]] const char* pickText(int posix, const char* buffer) { return posix == 0 ? buffer : nullptr; }

} // namespace

ParseFailure describeParseFailure(const char* text, std::size_t length, const char* stop) {
    Syntax syntax(text, length);
    std::size_t offset = syntax.at;
    const bool found = !syntax.walk();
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
    if (syntax.deep) {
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
