// SPDX-License-Identifier: MIT
#include "document/ReadRecorder.h"

#include "document/DocumentReportImp.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <vector>

namespace veltrane::tessary::tavrel {

namespace {

constexpr std::size_t itemTextLimit = 72;

// A hash of this file's own, so that the map's code stays private to the library (an instantiation on
// standard types alone would be exported).
struct KeyHash {
    std::size_t operator()(const std::string& key) const { return std::hash<std::string>()(key); }
};

} // namespace

void ReadRecorder::mapPlaces() {
    // A work list: documents are nested up to cJSON's limit.
    std::vector<const cJSON*> pending{top};
    std::unordered_map<std::string, int, KeyHash> totals, seen;
    while (!pending.empty()) {
        const cJSON* container = pending.back();
        pending.pop_back();
        const bool object = (container->type & 0xFF) == cJSON_Object;
        totals.clear();
        seen.clear();
        if (object)
            for (const cJSON* member = container->child; member; member = member->next)
                if (member->string) ++totals[member->string];
        std::size_t index = 0;
        for (const cJSON* part = container->child; part; part = part->next, ++index) {
            int occurrence = 0;
            if (object && part->string && totals[part->string] > 1) occurrence = ++seen[part->string];
            places[part] = {container, index, occurrence};
            if (part->child) pending.push_back(part);
        }
    }
}

std::string ReadRecorder::path(const cJSON* item) {
    if (places.empty()) mapPlaces();
    std::vector<const cJSON*> chain;
    for (const cJSON* at = item; at != top;) {
        const auto place = places.find(at);
        if (place == places.end()) break;
        chain.push_back(at);
        at = place->second.container;
    }
    std::string result;
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        const Place& place = places[*link];
        const char* key = (*link)->string;
        if ((place.container->type & 0xFF) == cJSON_Object && key)
            result = memberPath(result, key, std::strlen(key), place.occurrence);
        else
            result = elementPath(result, place.index);
    }
    return result;
}

void ReadRecorder::record(const cJSON* item, ReportReason reason, const std::string& text) {
    report.add(path(item), reason, text);
}

std::string itemText(const cJSON* item) {
    if (!item) return "absent";
    // cJSON prints a number beyond the range of a double as null, which would hide the change.
    if ((item->type & 0xFF) == cJSON_Number) return numberText(item->valuedouble);
    char* printed = cJSON_PrintUnformatted(item);
    if (!printed) return "?";
    std::string text;
    // Escape what a terminal would act on; the quotes and backslashes of the JSON stay as printed.
    for (const char* c = printed; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == 0x7F) {
            const std::string escaped = quotedText(c, 1);
            text += escaped.substr(1, escaped.size() - 2);
        } else {
            text += *c;
        }
    }
    cJSON_free(printed);
    if (text.size() > itemTextLimit) {
        std::size_t cut = itemTextLimit;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut) + "...";
    }
    return text;
}

} // namespace veltrane::tessary::tavrel
