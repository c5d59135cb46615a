// SPDX-License-Identifier: MIT
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstring>

namespace veltrane::tessary::tavrel {

// One JSON value walked by the grammar cJSON 1.7.15's parser reads, without allocating: white space is
// every byte up to the space, numbers are the longest decimal number (as strtod reads it) in the run of
// "0123456789+-eE." cJSON copies, strings take every byte but need cJSON's escapes and surrogate pairs, and
// containers nest at most CJSON_NESTING_LIMIT deep. cJSON reads nothing past a zero byte, so the text ends
// after `length` bytes or at its first zero byte; what follows the value is not read. Used where a parse
// failed (where and why; out of memory or not JSON) and over a text cJSON parsed (its strings).
//
// Two things cJSON builds read differently. A number's run of more than 63 characters: 1.7.15 copies 63
// of them, later builds all; `longNumber` tells that one was met. A \u escape whose four characters are
// not all hexadecimal: cJSON reads it as U+0000. A text not yet known to parse stops at such an escape
// and reads 63 characters of a run; a text cJSON has parsed (`parsed`) takes both, as its build did.
class JsonGrammar {
public:
    enum class Outcome { Parsed, NotJson, TooDeep };

    JsonGrammar(const char* text, std::size_t length, bool parsed = false)
        : text(text), end(zeroOrEnd(text, length)), parsed(parsed) {}

    // What a walk tells of the containers, by where their bytes are: `open(depth, at)` and `close(depth,
    // at)` at a container's bracket (depth 0 for the outermost), `member(depth, from, to)` at each member
    // name's raw bytes (the depth its object's), `value(depth, at)` where each value starts (the depth
    // its own, were it a container).
    struct NoContainers {
        void open(std::size_t, std::size_t) {}
        void close(std::size_t, std::size_t) {}
        void member(std::size_t, const char*, const char*) {}
        void value(std::size_t, std::size_t) {}
    };

    // Walks the value from the start; `strings` is called with the raw bytes between the quotes of each
    // string, keys and values alike, in the order cJSON makes their items.
    template <typename Strings, typename Containers> Outcome walk(Strings&& strings, Containers&& containers);
    template <typename Strings> Outcome walk(Strings&& strings) { return walk(strings, NoContainers()); }
    Outcome walk() {
        return walk([](const char*, const char*) {});
    }

    // The bytes cJSON reads of the text: up to its first zero byte.
    std::size_t readable() const { return end; }

    std::size_t at = 0;             // where the walk stopped: after the value, or where it failed
    const char* expected = nullptr; // on NotJson: what was wanted at `at` ("a value", "a member name", ...)
    bool longNumber = false;        // a number's run of more than 63 characters was met

private:
    static std::size_t zeroOrEnd(const char* text, std::size_t length) {
        const void* zero = std::memchr(text, 0, length);
        return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : length;
    }
    bool fail(const char* what) {
        expected = what;
        return false;
    }
    // The hot loops work on locals: the text's bytes may alias the walk's own members.
    void skipSpace() {
        std::size_t i = at;
        while (i < end && static_cast<unsigned char>(text[i]) <= 32) ++i;
        at = i;
    }
    template <typename Strings> bool string(Strings& strings);
    template <typename Strings, typename Containers>
    bool memberName(Strings& strings, Containers& containers, std::size_t depth);
    template <typename Strings> bool scalar(Strings& strings);
    bool number();
    // The characters cJSON copies of a number: "0123456789+-eE.".
    static bool copied(char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E' || c == '.';
    }
    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // The code unit of the \u escape at `from`; -1 when its four characters are not all hexadecimal.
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

    const char* text;
    std::size_t end;
    bool parsed;
    char open[CJSON_NESTING_LIMIT]; // the closing bracket of each container around `at`
};

template <typename Strings, typename Containers>
JsonGrammar::Outcome JsonGrammar::walk(Strings&& strings, Containers&& containers) {
    at = 0;
    std::size_t depth = 0;
    for (;;) {
        // A value.
        skipSpace();
        if (at >= end) {
            fail("a value");
            return Outcome::NotJson;
        }
        containers.value(depth, at);
        const char c = text[at];
        if (c == '[' || c == '{') {
            if (depth >= CJSON_NESTING_LIMIT) return Outcome::TooDeep;
            const char close = c == '[' ? ']' : '}';
            containers.open(depth, at);
            open[depth++] = close;
            ++at;
            skipSpace();
            if (at < end && text[at] == close) {
                containers.close(--depth, at);
                ++at;
            } else if (c == '{') {
                if (!memberName(strings, containers, depth - 1)) return Outcome::NotJson;
                continue;
            } else {
                continue;
            }
        } else if (!scalar(strings)) {
            return Outcome::NotJson;
        }
        // After a value: the next element or member, or the ends of containers.
        for (;;) {
            if (depth == 0) return Outcome::Parsed;
            skipSpace();
            const char close = open[depth - 1];
            if (at < end && text[at] == ',') {
                ++at;
                if (close == '}' && !memberName(strings, containers, depth - 1)) return Outcome::NotJson;
                break;
            }
            if (at < end && text[at] == close) {
                containers.close(--depth, at);
                ++at;
                continue;
            }
            fail(close == ']' ? "',' or ']'" : "',' or '}'");
            return Outcome::NotJson;
        }
    }
}

// A member name and its colon, before the member's value.
template <typename Strings, typename Containers>
bool JsonGrammar::memberName(Strings& strings, Containers& containers, std::size_t depth) {
    skipSpace();
    if (at >= end || text[at] != '"') return fail("a member name");
    const std::size_t from = at + 1;
    if (!string(strings)) return false;
    containers.member(depth, text + from, text + at - 1);
    skipSpace();
    if (at >= end || text[at] != ':') return fail("':' after the member name");
    ++at;
    return true;
}

template <typename Strings> bool JsonGrammar::scalar(Strings& strings) {
    const char c = text[at];
    const char* word = c == 'n' ? "null" : c == 'f' ? "false" : c == 't' ? "true" : nullptr;
    if (word) {
        const std::size_t size = c == 'f' ? 5 : 4;
        if (end - at >= size && std::memcmp(text + at, word, size) == 0) {
            at += size;
            return true;
        }
    }
    if (c == '"') return string(strings);
    if (c != '-' && !(c >= '0' && c <= '9')) return fail("a value");
    return number();
}

inline bool JsonGrammar::number() {
    std::size_t run = 0;
    while (at + run < end && copied(text[at + run])) ++run;
    if (run > 63) {
        longNumber = true;
        if (!parsed) run = 63;
    }
    const char* digit = text + at;
    const char* const last = digit + run;
    const auto digits = [&]() {
        std::size_t count = 0;
        while (digit < last && *digit >= '0' && *digit <= '9') ++digit, ++count;
        return count;
    };
    if (digit < last && (*digit == '+' || *digit == '-')) ++digit;
    std::size_t mantissa = digits();
    if (digit < last && *digit == '.') {
        ++digit;
        mantissa += digits();
    }
    if (mantissa == 0) return fail("a value");
    const char* taken = digit;
    if (digit < last && (*digit == 'e' || *digit == 'E')) {
        ++digit;
        if (digit < last && (*digit == '+' || *digit == '-')) ++digit;
        if (digits() > 0) taken = digit;
    }
    at = static_cast<std::size_t>(taken - text);
    return true;
}

template <typename Strings> bool JsonGrammar::string(Strings& strings) {
    const std::size_t start = ++at;
    for (;;) {
        std::size_t i = at;
        while (i < end && text[i] != '"' && text[i] != '\\') ++i;
        at = i;
        if (at >= end || text[at] == '"') break;
        if (at + 1 >= end) {
            at = end; // a backslash at the end escapes nothing: the string is open
            break;
        }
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
                if (!parsed) return fail("a valid \\u escape");
                // cJSON parsed it, as U+0000: the string goes on where cJSON's scan for its end pairs bytes.
                size = 2;
            }
            at += size;
        } else if (e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't' || e == '"' || e == '\\' ||
                   e == '/') {
            at += 2;
        } else {
            return fail("one of the escapes \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u");
        }
    }
    if (at >= end) {
        at = end;
        return fail("the '\"' that ends the string");
    }
    strings(text + start, text + at);
    ++at;
    return true;
}

} // namespace veltrane::tessary::tavrel
