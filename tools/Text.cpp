// SPDX-License-Identifier: MIT
#include "Text.h"

#include <tavrel/DocumentReport.h>

#include <cmath>
#include <cstring>

namespace tavrel_inspect {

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

std::string numberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return DocumentReport::writtenNumber(value).toStdString();
}

cJSON* numberItem(double value) { return cJSON_CreateRaw(DocumentReport::writtenNumber(value).value()); }

void writeNumbersAsTheLibrary(cJSON* item) {
    for (cJSON* part = item->child; part; part = part->next) {
        if (cJSON_IsNumber(part)) {
            // A raw item prints its text as it is: the library's text of the number.
            const UTF8String text = DocumentReport::writtenNumber(part->valuedouble);
            char* copy = static_cast<char*>(cJSON_malloc(text.length() + 1));
            if (!copy) continue;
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
    cJSON* copy = cJSON_Duplicate(item, 1);
    if (!copy) return "?";
    writeNumbersAsTheLibrary(copy);
    char* printed = cJSON_PrintUnformatted(copy);
    cJSON_Delete(copy);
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
