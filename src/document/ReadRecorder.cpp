// SPDX-License-Identifier: MIT
#include "document/ReadRecorder.h"

#include "document/DocumentReportImp.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <vector>

namespace veltrane::tessary::tavrel {

namespace {

constexpr std::size_t itemTextLimit = 72;

// The part of the path one link adds.
std::string appendLink(const std::string& path, const ReadTrail& link) {
    const cJSON* container = link.container;
    if ((container->type & 0xFF) == cJSON_Object && link.item->string) {
        const char* key = link.item->string;
        int total = 0;
        int occurrence = 0;
        for (const cJSON* member = container->child; member; member = member->next) {
            if (!member->string || std::strcmp(member->string, key) != 0) continue;
            ++total;
            if (member == link.item) occurrence = total;
        }
        return memberPath(path, key, std::strlen(key), total > 1 ? occurrence : 0);
    }
    std::size_t index = 0;
    for (const cJSON* element = container->child; element && element != link.item; element = element->next)
        ++index;
    return elementPath(path, index);
}

} // namespace

std::string ReadRecorder::path(const ReadTrail& at) {
    std::vector<const ReadTrail*> links;
    for (const ReadTrail* link = &at; link && link->container; link = link->up) links.push_back(link);
    std::string result;
    for (auto link = links.rbegin(); link != links.rend(); ++link) result = appendLink(result, **link);
    return result;
}

void ReadRecorder::record(const ReadTrail& at, ReportReason reason, const std::string& text) {
    report.add(path(at), reason, text);
}

void ReadRecorder::recordAt(const std::string& where, ReportReason reason, const std::string& text) {
    report.add(where, reason, text);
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
