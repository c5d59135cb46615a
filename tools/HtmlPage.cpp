// SPDX-License-Identifier: MIT
#include "HtmlPage.h"

#include "DiffReport.h"
#include "DocumentPaths.h"
#include "HtmlPageText.h"
#include "NodeText.h"
#include "Text.h"

#include <tavrel/DocumentFormat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace tavrel_inspect {

using namespace veltrane::tessary::tavrel;

namespace {

constexpr long none = -1;

// A document's text as the page can show it: every byte that is not part of well-formed UTF-8 becomes
// U+FFFD, so that the page itself stays valid UTF-8 and the reader sees where the bytes were.
std::string shownText(const char* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length;) {
        const std::size_t size = DocumentFormat::utf8SequenceLength(text + i, length - i);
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

void addElement(cJSON* array, cJSON* item) {
    made(item);
    if (!cJSON_AddItemToArray(array, item)) {
        cJSON_Delete(item);
        throw std::bad_alloc();
    }
}

// `key` is a field name of tools/html/records.json, a constant: referenced, not copied.
void addField(cJSON* record, const char* key, cJSON* item) {
    made(item);
    if (!cJSON_AddItemToObjectCS(record, key, item)) {
        cJSON_Delete(item);
        throw std::bad_alloc();
    }
}

cJSON* addArray(cJSON* record, const char* key) {
    cJSON* array = cJSON_CreateArray();
    addField(record, key, array);
    return array;
}

cJSON* addObject(cJSON* record, const char* key) {
    cJSON* object = cJSON_CreateObject();
    addField(record, key, object);
    return object;
}

// cJSON prints every number with printf and reads it back with sscanf: as the library's text (the same
// bytes for a whole number) the page's counts and indexes cost a copy.
cJSON* numberItem(std::size_t value) { return tavrel_inspect::numberItem(static_cast<double>(value)); }
cJSON* numberItem(long value) { return tavrel_inspect::numberItem(static_cast<double>(value)); }
cJSON* numberItem(int value) { return tavrel_inspect::numberItem(static_cast<double>(value)); }

// A number as the library writes it; one that JSON cannot hold by its name, as the library writes it.
std::string shownNumber(double value) {
    if (!std::isfinite(value)) return numberText(value) + " (written as null)";
    return DocumentFormat::writtenNumber(value).toStdString();
}

// Texts that recur on every node, such as section names, as their index in one list.
class Names {
public:
    explicit Names(cJSON* list) : list(list) {}
    std::size_t of(const UTF8String& name) {
        const auto found = index.emplace(std::string(name.value(), name.length()), index.size());
        if (found.second) {
            try {
                addElement(list, textItem(name));
            } catch (...) {
                index.erase(found.first);
                throw;
            }
        }
        return found.first->second;
    }
    std::size_t size() const { return index.size(); }

private:
    cJSON* list;
    std::unordered_map<std::string, std::size_t> index;
};

// The severity bits of a node's messages (words.error, words.warning).
constexpr int warningBit = 1, errorBit = 2;

// The message types met, the library's three first, each with its messageType record's facts.
class MessageTypes {
public:
    MessageTypes() {
        for (const auto type : {DesignTreeNode::Info, DesignTreeNode::Warning, DesignTreeNode::Error})
            of(type);
    }
    std::size_t of(DesignTreeNode::MessageType type) {
        const auto found = index.emplace(static_cast<int>(type), types.size());
        if (found.second) {
            const char* word = DocumentFormat::messageTypeWord(type);
            types.push_back({word ? word : "type " + std::to_string(type),
                             type == DesignTreeNode::Error     ? errorBit
                             : type == DesignTreeNode::Warning ? warningBit
                                                               : 0,
                             0, word != nullptr});
        }
        return found.first->second;
    }
    int severity(std::size_t at) const { return types[at].severity; }
    void count(std::size_t at) { ++types[at].count; }
    // The messageType records.
    cJSON* records() const {
        JsonTree list(made(cJSON_CreateArray()));
        for (const Type& type : types) {
            cJSON* record = cJSON_CreateObject();
            addElement(list.get(), record);
            addField(record, "w", textItem(type.word));
            addField(record, "s", numberItem(type.severity));
            addField(record, "n", numberItem(type.count));
            addField(record, "k", cJSON_CreateBool(type.known));
        }
        return list.release();
    }

private:
    struct Type {
        std::string word;
        int severity;
        std::size_t count;
        bool known;
    };
    std::vector<Type> types;
    std::unordered_map<int, std::size_t> index;
};

// The values of `property` as elements of `values`: texts, numbers as the library's texts, booleans; none
// for null.
void addValues(cJSON* values, const Property& property) {
    if (property.getType() == Property::Null) return;
    for (int i = 0; i < property.size(); ++i) {
        switch (property.getType()) {
        case Property::String: {
            UTF8String value;
            static_cast<const StringProperty&>(property).getValue(value, i);
            addElement(values, textItem(value));
            break;
        }
        case Property::Number:
            addElement(values,
                       cJSON_CreateString(
                           shownNumber(static_cast<const NumberProperty&>(property).getValue(i)).c_str()));
            break;
        case Property::Boolean:
            addElement(values, cJSON_CreateBool(static_cast<const BooleanProperty&>(property).getValue(i)));
            break;
        case Property::Null:
            break;
        }
    }
}

// A node's properties as the columns of its details record (tools/html/records.json), an element of each
// per property: the section by its index in the list of sections, the kind as its number, numbers as the
// library's texts.
struct PropertyColumns {
    explicit PropertyColumns(cJSON* details)
        : sections(addArray(details, "s")), ids(addArray(details, "i")), kinds(addArray(details, "t")),
          values(addArray(details, "v")) {}
    void add(const Property& property, Names& sectionNames) const;
    bool empty() const { return cJSON_GetArraySize(sections) == 0; }

    cJSON* sections;
    cJSON* ids;
    cJSON* kinds;
    cJSON* values;
};

void PropertyColumns::add(const Property& property, Names& sectionNames) const {
    UTF8String section, id;
    property.getSection(section);
    property.getID(id);
    addElement(sections, numberItem(sectionNames.of(section)));
    addElement(ids, textItem(id));
    addElement(kinds, numberItem(property.getType()));
    cJSON* list = cJSON_CreateArray();
    addElement(values, list);
    addValues(list, property);
}

// A message record; its type is counted.
cJSON* messageItem(const DesignTreeNode& node, int index, MessageTypes& types, int& severity) {
    UTF8String text, code, argument1, argument2;
    DesignTreeNode::MessageType type{};
    node.getMessage(index, type, text, code, argument1, argument2);
    const std::size_t at = types.of(type);
    types.count(at);
    severity |= types.severity(at);
    JsonTree item(made(cJSON_CreateObject()));
    addField(item.get(), "t", numberItem(at));
    addField(item.get(), "c", textItem(code));
    addField(item.get(), "x", textItem(text));
    cJSON* arguments = addArray(item.get(), "a");
    addElement(arguments, textItem(argument1));
    addElement(arguments, textItem(argument2));
    return item.release();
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
                const std::string own = part != layout.childParts.end()
                                            ? part->second
                                            : elementPath(DocumentFormat::childrenKey(), k);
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
        const JsonTree owned(made(item));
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
    if (section != DocumentFormat::internalSection()) return false;
    property.getID(id);
    const int which = id == DocumentFormat::nameKey()   ? 0
                      : id == DocumentFormat::guidKey() ? 1
                      : id == DocumentFormat::typeKey() ? 2
                                                        : -1;
    if (which < 0 || seen[which]) return false;
    seen[which] = true;
    if (property.getType() != Property::String || property.size() != 1) return false;
    if (which != 2) return true;
    UTF8String word;
    static_cast<const StringProperty&>(property).getValue(word, 0);
    return word == kindTypeWord(node.getType());
}

// The names the page gives the library's attributes (DocumentFormat::attributeKey), by their key, and the
// design's attributes that its header shows.
const struct {
    const char* key;
    const char* label;
    bool fact;
} attributeLabels[] = {
    {"version", "Format version", true},
    {"type", "Type", false},
    {"role", "Role", false},
    {"name", "Name", false},
    {"guid", "GUID", false},
    {"urn", "URN", true},
    {"status", "Status", false},
    {"progress", "Progress", false},
    {"channel", "Channel", false},
    {"order", "Order", false},
    {"hasThumbnail", "Has thumbnail", false},
    {"useAsDefault", "Use as default", false},
    {"id", "ID", false},
    {"mime", "MIME type", false},
    {"size", "File size", false},
    {"resolution", "File resolution", false},
    {"units", "Units", false},
    {"intermediateFile", "Intermediate file", false},
    {"intermediateID", "Intermediate ID", false},
    {"viewableID", "Viewable ID", false},
    {"viewtransform", "View-to-model transform", false},
    {"viewbox", "View box", false},
    {"set", "Set name", false},
    {"camera", "Camera", false},
};

// The kinds of change the page shows, in the order it lists them: the diff's own, and a change of the
// node's name, which the page calls a rename.
enum class ShownChange { Added, Removed, Moved, Renamed, Changed };
constexpr ShownChange shownChanges[] = {ShownChange::Added, ShownChange::Removed, ShownChange::Moved,
                                        ShownChange::Renamed, ShownChange::Changed};

const char* shownChangeWord(ShownChange change) {
    switch (change) {
    case ShownChange::Added:
        return changeWord(Finding::Change::Added);
    case ShownChange::Removed:
        return changeWord(Finding::Change::Removed);
    case ShownChange::Moved:
        return changeWord(Finding::Change::Moved);
    case ShownChange::Renamed:
        return "renamed";
    case ShownChange::Changed:
        return changeWord(Finding::Change::Changed);
    }
    return "?";
}

ShownChange shownChange(Finding::Change change) {
    switch (change) {
    case Finding::Change::Added:
        return ShownChange::Added;
    case Finding::Change::Removed:
        return ShownChange::Removed;
    case Finding::Change::Moved:
        return ShownChange::Moved;
    case Finding::Change::Changed:
        break;
    }
    return ShownChange::Changed;
}

// The words record: what the page's script knows of the format, it learns from here.
void addWords(cJSON* data) {
    cJSON* words = addObject(data, "words");
    addField(words, "internal", textItem(std::string(DocumentFormat::internalSection())));
    cJSON* kinds = addArray(words, "kinds");
    for (int kind = DesignTreeNode::Design; kind <= DesignTreeNode::View3d; ++kind)
        addElement(kinds,
                   cJSON_CreateString(kindName(static_cast<DesignTreeNode::DesignTreeNodeType>(kind))));
    cJSON* propertyKinds = addArray(words, "propertyKinds");
    for (int kind = Property::String; kind <= Property::Null; ++kind)
        addElement(propertyKinds, cJSON_CreateString(DocumentFormat::propertyKindWord(
                                      static_cast<Property::PropertyType>(kind))));
    addField(words, "text", numberItem(Property::String));
    addField(words, "number", numberItem(Property::Number));
    addField(words, "boolean", numberItem(Property::Boolean));
    addField(words, "null", numberItem(Property::Null));
    // The library's attribute keys, each the page has a name for.
    cJSON* labels = addObject(words, "labels");
    for (int k = 0; k < DocumentFormat::numberOfAttributeKeys(); ++k)
        for (const auto& attribute : attributeLabels)
            if (std::strcmp(attribute.key, DocumentFormat::attributeKey(k)) == 0)
                addField(labels, attribute.key, cJSON_CreateString(attribute.label));
    addField(words, "error", numberItem(errorBit));
    addField(words, "warning", numberItem(warningBit));
    cJSON* changeKinds = addArray(words, "changeKinds");
    for (const ShownChange change : shownChanges) {
        cJSON* record = cJSON_CreateObject();
        addElement(changeKinds, record);
        addField(record, "w", cJSON_CreateString(shownChangeWord(change)));
        addField(record, "o", cJSON_CreateBool(change == ShownChange::Moved));
    }
}

// The fact records of the design's attributes that the header shows: the first string value of each.
void addFacts(cJSON* data, const DesignTreeNode& design) {
    cJSON* facts = addArray(data, "facts");
    bool seen[3] = {false, false, false};
    for (const auto& attribute : attributeLabels) {
        if (!attribute.fact) continue;
        for (int k = 0; k < design.numberOfProperties(); ++k) {
            if (shownWithTheNode(design, k, seen)) continue;
            const Property& property = *design.getProperty(k);
            UTF8String section, id;
            property.getSection(section);
            property.getID(id);
            if (section != DocumentFormat::internalSection() || id != attribute.key ||
                property.getType() != Property::String)
                continue;
            if (property.size() > 0) {
                UTF8String value;
                static_cast<const StringProperty&>(property).getValue(value, 0);
                cJSON* fact = cJSON_CreateObject();
                addElement(facts, fact);
                addField(fact, "t", cJSON_CreateString(attribute.label));
                addField(fact, "v", textItem(value));
            }
            break;
        }
    }
}

// The document's tree as columns of one JSON object, the form the page's script reads. A node's
// properties (as columns too) and messages are a details record of their own, one line of `details` per
// node (empty for none), which the page parses when it shows the node: the page of a large document does
// not make every value before it can be used.
JsonTree treeData(const PageTree& tree, const std::string& source, std::string& details) {
    JsonTree owned(made(cJSON_CreateObject()));
    cJSON* data = owned.get();
    addField(data, "source", textItem(source));
    addWords(data);
    addFacts(data, *tree.nodes[0]);
    cJSON* kind = addArray(data, "kind");
    cJSON* name = addArray(data, "name");
    cJSON* guid = addArray(data, "guid");
    cJSON* parent = addArray(data, "parent");
    cJSON* severity = addArray(data, "severity");
    Names sections(addArray(data, "sections"));
    MessageTypes types;
    std::size_t userSections = 0, userProperties = 0;
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        const DesignTreeNode& node = *tree.nodes[i];
        UTF8String text;
        addElement(kind, numberItem(node.getType()));
        node.getName(text);
        addElement(name, textItem(text));
        node.getGUID(text);
        addElement(guid, textItem(text));
        addElement(parent, numberItem(tree.parents[i]));
        JsonTree both(made(cJSON_CreateObject()));
        const PropertyColumns own(both.get());
        bool seen[3] = {false, false, false};
        for (int k = 0; k < node.numberOfProperties(); ++k) {
            const Property& property = *node.getProperty(k);
            if (shownWithTheNode(node, k, seen)) continue;
            const std::size_t named = sections.size();
            own.add(property, sections);
            UTF8String section;
            property.getSection(section);
            if (section == DocumentFormat::internalSection()) continue;
            ++userProperties;
            // Every section a property is listed under is named once: a new name is a new section.
            userSections += sections.size() > named;
        }
        cJSON* said = addArray(both.get(), "m");
        int flags = 0;
        for (int k = 0; k < node.numberOfMessages(); ++k)
            addElement(said, messageItem(node, k, types, flags));
        addElement(severity, numberItem(flags));
        if (!own.empty() || cJSON_GetArraySize(said)) {
            // cJSON writes a line break inside a string as \n: the text is one line.
            char* printed = cJSON_PrintUnformatted(both.get());
            if (!printed) throw std::bad_alloc();
            appendScriptSafe(details, printed);
            cJSON_free(printed);
        }
        details += '\n';
    }
    addField(data, "messageTypes", types.records());
    cJSON* counts = addObject(data, "counts");
    addField(counts, "properties", numberItem(userProperties));
    addField(counts, "sections", numberItem(userSections));
    return owned;
}

// Each finding goes to the node the report says it is about, as a finding record: a path that starts
// with its node's is given as the rest after its base, an index into `bases`, which holds each node's path
// once (-1: the whole path), so that many findings under one deep node do not each repeat its path.
void addFindings(JsonList& list, JsonList& bases, int& baseCount, const DocumentReport& report, bool byWriter,
                 const PageTree& tree) {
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
                bases.add(textItem(base.first));
                base.second = baseCount++;
            }
            known = baseOf.emplace(about, std::move(base)).first;
        }
        const std::string& base = known->second.first;
        const bool under = known->second.second >= 0 && where.size() > base.size() &&
                           where.compare(0, base.size(), base) == 0 &&
                           (where[base.size()] == '.' || where[base.size()] == '[');
        JsonTree item(made(cJSON_CreateObject()));
        addField(item.get(), "n", numberItem(index));
        addField(item.get(), "p", textItem(under ? where.substr(base.size()) : where));
        addField(item.get(), "x", textItem(text));
        addField(item.get(), "w", cJSON_CreateBool(byWriter));
        addField(item.get(), "b", numberItem(under ? known->second.second : -1));
        list.add(item.release());
    }
}

std::string memberOf(const cJSON* object, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(item) ? item->valuestring : "";
}

std::size_t indexOf(ShownChange change) { return static_cast<std::size_t>(change); }

// Whether the part of a node is its internal "name", or one of several ("name#2").
bool namesTheName(const std::string& part) {
    const UTF8String path(part);
    std::size_t at = 0;
    UTF8String key;
    int occurrence = 0, index = 0;
    return DocumentFormat::readPathStep(path, at, key, occurrence, index) == PathStepKind::Member &&
           key == DocumentFormat::nameKey() &&
           DocumentFormat::readPathStep(path, at, key, occurrence, index) == PathStepKind::End;
}

// A finding of the diff as the page marks it: a change record. A node removed from A is shown where it
// was, among the children of its parent in B, after the sibling it followed: a removed record.
void addChange(JsonList& changes, JsonList& removed, long& removedCount, const Finding& finding,
               const PageTree& b) {
    ShownChange shown = shownChange(finding.change), mark = shown;
    std::string part;
    const auto node = static_cast<long>(nodeOfPath(b, finding.pathB));
    long ghost = none;
    if (!finding.inB) {
        JsonTree item(made(cJSON_CreateObject()));
        const cJSON* from = finding.from.get();
        addField(item.get(), "p", numberItem(node));
        addField(item.get(), "k", textItem(memberOf(from, "kind")));
        addField(item.get(), "n", textItem(memberOf(from, "name")));
        addField(item.get(), "g", textItem(memberOf(from, "guid")));
        const cJSON* count = cJSON_GetObjectItemCaseSensitive(from, "nodes");
        addField(item.get(), "c",
                 tavrel_inspect::numberItem(cJSON_IsNumber(count) ? count->valuedouble : 1.0));
        addField(
            item.get(), "a",
            numberItem(finding.followsB.empty() ? none : static_cast<long>(nodeOfPath(b, finding.followsB))));
        removed.add(item.release());
        ghost = removedCount++;
    } else if (finding.inA && finding.change != Finding::Change::Moved) {
        part = finding.part;
        // The internal "name" (or one of several) is the node's name: a rename.
        if (finding.change == Finding::Change::Changed && namesTheName(part)) shown = ShownChange::Renamed;
        // A change of a part marks its node changed, or renamed.
        if (!part.empty()) mark = shown == ShownChange::Renamed ? shown : ShownChange::Changed;
    }
    JsonTree item(made(cJSON_CreateObject()));
    addField(item.get(), "k", numberItem(indexOf(shown)));
    addField(item.get(), "m", numberItem(indexOf(mark)));
    addField(item.get(), "n", numberItem(ghost == none ? node : none));
    addField(item.get(), "r", numberItem(ghost));
    addField(item.get(), "p", textItem(part));
    addField(item.get(), "d", textItem(finding.detail));
    addField(item.get(), "a", finding.inA ? textItem(finding.pathA) : cJSON_CreateNull());
    addField(item.get(), "b", finding.inB ? textItem(finding.pathB) : cJSON_CreateNull());
    changes.add(item.release());
}

// The lists of findings and changes as the text of members of the page's data, each list empty where the
// mode has none.
std::string listMembers(const JsonList& findings, const JsonList& findingBases, const JsonList& changes,
                        const JsonList& removed) {
    std::string members;
    findings.appendAsMember(members, "findings");
    findingBases.appendAsMember(members, "findingBases");
    changes.appendAsMember(members, "changes");
    removed.appendAsMember(members, "removed");
    return members;
}

// The page: `data` and then `members` (text, each with its leading comma) as one JSON object, then the
// details.
std::string page(JsonTree data, const std::string& members, const std::string& details) {
    char* json = cJSON_PrintUnformatted(data.get());
    data.reset();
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

void addMode(cJSON* data, const char* mode, const std::string& against, bool strict, bool byGuid) {
    addField(data, "mode", cJSON_CreateString(mode));
    addField(data, "against", textItem(against));
    addField(data, "strict", cJSON_CreateBool(strict));
    addField(data, "byGuid", cJSON_CreateBool(byGuid));
}

} // namespace

std::string htmlViewPage(const Tavrel& document, const std::string& source, const DocumentLayout& layout,
                         const DocumentReport* read, const DocumentReport* written) {
    const PageTree tree(document, layout);
    std::string details;
    JsonTree data = treeData(tree, source, details);
    addMode(data.get(), read ? "check" : "view", std::string(), written != nullptr, true);
    JsonList findings, bases;
    if (read) {
        int baseCount = 0;
        addFindings(findings, bases, baseCount, *read, false, tree);
        if (written) addFindings(findings, bases, baseCount, *written, true, tree);
    }
    return page(std::move(data), listMembers(findings, bases, JsonList(), JsonList()), details);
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
    std::string details;
    JsonTree data = treeData(lists->tree, sourceB, details);
    addMode(data.get(), "diff", sourceA, false, byGuid);
    const std::string members = listMembers(JsonList(), JsonList(), lists->changes, lists->removed);
    lists.reset();
    return tavrel_inspect::page(std::move(data), members, details);
}

} // namespace tavrel_inspect
