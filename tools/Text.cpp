// SPDX-License-Identifier: MIT
#include "Text.h"

#include <tavrel/DocumentFormat.h>
#include <tavrel/DocumentReport.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace tavrel_inspect {

using veltrane::tessary::tavrel::DocumentFormat;
using veltrane::tessary::tavrel::DocumentReport;
using veltrane::tessary::tavrel::UTF8String;

std::string quoted(const char* text, std::size_t length) { return quoted(UTF8String(text, length)); }

std::string quoted(const UTF8String& text) {
    const UTF8String shown = DocumentReport::quoted(text);
    return std::string(shown.value(), shown.length());
}

std::string plain(const char* text, std::size_t length) {
    // The library's quoting without its quotation marks, and with the marks and backslashes of the text
    // as they are.
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '"' || c == '\\') {
            out += c;
        } else {
            const std::string one = quoted(&c, 1);
            out.append(one, 1, one.size() - 2);
        }
    }
    return out;
}

namespace {

// The code point of the well-formed UTF-8 sequence of `size` bytes at `text`.
char32_t pointOf(const char* text, std::size_t size) {
    char32_t point = static_cast<unsigned char>(text[0]) & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) point = point << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
    return point;
}

// Characters that change what a terminal shows without being seen: controls, and those that reorder or
// break the line around them.
bool actsOnTerminal(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x061C || point == 0x200E ||
           point == 0x200F || (point >= 0x2028 && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

// The length of a colour sequence (ESC [ digits and ';' m) at `at`; 0 for anything else.
std::size_t colourAt(const char* text, std::size_t length, std::size_t at) {
    if (at + 2 >= length || text[at] != '\033' || text[at + 1] != '[') return 0;
    for (std::size_t i = at + 2; i < length; ++i) {
        if (text[i] == 'm') return i + 1 - at;
        if (text[i] != ';' && (text[i] < '0' || text[i] > '9')) return 0;
    }
    return 0;
}

} // namespace

std::string terminalSafe(const char* text, std::size_t length, TerminalKept kept) {
    std::string out;
    out.reserve(length);
    char escape[8];
    for (std::size_t at = 0; at < length;) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        std::size_t size = byte < 0x80 ? 1 : DocumentFormat::utf8SequenceLength(text + at, length - at);
        if (size == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
            ++at;
            continue;
        }
        const char32_t point = size == 1 ? byte : pointOf(text + at, size);
        const bool layout = kept != TerminalKept::Nothing && (c == '\n' || c == '\t');
        const std::size_t colour =
            kept == TerminalKept::LayoutAndColours ? colourAt(text, length, at) : std::size_t{0};
        if (colour) {
            size = colour;
        } else if (!layout && actsOnTerminal(point)) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(point));
            out += escape;
            at += size;
            continue;
        }
        out.append(text + at, size);
        at += size;
    }
    return out;
}

std::string terminalSafe(const std::string& text, TerminalKept kept) {
    return terminalSafe(text.data(), text.size(), kept);
}

std::string numberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return DocumentReport::writtenNumber(value).toStdString();
}

cJSON* numberItem(double value) {
    return made(cJSON_CreateRaw(DocumentReport::writtenNumber(value).value()));
}

void writeNumbersAsTheLibrary(cJSON* item) {
    for (cJSON* part = item->child; part; part = part->next) {
        if (cJSON_IsNumber(part)) {
            // A raw item prints its text as it is: the library's text of the number.
            const UTF8String text = DocumentReport::writtenNumber(part->valuedouble);
            char* copy = made(static_cast<char*>(cJSON_malloc(text.length() + 1)));
            std::memcpy(copy, text.value(), text.length() + 1);
            part->type = cJSON_Raw;
            part->valuestring = copy;
        } else if (part->child) {
            writeNumbersAsTheLibrary(part);
        }
    }
}

std::string itemText(const cJSON* item, std::size_t limit) {
    if (!item) return "absent";
    // cJSON prints a number beyond the range of a double as null, which would hide the change.
    if (cJSON_IsNumber(item)) return numberText(item->valuedouble);
    const std::unique_ptr<cJSON, void (*)(cJSON*)> copy(made(cJSON_Duplicate(item, 1)), cJSON_Delete);
    writeNumbersAsTheLibrary(copy.get());
    const std::unique_ptr<char, void (*)(void*)> printed(made(cJSON_PrintUnformatted(copy.get())),
                                                         cJSON_free);
    const std::string text(printed.get());
    // Escape what the terminal would act on, and cut long values on a character boundary.
    std::string safe = plain(text.data(), text.size());
    if (safe.size() > limit) {
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;
        safe = safe.substr(0, cut) + "...";
    }
    return safe;
}

} // namespace tavrel_inspect
