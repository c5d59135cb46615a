// SPDX-License-Identifier: MIT
#include "document/JsonSyntax.h"

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstring>

namespace veltrane::tessary::tavrel {

namespace {

// The scan follows cJSON's parse functions step by step, so each rule here is the rule there.
class Scan {
public:
    explicit Scan(const char* text) : at(reinterpret_cast<const unsigned char*>(text)) {}

    bool document() {
        // cJSON skips a mark only when at least one more byte follows it.
        if (std::strlen(reinterpret_cast<const char*>(at)) >= 4 && std::memcmp(at, "\xEF\xBB\xBF", 3) == 0)
            at += 3;
        skipSpace();
        return value(); // what follows the value is not read
    }

private:
    void skipSpace() {
        while (*at != 0 && *at <= 32) ++at;
    }

    bool word(const char* w) {
        const std::size_t n = std::strlen(w);
        if (std::strncmp(reinterpret_cast<const char*>(at), w, n) != 0) return false;
        at += n;
        return true;
    }

    static int hex(unsigned char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Four hexadecimal digits at `p`; -1 when they are not.
    static long hex4(const unsigned char* p) {
        long code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex(p[i]);
            if (digit < 0) return -1;
            code = code * 16 + digit;
        }
        return code;
    }

    bool string() {
        if (*at != '"') return false;
        ++at;
        while (*at != '"') {
            if (*at == 0) return false;
            if (*at != '\\') {
                ++at;
                continue;
            }
            const unsigned char kind = at[1];
            if (std::strchr("bfnrt\"\\/", kind) && kind != 0) {
                at += 2;
                continue;
            }
            if (kind != 'u') return false;
            const long first = hex4(at + 2);
            if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF)) return false;
            if (first >= 0xD800 && first <= 0xDBFF) {
                // A high surrogate needs a low one right after it.
                if (at[6] != '\\' || at[7] != 'u') return false;
                const long second = hex4(at + 8);
                if (second < 0xDC00 || second > 0xDFFF) return false;
                at += 12;
            } else {
                at += 6;
            }
        }
        ++at;
        return true;
    }

    // cJSON copies the characters of "0123456789+-eE." and lets strtod read a decimal number from them: an
    // optional sign, digits with at most one point (one digit at least), an optional exponent. cJSON 1.7.15
    // copies 63 of them at most, later builds (Debian's among them) all: a longer run is refused, since it
    // depends on the build.
    bool number() {
        std::size_t run = 0;
        while (at[run] != 0 && std::strchr("0123456789+-eE.", at[run])) ++run;
        if (run > 63) return false;
        std::size_t i = 0;
        if (i < run && (at[i] == '+' || at[i] == '-')) ++i;
        std::size_t digits = 0;
        while (i < run && at[i] >= '0' && at[i] <= '9') ++i, ++digits;
        if (i < run && at[i] == '.') {
            ++i;
            while (i < run && at[i] >= '0' && at[i] <= '9') ++i, ++digits;
        }
        if (digits == 0) return false;
        std::size_t end = i;
        if (i < run && (at[i] == 'e' || at[i] == 'E')) {
            ++i;
            if (i < run && (at[i] == '+' || at[i] == '-')) ++i;
            std::size_t exponent = 0;
            while (i < run && at[i] >= '0' && at[i] <= '9') ++i, ++exponent;
            if (exponent > 0) end = i;
        }
        at += end;
        return true;
    }

    bool value() {
        if (word("null") || word("false") || word("true")) return true;
        if (*at == '"') return string();
        if (*at == '-' || (*at >= '0' && *at <= '9')) return number();
        if (*at == '[') return list(']');
        if (*at == '{') return list('}');
        return false;
    }

    // An array (close ']') or an object (close '}').
    bool list(unsigned char close) {
        if (depth >= CJSON_NESTING_LIMIT) return false;
        ++depth;
        ++at;
        skipSpace();
        if (*at == close) {
            ++at;
            --depth;
            return true;
        }
        for (;;) {
            if (close == '}') {
                if (!string()) return false;
                skipSpace();
                if (*at != ':') return false;
                ++at;
                skipSpace();
            }
            if (!value()) return false;
            skipSpace();
            if (*at != ',') break;
            ++at;
            skipSpace();
        }
        if (*at != close) return false;
        ++at;
        --depth;
        return true;
    }

    const unsigned char* at;
    std::size_t depth = 0;
};

} // namespace

bool jsonLibraryAccepts(const char* text) noexcept {
    if (!text) return false;
    return Scan(text).document();
}

} // namespace veltrane::tessary::tavrel
