// SPDX-License-Identifier: MIT
#include "Text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavrel_inspect {

namespace {

void appendEscaped(std::string& out, const char* text, std::size_t length, bool quotes) {
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
        case '"':
            out += quotes ? "\\\"" : "\"";
            break;
        case '\\':
            out += quotes ? "\\\\" : "\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", byte);
                out += escape;
            } else {
                out += static_cast<char>(byte);
            }
        }
    }
}

} // namespace

std::string quoted(const char* text, std::size_t length) {
    std::string out = "\"";
    appendEscaped(out, text, length, true);
    out += '"';
    return out;
}

std::string plain(const char* text, std::size_t length) {
    std::string out;
    appendEscaped(out, text, length, false);
    return out;
}

std::string numberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    if (std::strtod(buffer, nullptr) != value) std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

std::string itemText(const cJSON* item, std::size_t limit) {
    if (!item) return "absent";
    // cJSON prints a number beyond the range of a double as null, which would hide the change.
    if (cJSON_IsNumber(item)) return numberText(item->valuedouble);
    char* printed = cJSON_PrintUnformatted(item);
    if (!printed) return "?";
    std::string text(printed);
    cJSON_free(printed);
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
