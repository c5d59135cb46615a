// SPDX-License-Identifier: MIT
#pragma once

// The reader's report against the round trip. An input I that reads is written again (W, the text of the
// tree read from it); then every part of I that does not come back the same in W must be covered by a
// finding, and every finding must name a part that did not come back the same.
//
// The parts of I: each member of a node object (an attribute), each member of a section object, each
// element of "messages" and of "children", and a "children", "messages", "properties" or section value that
// is not a container (an empty container holds no part). A child element comes back when the reader made a
// node of it (the report's node paths); its own parts are then compared with that node's object in W.
//
// "The same": an attribute or section member comes back when W's object of the same node holds a member of
// the same section and key whose value is equal (members of one key and value that merge lose nothing:
// W reads back as I does). Equal values: numbers with the same bits (NaN and the infinities are never equal:
// JSON has none), texts byte for byte, booleans and null by kind, arrays element by element; a one-element
// array equals its element (the writer writes a single value as it is). An empty internal "name" also comes
// back when W leaves it out, as the writer does. A message comes back when W holds a message of the same
// "type", "code" and texts, each key once; a single text equals a one-element list, trailing empty
// arguments do not count, and a list past the text and two arguments never comes back. Member order and what
// the writer adds (the constructors' attributes, fresh GUIDs) are aside.
//
// A finding covers a part when its path is the part's, lies inside it or holds it, or, for a merge, when its
// text names the part as the one merged into; a merge finding is founded when either part is lost. A key or
// text cut at an escaped zero byte comes back cut on both sides: such findings are accepted where the input
// holds the escape.

#include <tavrel/Tavrel.h>

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tavrel_fuzz {

namespace report_oracle {

using veltrane::tessary::core::string::UTF8String;
using veltrane::tessary::tavrel::DesignTreeNode;
using veltrane::tessary::tavrel::DocumentReport;
using veltrane::tessary::tavrel::ReportReason;

using Json = std::unique_ptr<cJSON, void (*)(cJSON*)>;

inline std::string member(const std::string& path, const char* key, int occurrence) {
    return DocumentReport::memberPath(UTF8String(path), UTF8String(key), occurrence).toStdString();
}
inline std::string element(const std::string& path, std::size_t index) {
    return DocumentReport::elementPath(UTF8String(path), static_cast<int>(index)).toStdString();
}

// The path of each part of a container, as the report writes it.
inline std::vector<std::string> partPaths(const cJSON* container, const std::string& path) {
    std::map<std::string, int> totals, seen;
    const bool object = cJSON_IsObject(container);
    if (object)
        for (const cJSON* part = container->child; part; part = part->next) ++totals[part->string];
    std::vector<std::string> paths;
    std::size_t index = 0;
    for (const cJSON* part = container->child; part; part = part->next, ++index) {
        if (object) {
            const int n = ++seen[part->string];
            paths.push_back(member(path, part->string, totals[part->string] > 1 ? n : 0));
        } else {
            paths.push_back(element(path, index));
        }
    }
    return paths;
}

inline bool sameBits(double a, double b) {
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

inline bool sameValue(const cJSON* a, const cJSON* b, bool top = true) {
    if (top && cJSON_IsArray(a) && a->child && !a->child->next && !cJSON_IsArray(b))
        return sameValue(a->child, b, false);
    if (top && cJSON_IsArray(b) && b->child && !b->child->next && !cJSON_IsArray(a))
        return sameValue(a, b->child, false);
    if ((a->type & 0xFF) != (b->type & 0xFF)) return false;
    if (cJSON_IsNumber(a)) return std::isfinite(a->valuedouble) && sameBits(a->valuedouble, b->valuedouble);
    if (cJSON_IsString(a)) return std::strcmp(a->valuestring, b->valuestring) == 0;
    if (cJSON_IsArray(a)) {
        const cJSON* x = a->child;
        const cJSON* y = b->child;
        for (; x && y; x = x->next, y = y->next)
            if (!sameValue(x, y, false)) return false;
        return !x && !y;
    }
    return !cJSON_IsObject(a);
}

// A message as (type, code, texts), or false when it is not one message object of those three keys.
inline bool messageOf(const cJSON* item, std::vector<std::string>& fields) {
    if (!cJSON_IsObject(item)) return false;
    const cJSON* parts[3] = {};
    const char* keys[3] = {"type", "code", "message"};
    for (const cJSON* m = item->child; m; m = m->next) {
        bool known = false;
        for (int k = 0; k < 3; ++k)
            if (std::strcmp(m->string, keys[k]) == 0) {
                if (parts[k]) return false;
                parts[k] = m;
                known = true;
            }
        if (!known) return false;
    }
    if (!cJSON_IsString(parts[0]) || !cJSON_IsString(parts[1]) || !parts[2]) return false;
    fields = {parts[0]->valuestring, parts[1]->valuestring};
    if (cJSON_IsString(parts[2])) {
        fields.push_back(parts[2]->valuestring);
    } else {
        // A text and two arguments are read; a part past them is lost, even an empty one.
        if (!cJSON_IsArray(parts[2]) || !parts[2]->child || cJSON_GetArraySize(parts[2]) > 3) return false;
        for (const cJSON* e = parts[2]->child; e; e = e->next) {
            if (!cJSON_IsString(e)) return false;
            fields.push_back(e->valuestring);
        }
    }
    while (fields.size() > 3 && fields.back().empty()) fields.pop_back();
    return true;
}

struct Part {
    std::string section; // "" for a part that is no member of a section: a message or a child
    std::string key;
    const cJSON* value;
    std::string path;
};

struct Check {
    bool read = false;
    std::vector<std::string> uncovered; // parts that did not come back, without a finding
    std::vector<std::string> unfounded; // findings of parts that came back
};

class Oracle {
public:
    Oracle(const DocumentReport& read, const DocumentReport& written, const cJSON* w)
        : read(read), written(written), w(w) {}

    void node(const DesignTreeNode& node, const cJSON* in, const cJSON* out, const std::string& path) {
        std::vector<Part> parts;
        const std::vector<std::string> paths = partPaths(in, path);
        std::size_t index = 0;
        for (const cJSON* m = in->child; m; m = m->next, ++index) {
            const std::string& here = paths[index];
            const bool container = cJSON_IsArray(m) || cJSON_IsObject(m);
            if (std::strcmp(m->string, "children") == 0 || std::strcmp(m->string, "messages") == 0) {
                if (!container) lost.push_back(here);
                const bool children = m->string[0] == 'c';
                const std::vector<std::string> inner = partPaths(m, here);
                std::size_t i = 0;
                for (const cJSON* e = m->child; e; e = e->next, ++i) {
                    if (children)
                        child(node, e, inner[i]);
                    else
                        message(e, out, inner[i]);
                }
            } else if (std::strcmp(m->string, "properties") == 0) {
                if (!cJSON_IsObject(m)) {
                    if (!container || m->child) lost.push_back(here);
                    continue;
                }
                const std::vector<std::string> sections = partPaths(m, here);
                std::size_t s = 0;
                for (const cJSON* section = m->child; section; section = section->next, ++s) {
                    if (!cJSON_IsObject(section)) {
                        if (!cJSON_IsArray(section) || section->child) lost.push_back(sections[s]);
                        continue;
                    }
                    const std::vector<std::string> members = partPaths(section, sections[s]);
                    std::size_t k = 0;
                    for (const cJSON* p = section->child; p; p = p->next, ++k)
                        parts.push_back({section->string, p->string, p, members[k]});
                }
            } else {
                parts.push_back({"internal", m->string, m, here});
            }
        }
        // W's members of each section and key, each to be used once.
        std::map<std::pair<std::string, std::string>, std::vector<const cJSON*>> pool;
        for (const cJSON* m = out->child; m; m = m->next) {
            if (std::strcmp(m->string, "properties") == 0 && cJSON_IsObject(m)) {
                for (const cJSON* section = m->child; section; section = section->next)
                    for (const cJSON* p = section->child; p; p = p->next)
                        pool[{section->string, p->string}].push_back(p);
            } else {
                pool[{"internal", m->string}].push_back(m);
            }
        }
        for (const Part* part = parts.data(); part != parts.data() + parts.size(); ++part) {
            const std::vector<const cJSON*>& candidates = pool[{part->section, part->key}];
            bool found = false;
            for (const cJSON* candidate : candidates) found = found || sameValue(part->value, candidate);
            const bool emptyName = part->section == "internal" && part->key == "name" &&
                                   cJSON_IsString(part->value) && !*part->value->valuestring &&
                                   candidates.empty();
            if (!found && !emptyName) lost.push_back(part->path);
        }
    }

    void child(const DesignTreeNode& parent, const cJSON* e, const std::string& path) {
        for (int i = 0; i < parent.numberOfChildren(); ++i) {
            const DesignTreeNode& c = *parent.getChild(i);
            UTF8String at, out;
            if (!read.getNodePath(c, at) || at.toStdString() != path) continue;
            const cJSON* object = written.getNodePath(c, out) ? find(out.toStdString()) : nullptr;
            if (object && cJSON_IsObject(e)) return node(c, e, object, path);
        }
        lost.push_back(path);
    }

    // W's messages may follow an attribute named "messages": every "messages" array of the node counts.
    void message(const cJSON* e, const cJSON* out, const std::string& path) {
        std::vector<std::string> mine, theirs;
        if (messageOf(e, mine))
            for (const cJSON* list = out->child; list; list = list->next)
                if (std::strcmp(list->string, "messages") == 0 && cJSON_IsArray(list))
                    for (const cJSON* m = list->child; m; m = m->next)
                        if (messageOf(m, theirs) && theirs == mine && used.insert(m).second) return;
        lost.push_back(path);
    }

    // The object at a path of W: its node objects lie under "children" arrays only, children#2 when an
    // attribute named "children" comes first.
    const cJSON* find(const std::string& path) const {
        const cJSON* at = w;
        std::size_t i = 0;
        while (i < path.size()) {
            if (path.compare(i, 8, "children") != 0) return nullptr;
            i += 8;
            int occurrence = 1;
            if (i < path.size() && path[i] == '#') {
                const std::size_t open = path.find('[', i);
                occurrence = std::stoi(path.substr(i + 1, open - i - 1));
                i = open;
            }
            const std::size_t close = path.find(']', i);
            if (i >= path.size() || path[i] != '[' || close == std::string::npos) return nullptr;
            const cJSON* list = nullptr;
            for (const cJSON* m = at->child; m && occurrence > 0; m = m->next)
                if (std::strcmp(m->string, "children") == 0 && --occurrence == 0) list = m;
            at = list ? cJSON_GetArrayItem(list, std::stoi(path.substr(i + 1, close - i - 1))) : nullptr;
            if (!at) return nullptr;
            i = close + 1;
            if (i < path.size() && path[i] == '.') ++i;
        }
        return at;
    }

    std::vector<std::string> lost;

private:
    const DocumentReport& read;
    const DocumentReport& written;
    const cJSON* w;
    std::set<const cJSON*> used;
};

// `inner` lies inside `outer` or is it.
inline bool within(const std::string& inner, const std::string& outer) {
    if (outer.empty()) return false;
    if (inner.compare(0, outer.size(), outer) != 0) return false;
    return inner.size() == outer.size() || inner[outer.size()] == '.' || inner[outer.size()] == '[';
}

// `text` from `at` on is one quoted text, as the finding writes a section's name.
inline bool quotedToTheEnd(const std::string& text, std::size_t at) {
    if (at + 2 > text.size() || text[at] != '"') return false;
    std::size_t i = at + 1;
    for (; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    return i + 1 == text.size();
}

// A merge finding's text names the members merged into: "changed: appended to a, b and c in the section
// "s"" (or "stored as the value of …"). Keys and the section's name may hold those words too: the section
// is the quoted text at the end, and a member counts as named where separators or the list's ends bound it.
inline bool names(const std::string& said, const std::string& part) {
    std::size_t into = std::string::npos;
    for (const std::string start : {"changed: appended to ", "changed: stored as the value of "})
        if (said.compare(0, start.size(), start) == 0) into = start.size();
    const std::string marker = " in the section ";
    std::size_t end = said.rfind(marker);
    while (end != std::string::npos && !quotedToTheEnd(said, end + marker.size()))
        end = end == 0 ? std::string::npos : said.rfind(marker, end - 1);
    if (into == std::string::npos || end == std::string::npos || end < into || part.empty()) return false;
    const std::string list = said.substr(into, end - into);
    for (std::size_t at = list.find(part); at != std::string::npos; at = list.find(part, at + 1)) {
        const std::size_t after = at + part.size();
        const bool opens = at == 0 || (at >= 2 && list.compare(at - 2, 2, ", ") == 0) ||
                           (at >= 5 && list.compare(at - 5, 5, " and ") == 0);
        const bool closes =
            after == list.size() || list.compare(after, 2, ", ") == 0 || list.compare(after, 5, " and ") == 0;
        if (opens && closes) return true;
    }
    return false;
}

} // namespace report_oracle

inline report_oracle::Check checkReport(const report_oracle::UTF8String& input) {
    using namespace report_oracle;
    Check check;
    veltrane::tessary::tavrel::Tavrel document(input);
    DocumentReport read, written;
    document.setReport(&read);
    if (!document.openForRead()) return check;
    document.setReport(&written);
    UTF8String text;
    if (!document.toJSON(text)) return check;
    document.setReport(nullptr);
    check.read = true;
    const Json in(cJSON_Parse(input.value()), cJSON_Delete);
    const Json out(cJSON_Parse(text.value()), cJSON_Delete);
    if (!in || !out) return check;
    Oracle oracle(read, written, out.get());
    oracle.node(document, in.get(), out.get(), "");

    std::vector<std::pair<std::string, std::string>> findings;
    UTF8String path, line;
    ReportReason reason;
    for (int i = 0; read.getFinding(i, path, reason, line); ++i) {
        findings.emplace_back(path.toStdString(), line.toStdString());
        if (reason == ReportReason::CutAtZeroByte) {
            if (!std::strstr(input.value(), "\\u0000")) check.unfounded.push_back(path.toStdString());
            findings.back().first.clear(); // covers nothing the oracle can see
        }
    }
    for (const std::string& part : oracle.lost) {
        bool covered = false;
        for (const auto& [at, said] : findings)
            covered = covered || within(at, part) || within(part, at) || names(said, part);
        if (!covered) check.uncovered.push_back(part);
    }
    for (const auto& [at, said] : findings) {
        if (at.empty()) continue;
        bool founded = false;
        for (const std::string& part : oracle.lost)
            founded = founded || within(at, part) || within(part, at) || names(said, part);
        if (!founded) check.unfounded.push_back(at + ": " + said);
    }
    return check;
}

} // namespace tavrel_fuzz
