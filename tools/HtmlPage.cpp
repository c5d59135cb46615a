// SPDX-License-Identifier: MIT
#include "HtmlPage.h"

#include "DiffReport.h"
#include "DocumentPaths.h"
#include "HtmlPageText.h"
#include "NodeText.h"
#include "Text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace tavrel_inspect {

using namespace veltrane::tessary::tavrel;

namespace {

constexpr long none = -1;

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `text[i]`, 0 when there is none.
std::size_t sequenceLength(const unsigned char* text, std::size_t i, std::size_t length) {
    const unsigned char lead = text[i];
    if (lead < 0x80) return 1;
    std::size_t size = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
    if (size == 0 || i + size > length) return 0;
    for (std::size_t k = 1; k < size; ++k)
        if (!continuation(text[i + k])) return 0;
    const unsigned char second = text[i + 1];
    // Overlong forms, surrogates and code points beyond U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0;
    return size;
}

// A document's text as the page can show it: every byte that is not part of well-formed UTF-8 becomes
// U+FFFD, so that the page itself stays valid UTF-8 and the reader sees where the bytes were.
std::string shownText(const char* text, std::size_t length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length;) {
        const std::size_t size = sequenceLength(bytes, i, length);
        if (size == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(text + i, size);
        i += size;
    }
    return out;
}

cJSON* textItem(const UTF8String& text) {
    return cJSON_CreateString(shownText(text.value(), text.length()).c_str());
}
cJSON* textItem(const std::string& text) {
    return cJSON_CreateString(shownText(text.data(), text.size()).c_str());
}

bool sameBits(double a, double b) {
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// Numbers as the library writes them: cJSON's text wherever it reads back exactly, which the library keeps;
// for the rest the library itself is asked, through a one-property document it prints.
class NumberTexts {
public:
    NumberTexts() : scratch(UTF8String("{}")), probe(scratch.createNumberProperty("n", 0, "x")) {}

    std::string of(double value) {
        if (!std::isfinite(value)) return numberText(value) + " (written as null)";
        // cJSON writes a whole number below 10^15 as its digits, and 15 significant digits where they
        // read back: the same texts without an item and its print, which most numbers take. -0 is
        // neither: cJSON drops its sign.
        if (value == std::floor(value) && std::fabs(value) < 1e15 && (value != 0 || !std::signbit(value)))
            return std::to_string(static_cast<long long>(value));
        char shortest[32];
        std::snprintf(shortest, sizeof shortest, "%1.15g", value);
        if (sameBits(std::strtod(shortest, nullptr), value)) return shortest;
        cJSON* item = cJSON_CreateNumber(value);
        char* printed = cJSON_PrintUnformatted(item);
        cJSON_Delete(item);
        std::string text = printed ? printed : "";
        cJSON_free(printed);
        if (!text.empty() && sameBits(std::strtod(text.c_str(), nullptr), value)) return text;
        probe->setValue(value);
        UTF8String json;
        if (!scratch.toJSON(json)) return numberText(value);
        const std::string written(json.value(), json.length());
        const std::size_t start = written.rfind("\"n\":");
        const std::size_t end = written.find('}', start);
        if (start == std::string::npos || end == std::string::npos) return numberText(value);
        return written.substr(start + 4, end - start - 4);
    }

private:
    Tavrel scratch;
    NumberProperty* probe;
};

// Texts that recur on every node, such as section names, as their index in one list.
class Names {
public:
    explicit Names(cJSON* list) : list(list) {}
    std::size_t of(const UTF8String& name) {
        const auto found = index.emplace(std::string(name.value(), name.length()), index.size());
        if (found.second) cJSON_AddItemToArray(list, textItem(name));
        return found.first->second;
    }

private:
    cJSON* list;
    std::unordered_map<std::string, std::size_t> index;
};

// A property as [section, identifier, kind, values...]: the section by its index in the list of sections,
// the kind as its number, numbers as the library's texts.
cJSON* propertyItem(const Property& property, Names& sections, NumberTexts& numbers) {
    cJSON* item = cJSON_CreateArray();
    UTF8String section, id;
    property.getSection(section);
    property.getID(id);
    cJSON_AddItemToArray(item, cJSON_CreateNumber(static_cast<double>(sections.of(section))));
    cJSON_AddItemToArray(item, textItem(id));
    cJSON_AddItemToArray(item, cJSON_CreateNumber(property.getType()));
    if (property.getType() == Property::Null) return item;
    for (int i = 0; i < property.size(); ++i) {
        switch (property.getType()) {
        case Property::String: {
            UTF8String value;
            static_cast<const StringProperty&>(property).getValue(value, i);
            cJSON_AddItemToArray(item, textItem(value));
            break;
        }
        case Property::Number:
            cJSON_AddItemToArray(
                item, cJSON_CreateString(
                          numbers.of(static_cast<const NumberProperty&>(property).getValue(i)).c_str()));
            break;
        case Property::Boolean:
            cJSON_AddItemToArray(item,
                                 cJSON_CreateBool(static_cast<const BooleanProperty&>(property).getValue(i)));
            break;
        case Property::Null:
            break;
        }
    }
    return item;
}

// A message as [type, code, text, argument 1, argument 2].
cJSON* messageItem(const DesignTreeNode& node, int index, DesignTreeNode::MessageType& type) {
    UTF8String text, code, argument1, argument2;
    node.getMessage(index, type, text, code, argument1, argument2);
    const char* word = messageTypeName(type);
    cJSON* item = cJSON_CreateArray();
    cJSON_AddItemToArray(item, cJSON_CreateString(word ? word : ("type " + std::to_string(type)).c_str()));
    cJSON_AddItemToArray(item, textItem(code));
    cJSON_AddItemToArray(item, textItem(text));
    cJSON_AddItemToArray(item, textItem(argument1));
    cJSON_AddItemToArray(item, textItem(argument2));
    return item;
}

// FNV-1a, a byte at a time, so that a path's prefixes get their hashes as it is read.
std::uint64_t extendPathHash(std::uint64_t hash, char byte) {
    return (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3u;
}

std::uint64_t pathHash(const char* text, std::size_t length) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (std::size_t i = 0; i < length; ++i) hash = extendPathHash(hash, text[i]);
    return hash;
}

// A document's nodes in preorder, each found again by its path in the input (the paths --check and
// --diff print), which its text's layout gives (DocumentLayout: empty where every path is the plain one).
struct PageTree {
    std::vector<const DesignTreeNode*> nodes;
    std::vector<long> parents;
    std::vector<std::string> inputPaths;
    // Each node's input path by its hash (pathHash), so that every prefix of a path is looked up in one pass.
    std::unordered_multimap<std::uint64_t, std::size_t> byPathHash;
    std::unordered_map<const DesignTreeNode*, std::size_t> byNode;

    PageTree(const DesignTreeNode& root, const DocumentLayout& layout) {
        constexpr std::uint32_t unplaced = UINT32_MAX;
        struct Pending {
            const DesignTreeNode* node;
            std::uint32_t at; // the node in the layout
            std::string inputPath;
            long parent;
        };
        std::vector<Pending> pending{{&root, layout.firstChild.empty() ? unplaced : 0, "", none}};
        while (!pending.empty()) {
            const Pending next = std::move(pending.back());
            pending.pop_back();
            const std::size_t index = nodes.size();
            nodes.push_back(next.node);
            parents.push_back(next.parent);
            byPathHash.emplace(pathHash(next.inputPath.data(), next.inputPath.size()), index);
            inputPaths.push_back(next.inputPath);
            byNode.emplace(next.node, index);
            const int count = next.node->numberOfChildren();
            const bool followed =
                next.at != unplaced && layout.firstChild[next.at + 1] - layout.firstChild[next.at] ==
                                           static_cast<std::uint32_t>(count);
            for (int i = count; i-- > 0;) {
                const auto k = static_cast<std::uint32_t>(i);
                const std::uint32_t at = followed ? layout.firstChild[next.at] + k : unplaced;
                const auto part = followed ? layout.childParts.find(at) : layout.childParts.end();
                const std::string own =
                    part != layout.childParts.end() ? part->second : elementPath("children", k);
                pending.push_back({next.node->getChild(i), at,
                                   next.inputPath.empty() ? own : next.inputPath + "." + own,
                                   static_cast<long>(index)});
            }
        }
    }
};

// The node whose path is the longest that `path` starts with (a part's path starts with its node's), the
// top node when none does. A deep path has as many prefixes as levels: their hashes come from one pass.
std::size_t nodeOfPath(const PageTree& tree, const std::string& path, std::size_t& nodePathLength) {
    std::vector<std::pair<std::size_t, std::uint64_t>> ends;
    std::uint64_t hash = pathHash(nullptr, 0);
    for (std::size_t end = 0; end <= path.size(); ++end) {
        if (end > 0 && (end == path.size() || path[end] == '.')) ends.emplace_back(end, hash);
        if (end < path.size()) hash = extendPathHash(hash, path[end]);
    }
    for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
        const auto [first, last] = tree.byPathHash.equal_range(end->second);
        for (auto at = first; at != last; ++at) {
            const std::string& nodePath = tree.inputPaths[at->second];
            if (nodePath.size() == end->first && path.compare(0, end->first, nodePath) == 0) {
                nodePathLength = end->first;
                return at->second;
            }
        }
    }
    nodePathLength = 0;
    return 0;
}

std::size_t nodeOfPath(const PageTree& tree, const std::string& path) {
    std::size_t length = 0;
    return nodeOfPath(tree, path, length);
}

// The data as the text of a script element of type application/json: "<", ">" and "&" are written as
// \u escapes, so that no "</script" or "<!--" can end or change the element, and U+2028 and U+2029 too,
// which older script parsers take for line ends. JSON allows the escapes inside strings, the only place
// where these characters occur.
void appendScriptSafe(std::string& page, const char* json) {
    for (const char* c = json; *c; ++c) {
        // Runs of other bytes are copied at once.
        const std::size_t plain = std::strcspn(c, "<>&\xE2");
        if (plain > 0) {
            page.append(c, plain);
            c += plain - 1;
            continue;
        }
        switch (*c) {
        case '<':
            page += "\\u003c";
            break;
        case '>':
            page += "\\u003e";
            break;
        case '&':
            page += "\\u0026";
            break;
        case '\xE2':
            if (c[1] == '\x80' && (c[2] == '\xA8' || c[2] == '\xA9')) {
                page += c[2] == '\xA8' ? "\\u2028" : "\\u2029";
                c += 2;
                break;
            }
            page += *c;
            break;
        default:
            page += *c;
        }
    }
}

// A JSON array kept as the page's text (script-safe), an element at a time: a list of many elements
// never holds their items, only their text.
class JsonList {
public:
    void add(cJSON* item) {
        const JsonTree owned(item);
        char* printed = cJSON_PrintUnformatted(item);
        if (!printed) throw std::bad_alloc();
        text += text.empty() ? '[' : ',';
        appendScriptSafe(text, printed);
        cJSON_free(printed);
    }
    // `,"name":[...]`, to follow the other members of the page's data.
    void appendAsMember(std::string& members, const char* name) const {
        members += std::string(",\"") + name + "\":";
        members += text.empty() ? "[]" : text + "]";
    }

private:
    std::string text;
};

// Whether the page shows the property as the node's name, GUID or kind rather than as an attribute: the
// first "name" and "guid" (what getName and getGUID answer), and the first "type" that is the kind's word.
bool shownWithTheNode(const DesignTreeNode& node, int index, bool (&seen)[3]) {
    const Property& property = *node.getProperty(index);
    UTF8String section, id;
    property.getSection(section);
    if (section != Property::sInternal) return false;
    property.getID(id);
    const int which = id == "name" ? 0 : id == "guid" ? 1 : id == "type" ? 2 : -1;
    if (which < 0 || seen[which]) return false;
    seen[which] = true;
    if (property.getType() != Property::String || property.size() != 1) return false;
    if (which != 2) return true;
    UTF8String word;
    static_cast<const StringProperty&>(property).getValue(word, 0);
    return word == kindTypeWord(node.getType());
}

// The document's tree as columns of one JSON object, the form the page's script reads. A node's
// properties and messages are one JSON text of their own, one line of `details` per node (empty for none),
// which the page parses when it shows the node: the page of a large document does not make every value
// before it can be used.
cJSON* treeData(const PageTree& tree, const std::string& source, std::string& details) {
    cJSON* data = cJSON_CreateObject();
    cJSON_AddItemToObject(data, "source", textItem(source));
    cJSON* kinds = cJSON_AddArrayToObject(data, "kinds");
    for (int kind = DesignTreeNode::Design; kind <= DesignTreeNode::View3d; ++kind)
        cJSON_AddItemToArray(
            kinds, cJSON_CreateString(kindName(static_cast<DesignTreeNode::DesignTreeNodeType>(kind))));
    cJSON* kind = cJSON_AddArrayToObject(data, "kind");
    cJSON* name = cJSON_AddArrayToObject(data, "name");
    cJSON* guid = cJSON_AddArrayToObject(data, "guid");
    cJSON* parent = cJSON_AddArrayToObject(data, "parent");
    cJSON* severity = cJSON_AddArrayToObject(data, "severity");
    cJSON* propertyKinds = cJSON_AddArrayToObject(data, "propertyKinds");
    for (int kind = Property::String; kind <= Property::Null; ++kind)
        cJSON_AddItemToArray(propertyKinds,
                             cJSON_CreateString(propertyKindName(static_cast<Property::PropertyType>(kind))));
    Names sections(cJSON_AddArrayToObject(data, "sections"));
    std::unordered_map<std::string, bool> userSections;
    double userProperties = 0, messageCounts[4] = {0, 0, 0, 0};
    NumberTexts numbers;
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        const DesignTreeNode& node = *tree.nodes[i];
        UTF8String text;
        cJSON_AddItemToArray(kind, cJSON_CreateNumber(node.getType()));
        node.getName(text);
        cJSON_AddItemToArray(name, textItem(text));
        node.getGUID(text);
        cJSON_AddItemToArray(guid, textItem(text));
        cJSON_AddItemToArray(parent, cJSON_CreateNumber(static_cast<double>(tree.parents[i])));
        JsonTree both(cJSON_CreateArray());
        cJSON* own = cJSON_CreateArray();
        cJSON_AddItemToArray(both.get(), own);
        bool seen[3] = {false, false, false};
        for (int k = 0; k < node.numberOfProperties(); ++k) {
            const Property& property = *node.getProperty(k);
            if (shownWithTheNode(node, k, seen)) continue;
            cJSON_AddItemToArray(own, propertyItem(property, sections, numbers));
            UTF8String section;
            property.getSection(section);
            if (section == Property::sInternal) continue;
            ++userProperties;
            userSections.emplace(std::string(section.value(), section.length()), true);
        }
        cJSON* said = cJSON_CreateArray();
        cJSON_AddItemToArray(both.get(), said);
        int flags = 0; // 1: a warning, 2: an error on the node itself
        for (int k = 0; k < node.numberOfMessages(); ++k) {
            DesignTreeNode::MessageType type{};
            cJSON_AddItemToArray(said, messageItem(node, k, type));
            flags |= type == DesignTreeNode::Error ? 2 : type == DesignTreeNode::Warning ? 1 : 0;
            ++messageCounts[type >= DesignTreeNode::Info && type <= DesignTreeNode::Error ? type : 3];
        }
        cJSON_AddItemToArray(severity, cJSON_CreateNumber(flags));
        if (cJSON_GetArraySize(own) || cJSON_GetArraySize(said)) {
            // cJSON writes a line break inside a string as \n: the text is one line.
            char* printed = cJSON_PrintUnformatted(both.get());
            if (!printed) throw std::bad_alloc();
            appendScriptSafe(details, printed);
            cJSON_free(printed);
        }
        details += '\n';
    }
    cJSON* counts = cJSON_AddObjectToObject(data, "counts");
    cJSON_AddNumberToObject(counts, "properties", userProperties);
    cJSON_AddNumberToObject(counts, "sections", static_cast<double>(userSections.size()));
    cJSON_AddNumberToObject(counts, "info", messageCounts[DesignTreeNode::Info]);
    cJSON_AddNumberToObject(counts, "warning", messageCounts[DesignTreeNode::Warning]);
    cJSON_AddNumberToObject(counts, "error", messageCounts[DesignTreeNode::Error]);
    cJSON_AddNumberToObject(counts, "other", messageCounts[3]);
    return data;
}

// Each finding goes to the node the report says it is about, as [node, path, text, origin, base]: a path
// that starts with its node's is given as the rest after base, an index into `bases`, which holds each node's
// path once (-1: the whole path), so that many findings under one deep node do not each repeat its path.
void addFindings(JsonList& list, JsonList& bases, int& baseCount, const DocumentReport& report,
                 const char* origin, const PageTree& tree) {
    std::unordered_map<const DesignTreeNode*, std::pair<std::string, int>> baseOf;
    UTF8String path, text, nodePath;
    ReportReason reason;
    for (int i = 0; report.getFinding(i, path, reason, text); ++i) {
        const std::string where(path.value(), path.length());
        const DesignTreeNode* about = report.getFindingNode(i);
        const auto node = tree.byNode.find(about);
        const std::size_t index = node == tree.byNode.end() ? 0 : node->second;
        auto known = baseOf.find(about);
        if (known == baseOf.end()) {
            std::pair<std::string, int> base{std::string(), -1};
            if (about && report.getNodePath(*about, nodePath) && !nodePath.isEmpty()) {
                base.first = nodePath.toStdString();
                base.second = baseCount++;
                bases.add(textItem(base.first));
            }
            known = baseOf.emplace(about, std::move(base)).first;
        }
        const std::string& base = known->second.first;
        const bool under = known->second.second >= 0 && where.size() > base.size() &&
                           where.compare(0, base.size(), base) == 0 &&
                           (where[base.size()] == '.' || where[base.size()] == '[');
        cJSON* item = cJSON_CreateArray();
        cJSON_AddItemToArray(item, cJSON_CreateNumber(static_cast<double>(index)));
        cJSON_AddItemToArray(item, textItem(under ? where.substr(base.size()) : where));
        cJSON_AddItemToArray(item, textItem(text));
        cJSON_AddItemToArray(item, cJSON_CreateString(origin));
        cJSON_AddItemToArray(item, cJSON_CreateNumber(under ? known->second.second : -1));
        list.add(item);
    }
}

std::string memberOf(const cJSON* object, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(item) ? item->valuestring : "";
}

// A finding of the diff as the page marks it: [change, node in B, removed node, part, detail, path in A,
// path in B]. A node removed from A is shown where it was, among the children of its parent in B, after
// the sibling it followed: [parent, kind, name, GUID, nodes, that sibling or -1].
void addChange(JsonList& changes, JsonList& removed, long& removedCount, const Finding& finding,
               const PageTree& b) {
    std::string word = changeWord(finding.change), part;
    const auto node = static_cast<long>(nodeOfPath(b, finding.pathB));
    long ghost = none;
    if (!finding.inB) {
        ghost = removedCount++;
        cJSON* item = cJSON_CreateArray();
        const cJSON* from = finding.from.get();
        cJSON_AddItemToArray(item, cJSON_CreateNumber(static_cast<double>(node)));
        cJSON_AddItemToArray(item, textItem(memberOf(from, "kind")));
        cJSON_AddItemToArray(item, textItem(memberOf(from, "name")));
        cJSON_AddItemToArray(item, textItem(memberOf(from, "guid")));
        const cJSON* count = cJSON_GetObjectItemCaseSensitive(from, "nodes");
        cJSON_AddItemToArray(item, cJSON_CreateNumber(cJSON_IsNumber(count) ? count->valuedouble : 1));
        cJSON_AddItemToArray(item,
                             cJSON_CreateNumber(finding.followsB.empty()
                                                    ? none
                                                    : static_cast<double>(nodeOfPath(b, finding.followsB))));
        removed.add(item);
    } else if (finding.inA && finding.change != Finding::Change::Moved) {
        part = finding.part;
        // The internal "name" (or one of several) is the node's name: a rename.
        if (finding.change == Finding::Change::Changed && (part == "name" || part.rfind("name#", 0) == 0))
            word = "renamed";
    }
    cJSON* item = cJSON_CreateArray();
    cJSON_AddItemToArray(item, cJSON_CreateString(word.c_str()));
    cJSON_AddItemToArray(item, cJSON_CreateNumber(static_cast<double>(ghost == none ? node : none)));
    cJSON_AddItemToArray(item, cJSON_CreateNumber(static_cast<double>(ghost)));
    cJSON_AddItemToArray(item, textItem(part));
    cJSON_AddItemToArray(item, textItem(finding.detail));
    cJSON_AddItemToArray(item, finding.inA ? textItem(finding.pathA) : cJSON_CreateNull());
    cJSON_AddItemToArray(item, finding.inB ? textItem(finding.pathB) : cJSON_CreateNull());
    changes.add(item);
}

// The page: `data` and then `members` (text, each with its leading comma) as one JSON object, then the
// details.
std::string page(cJSON* data, const std::string& members, const std::string& details) {
    char* json = cJSON_PrintUnformatted(data);
    cJSON_Delete(data);
    if (!json) throw std::bad_alloc();
    const std::size_t length = std::strlen(json);
    std::string text = htmlPageBefore;
    text.reserve(text.size() + length + members.size() + details.size() + std::strlen(htmlPageAfter) + 64);
    // The object's closing brace comes after the members.
    json[length - 1] = '\0';
    appendScriptSafe(text, json);
    cJSON_free(json);
    text += members;
    text += '}';
    text += htmlPageBetween;
    text += details;
    text += htmlPageAfter;
    return text;
}

} // namespace

std::string htmlViewPage(const Tavrel& document, const std::string& source, const DocumentLayout& layout,
                         const DocumentReport* read, const DocumentReport* written) {
    const PageTree tree(document, layout);
    std::string details, members;
    cJSON* data = treeData(tree, source, details);
    cJSON_AddStringToObject(data, "mode", read ? "check" : "view");
    if (read) {
        cJSON_AddBoolToObject(data, "strict", written != nullptr);
        JsonList findings, bases;
        int baseCount = 0;
        addFindings(findings, bases, baseCount, *read, "reader", tree);
        if (written) addFindings(findings, bases, baseCount, *written, "writer", tree);
        findings.appendAsMember(members, "findings");
        bases.appendAsMember(members, "findingBases");
    }
    return page(data, members, details);
}

struct HtmlDiffPage::Lists {
    PageTree tree;
    JsonList changes, removed;
    long removedCount = 0;
};

HtmlDiffPage::HtmlDiffPage(const Tavrel& b, const DocumentLayout& layoutB)
    : lists(new Lists{PageTree(b, layoutB), {}, {}}) {}

HtmlDiffPage::~HtmlDiffPage() = default;

void HtmlDiffPage::add(const Finding& finding) {
    addChange(lists->changes, lists->removed, lists->removedCount, finding, lists->tree);
}

std::string HtmlDiffPage::page(const std::string& sourceA, const std::string& sourceB, bool byGuid) {
    std::string details, members;
    cJSON* data = treeData(lists->tree, sourceB, details);
    cJSON_AddStringToObject(data, "mode", "diff");
    cJSON_AddItemToObject(data, "against", textItem(sourceA));
    cJSON_AddBoolToObject(data, "byGuid", byGuid);
    lists->changes.appendAsMember(members, "changes");
    lists->removed.appendAsMember(members, "removed");
    lists.reset();
    return tavrel_inspect::page(data, members, details);
}

} // namespace tavrel_inspect
