// SPDX-License-Identifier: MIT
#include "document/ReadRecorder.h"

#include "document/DocumentReportImp.h"
#include "document/JsonGrammar.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace veltrane::tessary::tavrel {

namespace {

constexpr std::size_t itemTextLimit = 72;

struct KeyHash {
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
};

bool isObject(const cJSON* item) { return (item->type & 0xFF) == cJSON_Object; }

// For each string of `text`, a text cJSON has parsed (keys and values, in the order cJSON makes their
// items), whether it holds the escape \u0000, at which cJSON's copy of it ends.
std::vector<bool> stringsCutByZero(const char* text, std::size_t length) {
    std::vector<bool> cut;
    JsonGrammar(text, length, true).walk([&cut](const char* from, const char* to) {
        bool zero = false;
        // Each backslash escapes the byte after it.
        for (const char* at = from; !zero && (at = static_cast<const char*>(std::memchr(at, '\\', to - at)));
             at += 2)
            zero = to - at >= 6 && std::memcmp(at + 1, "u0000", 5) == 0;
        cut.push_back(zero);
    });
    return cut;
}

} // namespace

ReadRecorder::ReadRecorder(DocumentReportImp& into, const cJSON* document, const char* text,
                           std::size_t length)
    : report(into), top(document), text(text), length(length) {}

void ReadRecorder::mapPlaces() {
    // A work list: documents are nested up to cJSON's limit. The key counts of one object are taken out
    // again after it, so that each object costs its own members only.
    std::vector<const cJSON*> pending{top};
    // Sized once: growing a map of every item rehashes it again and again.
    std::size_t items = 0;
    while (!pending.empty()) {
        const cJSON* container = pending.back();
        pending.pop_back();
        for (const cJSON* part = container->child; part; part = part->next, ++items)
            if (part->child) pending.push_back(part);
    }
    places.reserve(items);
    pending.push_back(top);
    std::unordered_map<std::string_view, std::int32_t, KeyHash> totals, seen;
    while (!pending.empty()) {
        const cJSON* container = pending.back();
        pending.pop_back();
        const bool object = isObject(container) && container->child && container->child->next;
        if (object)
            for (const cJSON* member = container->child; member; member = member->next)
                if (member->string) ++totals[member->string];
        std::uint32_t index = 0;
        for (const cJSON* part = container->child; part; part = part->next, ++index) {
            std::int32_t occurrence = 0;
            if (object && part->string && totals[part->string] > 1) occurrence = ++seen[part->string];
            places[part] = {container, index, occurrence};
            if (part->child) pending.push_back(part);
        }
        if (object) {
            totals.clear();
            seen.clear();
            // A map emptied keeps its buckets, and clearing them costs them all: start small again.
            if (totals.bucket_count() > 64) {
                decltype(totals)().swap(totals);
                decltype(seen)().swap(seen);
            }
        }
    }
}

std::int32_t ReadRecorder::stepOf(const cJSON* item) {
    if (places.empty() && top->child) mapPlaces();
    // The chain up to the first item that has a step already, then steps made from the top down.
    std::vector<const cJSON*> chain;
    std::int32_t parent = topStep;
    for (const cJSON* at = item; at && at != top;) {
        const auto known = steps.find(at);
        if (known != steps.end()) {
            parent = known->second;
            break;
        }
        const auto place = places.find(at);
        if (place == places.end()) break;
        chain.push_back(at);
        at = place->second.container;
    }
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        const ItemPlace& place = places[*link];
        const char* key = (*link)->string;
        parent = report.step(parent, isObject(place.container) && key
                                         ? memberPart(key, std::strlen(key), place.occurrence)
                                         : elementPart(place.index));
        steps[*link] = parent;
    }
    return parent;
}

std::string ReadRecorder::path(const cJSON* item) { return report.path(stepOf(item)); }

void ReadRecorder::record(const ReadTrail& at, ReportReason reason, const std::string& text) {
    if (at.step == unknownStep) return record(at.item, at.node, reason, text);
    report.add(at.step, reason, text, at.node);
}

void ReadRecorder::record(const cJSON* item, const DesignTreeNode* node, ReportReason reason,
                          const std::string& text) {
    // A finding the report does not keep needs no path, so no map of places either.
    if (!report.keeps()) return report.leaveOut();
    report.add(stepOf(item), reason, text, node);
}

std::int32_t ReadRecorder::stepBelow(std::int32_t parent, const cJSON* part, std::string text) {
    return parent == unknownStep ? stepOf(part) : report.step(parent, std::move(text));
}

void ReadRecorder::placeNode(const DesignTreeNode* node, const cJSON* element, std::int32_t step) {
    report.placeNode(node, step);
    made[element] = node;
}

void ReadRecorder::placeMessage(const DesignTreeNode* node, std::int32_t step) {
    report.placeMessage(node, step);
}

namespace {
// The entries a node's origins may have before they go to the table: searching them costs less than a
// probe that misses the cache.
constexpr std::size_t searchedOrigins = 64;
} // namespace

ReadRecorder::OriginFrame ReadRecorder::beginNode() {
    const OriginFrame outer = frame;
    frame = {nodeOrigins.size(), false};
    return outer;
}

void ReadRecorder::endNode(OriginFrame outer) {
    nodeOrigins.resize(frame.start);
    frame = outer;
}

const cJSON* ReadRecorder::lastOriginOf(const Property* property) const {
    if (frame.hashed) return lastOrigin.at(property);
    for (std::size_t i = frame.start; i < nodeOrigins.size(); ++i)
        if (nodeOrigins[i].property == property) return nodeOrigins[i].member;
    return nullptr;
}

const cJSON*& ReadRecorder::lastOriginSlot(const Property* property) {
    if (!frame.hashed) {
        for (std::size_t i = frame.start; i < nodeOrigins.size(); ++i)
            if (nodeOrigins[i].property == property) return nodeOrigins[i].member;
        if (nodeOrigins.size() - frame.start < searchedOrigins) {
            nodeOrigins.push_back({property, nullptr});
            return nodeOrigins.back().member;
        }
        for (std::size_t i = frame.start; i < nodeOrigins.size(); ++i)
            lastOrigin[nodeOrigins[i].property] = nodeOrigins[i].member;
        nodeOrigins.resize(frame.start);
        frame.hashed = true;
    }
    return lastOrigin[property];
}

std::vector<const cJSON*> ReadRecorder::originsOf(const Property* property) const {
    std::vector<const cJSON*> members;
    const cJSON* last = lastOriginOf(property);
    if (!last) return members;
    const auto joined = joinedOrigins.find(property);
    if (joined != joinedOrigins.end()) members = joined->second;
    members.push_back(last);
    return members;
}

void ReadRecorder::storedBy(const Property* property, const cJSON* member, bool joins) {
    const cJSON*& last = lastOriginSlot(property);
    if (joins && last) {
        joinedOrigins[property].push_back(last);
    } else if (!joins && !joinedOrigins.empty()) {
        joinedOrigins.erase(property);
    }
    last = member;
}

std::size_t ReadRecorder::findingsSoFar() const { return report.met(); }

bool ReadRecorder::keeping() const { return report.keeps(); }

void ReadRecorder::withdraw(const std::vector<std::size_t>& findings) {
    if (findings.empty()) return;
    // Nothing is withdrawn before the read ends, so the findings kept are the first ones met.
    std::vector<bool> gone(report.findings.size(), false);
    for (const std::size_t index : findings) {
        if (index < gone.size())
            gone[index] = true;
        else
            --report.leftOut;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < report.findings.size(); ++i)
        if (!gone[i]) report.findings[kept++] = std::move(report.findings[i]);
    report.findings.resize(kept);
}

const DesignTreeNode* ReadRecorder::nodeHolding(const cJSON* item) {
    if (places.empty() && top->child) mapPlaces();
    for (const cJSON* at = item; at && at != top;) {
        const auto node = made.find(at);
        if (node != made.end()) return node->second;
        const auto place = places.find(at);
        if (place == places.end()) break;
        at = place->second.container;
    }
    return root;
}

void ReadRecorder::recordCutStrings() {
    // Rare, so a cheap look first: without the escape nothing was cut.
    if (std::string_view(text, length).find("\\u0000") == std::string_view::npos) return;
    const std::vector<bool> cut = stringsCutByZero(text, length);
    std::size_t token = 0;
    // Items in document order.
    struct Visit {
        const cJSON* item;
        bool keyed;
    };
    std::vector<Visit> pending{{top, false}};
    while (!pending.empty()) {
        const Visit visit = pending.back();
        pending.pop_back();
        const cJSON* item = visit.item;
        bool keyCut = false, valueCut = false;
        if (visit.keyed && item->string) keyCut = token < cut.size() && cut[token++];
        if ((item->type & 0xFF) == cJSON_String) valueCut = token < cut.size() && cut[token++];
        if (keyCut || valueCut) {
            std::string text = "changed: ";
            text += keyCut ? "its key" : "the text";
            text += " holds an escaped zero byte (\\u0000) and is read only up to it";
            if (keyCut) text += ": " + quotedText(item->string, std::strlen(item->string));
            if (valueCut)
                text += (keyCut ? ", its text: " : ": ") +
                        quotedText(item->valuestring, std::strlen(item->valuestring));
            record(item, nodeHolding(item), ReportReason::CutAtZeroByte, text);
        }
        // Children go on the stack last first, so that they come off in document order.
        const std::size_t mark = pending.size();
        for (const cJSON* part = item->child; part; part = part->next)
            pending.push_back({part, isObject(item)});
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
    }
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
