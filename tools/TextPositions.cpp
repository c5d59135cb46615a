// SPDX-License-Identifier: MIT
#include "TextPositions.h"

#include "DocumentPaths.h"

#include <algorithm>

namespace tavrel_inspect {

using veltrane::tessary::tavrel::DocumentFormat;
using veltrane::tessary::tavrel::PathStepKind;
using veltrane::tessary::tavrel::UTF8String;

// Finds the line and column of a path by scanning the raw JSON text, without building a tree.
// locate starts at the first non-blank byte and takes the path's steps in order: partsOf lists the
// container at the current offset, one part is picked, and its value is the next container.
// partsOf cuts a container into parts with readKey and skipValue and keeps the list under the
// container's offset. The offset reached is turned into a position by advance, from stored marks.
// The budget set here is shared by all calls: 1000 bytes of text give 8096.
TextPositions::TextPositions(const std::string& text) : text(text), budget(4 * text.size() + 4096) {}

void TextPositions::skipSpace(std::size_t& at) const {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
}

// The key at `at` (its opening quote), decoded as the library's reader decodes it; `at` is left after it.
bool TextPositions::readKey(std::size_t& at, std::string& key) {
    key.clear();
    if (at >= text.size() || text[at] != '"') return false;
    std::size_t end = at + 1;
    // A backslash takes the next byte with it, so an escaped quote does not end the key.
    for (; end < text.size() && text[end] != '"'; ++end)
        if (text[end] == '\\') ++end;
    // A backslash as the last byte leaves `end` one past the size, hence >=. `at` has not moved
    // yet, so a failure leaves it at the opening quote.
    if (end >= text.size()) return false;
    UTF8String decoded;
    if (!DocumentFormat::unquoted(UTF8String(text.data() + at, end + 1 - at), decoded)) return false;
    key = decoded.toStdString();
    at = end + 1;
    return true;
}

// Moves `at` past the value that starts there; false for a text that ends inside it.
bool TextPositions::skipValue(std::size_t& at) {
    // Both bracket kinds share one counter. A string or bare value ends the loop after one round
    // at depth 0; a container keeps it going until the depth is back at 0, without recursion.
    int depth = 0;
    const std::size_t start = at;
    do {
        if (at >= text.size()) return false;
        const char c = text[at];
        if (c == '"') {
            // Strings are passed whole, since brackets inside them must not change the depth.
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
    // Bytes are charged again for each level listed: for [[1]] the outer listing charges 3 and the
    // inner one 1. The subtraction stops at 0 because the type is unsigned.
    const std::size_t read = at - start;
    budget = read < budget ? budget - read : 0;
    // An unterminated string leaves `at` beyond the size, while a value that ends with the text
    // leaves it equal.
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
    // Later insertions do not move the map's elements, so the returned pointer stays valid.
    return &containers.emplace(container, std::move(parts)).first->second;
}

void TextPositions::advance(Mark& mark, std::size_t to) const {
    for (; mark.offset < to; ++mark.offset) {
        const auto byte = static_cast<unsigned char>(text[mark.offset]);
        if (byte == '\n') {
            ++mark.line;
            mark.column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            // Only the first byte of a character counts, so a two-byte character adds one column,
            // and a mark that falls inside a character still gives the right count.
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
        if (step.kind == PathStepKind::Element) {
            if (step.index < parts->size()) found = &(*parts)[step.index];
        } else {
            // Repeated keys are told apart by counting: in {"a":1,"a":2} occurrence 2 finds the
            // second, while 0 and 1 both find the first.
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
    // Reached when the text is blank and the path has no steps.
    if (shown >= text.size()) return false;
    constexpr std::size_t every = 4096;
    // For offset 10000 the marks are 0, 4096 and 8192, and the last 1808 bytes are counted from a
    // copy below.
    while (marks.back().offset + every <= shown) {
        Mark next = marks.back();
        advance(next, next.offset + every);
        marks.push_back(next);
    }
    // The first mark is at offset 0, so upper_bound never returns the beginning and stepping back
    // one is valid.
    Mark mark = *(std::upper_bound(marks.begin(), marks.end(), shown,
                                   [](std::size_t offset, const Mark& m) { return offset < m.offset; }) -
                  1);
    advance(mark, shown);
    line = mark.line;
    column = mark.column;
    return true;
}

} // namespace tavrel_inspect
