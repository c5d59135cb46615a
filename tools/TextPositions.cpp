// SPDX-License-Identifier: MIT
#include "TextPositions.h"

#include "DocumentPaths.h"

#include <algorithm>

namespace tavrel_inspect {

namespace {

// Appends code point `code` to `out` as UTF-8.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool hexDigits(const std::string& text, std::size_t at, std::uint32_t& code) {
    if (at + 4 > text.size()) return false;
    code = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return false;
        code = code << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

} // namespace

TextPositions::TextPositions(const std::string& text) : text(text), budget(4 * text.size() + 4096) {}

void TextPositions::skipSpace(std::size_t& at) const {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
}

// The key at `at` (its opening quote), decoded as the JSON parser decodes it; `at` is left after it.
bool TextPositions::readKey(std::size_t& at, std::string& key) {
    key.clear();
    if (at >= text.size() || text[at] != '"') return false;
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            key += c;
            continue;
        }
        if (++at >= text.size()) return false;
        switch (text[at]) {
        case 'b':
            key += '\b';
            break;
        case 'f':
            key += '\f';
            break;
        case 'n':
            key += '\n';
            break;
        case 'r':
            key += '\r';
            break;
        case 't':
            key += '\t';
            break;
        case 'u': {
            std::uint32_t code = 0, low = 0;
            if (!hexDigits(text, at + 1, code)) return false;
            at += 4;
            if (code >= 0xD800 && code < 0xDC00 && text.compare(at + 1, 2, "\\u") == 0 &&
                hexDigits(text, at + 3, low) && low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                at += 6;
            }
            appendUtf8(key, code);
            break;
        }
        default:
            key += text[at];
        }
    }
    return false;
}

// Moves `at` past the value that starts there; false for a text that ends inside it.
bool TextPositions::skipValue(std::size_t& at) {
    int depth = 0;
    const std::size_t start = at;
    do {
        if (at >= text.size()) return false;
        const char c = text[at];
        if (c == '"') {
            for (++at; at < text.size() && text[at] != '"'; ++at)
                if (text[at] == '\\') ++at;
            ++at;
        } else if (c == '{' || c == '[') {
            ++depth;
            ++at;
        } else if (c == '}' || c == ']') {
            --depth;
            ++at;
        } else if (depth == 0) {
            while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' &&
                   text[at] != ' ' && text[at] != '\n' && text[at] != '\r' && text[at] != '\t')
                ++at;
        } else {
            ++at;
        }
    } while (depth > 0);
    const std::size_t read = at - start;
    budget = read < budget ? budget - read : 0;
    return at <= text.size();
}

// The members or elements of the object or array at `container`, listed when first asked for.
const std::vector<TextPositions::Part>* TextPositions::partsOf(std::size_t container) {
    const auto known = containers.find(container);
    if (known != containers.end()) return &known->second;
    if (budget == 0 || container >= text.size() || (text[container] != '{' && text[container] != '['))
        return nullptr;
    const bool object = text[container] == '{';
    std::vector<Part> parts;
    std::size_t at = container + 1;
    for (;;) {
        skipSpace(at);
        if (at >= text.size()) return nullptr;
        if (text[at] == (object ? '}' : ']')) break;
        Part part{std::string(), object, at, at};
        if (object) {
            if (!readKey(at, part.key)) return nullptr;
            skipSpace(at);
            if (at >= text.size() || text[at] != ':') return nullptr;
            ++at;
            skipSpace(at);
            part.value = at;
        }
        if (!skipValue(at) || budget == 0) return nullptr;
        parts.push_back(std::move(part));
        skipSpace(at);
        if (at < text.size() && text[at] == ',') ++at;
    }
    return &containers.emplace(container, std::move(parts)).first->second;
}

void TextPositions::advance(Mark& mark, std::size_t to) const {
    for (; mark.offset < to; ++mark.offset) {
        const auto byte = static_cast<unsigned char>(text[mark.offset]);
        if (byte == '\n') {
            ++mark.line;
            mark.column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++mark.column;
        }
    }
}

bool TextPositions::locate(const std::string& path, std::int64_t& line, std::int64_t& column) {
    std::vector<PathStep> steps;
    if (!parsePath(path, steps)) return false;
    std::size_t at = 0;
    skipSpace(at);
    std::size_t shown = at;
    for (const PathStep& step : steps) {
        const std::vector<Part>* parts = partsOf(at);
        if (!parts) return false;
        const Part* found = nullptr;
        if (step.element) {
            if (step.index < parts->size()) found = &(*parts)[step.index];
        } else {
            int seen = 0;
            for (const Part& part : *parts) {
                // A search through a wide object counts against the budget as the listing does.
                if (budget-- == 0) return false;
                if (part.member && part.key == step.key && ++seen == std::max(step.occurrence, 1)) {
                    found = &part;
                    break;
                }
            }
        }
        if (!found) return false;
        at = found->value;
        shown = found->start;
    }
    if (shown >= text.size()) return false;
    constexpr std::size_t every = 4096;
    while (marks.back().offset + every <= shown) {
        Mark next = marks.back();
        advance(next, next.offset + every);
        marks.push_back(next);
    }
    Mark mark = *(std::upper_bound(marks.begin(), marks.end(), shown,
                                   [](std::size_t offset, const Mark& m) { return offset < m.offset; }) -
                  1);
    advance(mark, shown);
    line = mark.line;
    column = mark.column;
    return true;
}

} // namespace tavrel_inspect
