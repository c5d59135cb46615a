// SPDX-License-Identifier: MIT
#include "DocumentDiff.h"

#include "DocumentPaths.h"
#include "NodeText.h"
#include "SequenceAlignment.h"
#include "Text.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tavrel_inspect {

using namespace veltrane::tessary::tavrel;

namespace {

constexpr long none = -1;
constexpr char arrow[] = " \xE2\x86\x92 "; // →, in UTF-8

std::string text(const UTF8String& value) { return std::string(value.value(), value.length()); }

// Texts as small numbers, so that alignments compare integers.
class Keys {
public:
    std::size_t of(const std::string& key) { return ids.emplace(key, ids.size()).first->second; }

private:
    std::unordered_map<std::string, std::size_t> ids;
};

// A document's nodes in preorder, with their JSON paths.
struct FlatNode {
    const DesignTreeNode* node;
    const cJSON* json; // its object in the document, null where the paths could not follow the reader
    std::string path;
    long parent;
    std::vector<std::size_t> children;
    std::size_t size = 1; // nodes in the subtree
    std::string guid;
    std::size_t key;  // kind and name
    std::size_t kind; // kind alone
    long partner = none;
    bool reordered = false;
};

std::vector<FlatNode> flatten(const DesignTreeNode& root, const cJSON* json, Keys& keys) {
    std::vector<FlatNode> nodes;
    struct Pending {
        const DesignTreeNode* node;
        const cJSON* json;
        std::string path;
        long parent;
    };
    std::vector<Pending> pending{{&root, json, "", none}};
    while (!pending.empty()) {
        Pending next = std::move(pending.back());
        pending.pop_back();
        const std::size_t index = nodes.size();
        UTF8String name, guid;
        next.node->getName(name);
        next.node->getGUID(guid);
        const std::string kind = kindName(next.node->getType());
        nodes.push_back({next.node,
                         next.json,
                         next.path,
                         next.parent,
                         {},
                         1,
                         text(guid),
                         keys.of(kind + "\x1f" + text(name)),
                         keys.of(kind)});
        if (next.parent != none) nodes[static_cast<std::size_t>(next.parent)].children.push_back(index);
        const std::vector<KeptElement> elements = keptChildren(next.json, next.path);
        const int count = next.node->numberOfChildren();
        const bool followed = static_cast<int>(elements.size()) == count;
        // Pushed from the back, so that the first child comes off first: preorder.
        for (int i = count; i-- > 0;) {
            const auto at = static_cast<std::size_t>(i);
            pending.push_back(
                {next.node->getChild(i), followed ? elements[at].element : nullptr,
                 followed ? elements[at].path : elementPath(memberPath(next.path, "children"), at),
                 static_cast<long>(index)});
        }
    }
    for (std::size_t i = nodes.size(); i-- > 1;)
        nodes[static_cast<std::size_t>(nodes[i].parent)].size += nodes[i].size;
    return nodes;
}

bool sameValues(const Property& a, const Property& b) {
    if (a.getType() != b.getType() || a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i) {
        switch (a.getType()) {
        case Property::String: {
            UTF8String x, y;
            static_cast<const StringProperty&>(a).getValue(x, i);
            static_cast<const StringProperty&>(b).getValue(y, i);
            if (!(x == y)) return false;
            break;
        }
        case Property::Number: {
            const double x = static_cast<const NumberProperty&>(a).getValue(i);
            const double y = static_cast<const NumberProperty&>(b).getValue(i);
            if (!(x == y) && !(std::isnan(x) && std::isnan(y))) return false;
            break;
        }
        case Property::Boolean:
            if (static_cast<const BooleanProperty&>(a).getValue(i) !=
                static_cast<const BooleanProperty&>(b).getValue(i))
                return false;
            break;
        case Property::Null:
            break;
        }
    }
    return true;
}

struct Message {
    DesignTreeNode::MessageType type;
    UTF8String text, code, argument1, argument2;
};

std::vector<Message> messagesOf(const DesignTreeNode& node) {
    std::vector<Message> messages(static_cast<std::size_t>(node.numberOfMessages()));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        Message& m = messages[i];
        node.getMessage(static_cast<int>(i), m.type, m.text, m.code, m.argument1, m.argument2);
    }
    return messages;
}

std::string typeWord(DesignTreeNode::MessageType type) {
    const char* word = messageTypeName(type);
    return word ? word : "type " + std::to_string(static_cast<int>(type));
}

std::string messageText(const Message& m) {
    std::string line = "message " + typeWord(m.type) + " " + quoted(m.code.value(), m.code.length()) + ": " +
                       quoted(m.text.value(), m.text.length());
    if (!m.argument1.isEmpty() || !m.argument2.isEmpty()) {
        line += ", arguments " + quoted(m.argument1.value(), m.argument1.length());
        if (!m.argument2.isEmpty()) line += ", " + quoted(m.argument2.value(), m.argument2.length());
    }
    return line;
}

// The message in the writer's form.
cJSON* messageJson(const Message& m) {
    cJSON* object = cJSON_CreateObject();
    cJSON_AddStringToObject(object, "type", typeWord(m.type).c_str());
    cJSON_AddStringToObject(object, "code", m.code.value());
    if (m.argument1.isEmpty() && m.argument2.isEmpty()) {
        cJSON_AddStringToObject(object, "message", m.text.value());
        return object;
    }
    cJSON* parts = cJSON_AddArrayToObject(object, "message");
    cJSON_AddItemToArray(parts, cJSON_CreateString(m.text.value()));
    cJSON_AddItemToArray(parts, cJSON_CreateString(m.argument1.value()));
    if (!m.argument2.isEmpty()) cJSON_AddItemToArray(parts, cJSON_CreateString(m.argument2.value()));
    return object;
}

class Differ {
public:
    Differ(const DesignTreeNode& a, const cJSON* jsonA, const DesignTreeNode& b, const cJSON* jsonB,
           bool ignoreGuids)
        : a(flatten(a, jsonA, keys)), b(flatten(b, jsonB, keys)) {
        byGuid = !ignoreGuids && matchGuids();
        pair(0, 0);
        matchStructure();
        if (matchMovedSubtrees()) matchStructure();
    }

    DiffResult result() {
        for (std::size_t i = 0; i < a.size(); ++i) report(i);
        return {std::move(findings), byGuid};
    }

private:
    void pair(std::size_t i, std::size_t j) {
        a[i].partner = static_cast<long>(j);
        b[j].partner = static_cast<long>(i);
    }

    // Whether any GUID of A occurs in B; pairs every non-root node with the first free node of its GUID.
    bool matchGuids() {
        std::unordered_map<std::string, std::vector<std::size_t>> byGuid;
        for (std::size_t j = b.size(); j-- > 1;) byGuid[b[j].guid].push_back(j); // first one last
        bool any = a[0].guid == b[0].guid;
        for (std::size_t i = 1; i < a.size(); ++i) {
            const auto found = byGuid.find(a[i].guid);
            if (found == byGuid.end() || found->second.empty()) continue;
            pair(i, found->second.back());
            found->second.pop_back();
            any = true;
        }
        return any;
    }

    // Nodes without a partner are matched under matched parents; every matched pair's children are
    // looked at once.
    void matchStructure() {
        done.resize(a.size(), false);
        std::vector<std::size_t> work{0};
        for (std::size_t start = 0; start < a.size(); ++start) {
            if (a[start].partner == none || done[start]) continue;
            work.push_back(start);
            while (!work.empty()) {
                const std::size_t i = work.back();
                work.pop_back();
                if (done[i]) continue;
                done[i] = true;
                const auto j = static_cast<std::size_t>(a[i].partner);
                matchChildren(i, j);
                for (std::size_t child : a[i].children)
                    if (a[child].partner != none && !done[child]) work.push_back(child);
            }
        }
    }

    // A subtree that went to another parent: the tops left over on both sides whose kind and name occur
    // once among those tops.
    bool matchMovedSubtrees() {
        const auto tops = [](const std::vector<FlatNode>& nodes) {
            std::unordered_map<std::size_t, std::vector<std::size_t>> byKey;
            for (std::size_t i = 1; i < nodes.size(); ++i)
                if (nodes[i].partner == none &&
                    nodes[static_cast<std::size_t>(nodes[i].parent)].partner != none)
                    byKey[nodes[i].key].push_back(i);
            return byKey;
        };
        const auto topsA = tops(a), topsB = tops(b);
        bool any = false;
        for (std::size_t i = 1; i < a.size(); ++i) {
            const auto x = topsA.find(a[i].key);
            if (x == topsA.end() || x->second.size() != 1 || x->second.front() != i) continue;
            const auto y = topsB.find(a[i].key);
            if (y == topsB.end() || y->second.size() != 1) continue;
            pair(i, y->second.front());
            any = true;
        }
        return any;
    }

    void matchChildren(std::size_t i, std::size_t j) {
        std::vector<std::size_t> freeA, freeB, keysA, keysB;
        for (std::size_t c : a[i].children)
            if (a[c].partner == none) freeA.push_back(c), keysA.push_back(a[c].key);
        for (std::size_t c : b[j].children)
            if (b[c].partner == none) freeB.push_back(c), keysB.push_back(b[c].key);
        if (!freeA.empty() && !freeB.empty()) {
            // In order first; the pairs found mark the gaps between which the rest is looked at.
            const auto common = commonSubsequence(keysA, keysB);
            std::vector<long> gapA(freeA.size()), gapB(freeB.size());
            std::size_t gap = 0, x = 0, y = 0;
            for (const auto& [p, q] : common) {
                for (; x < p; ++x) gapA[x] = static_cast<long>(gap);
                for (; y < q; ++y) gapB[y] = static_cast<long>(gap);
                gapA[x++] = gapB[y++] = none;
                pair(freeA[p], freeB[q]);
                ++gap;
            }
            for (; x < freeA.size(); ++x) gapA[x] = static_cast<long>(gap);
            for (; y < freeB.size(); ++y) gapB[y] = static_cast<long>(gap);
            // The same kind and name elsewhere among the siblings: a move.
            std::unordered_map<std::size_t, std::vector<std::size_t>> leftB;
            for (std::size_t q = freeB.size(); q-- > 0;)
                if (gapB[q] != none) leftB[keysB[q]].push_back(q);
            for (std::size_t p = 0; p < freeA.size(); ++p) {
                if (gapA[p] == none) continue;
                auto found = leftB.find(keysA[p]);
                if (found == leftB.end() || found->second.empty()) continue;
                const std::size_t q = found->second.back();
                found->second.pop_back();
                pair(freeA[p], freeB[q]);
                gapA[p] = gapB[q] = none;
            }
            // The same kind between the same neighbours: one node renamed, not one removed and one added.
            std::unordered_map<std::string, std::vector<std::size_t>> byGapAndKind;
            const auto gapKind = [](long g, std::size_t kind) {
                return std::to_string(g) + ":" + std::to_string(kind);
            };
            for (std::size_t q = freeB.size(); q-- > 0;)
                if (gapB[q] != none) byGapAndKind[gapKind(gapB[q], b[freeB[q]].kind)].push_back(q);
            for (std::size_t p = 0; p < freeA.size(); ++p) {
                if (gapA[p] == none) continue;
                const auto found = byGapAndKind.find(gapKind(gapA[p], a[freeA[p]].kind));
                if (found == byGapAndKind.end() || found->second.empty()) continue;
                pair(freeA[p], freeB[found->second.back()]);
                found->second.pop_back();
            }
        }
        // Siblings that kept their parent but not their order: those outside the longest in-order run.
        std::vector<std::size_t> order, sorted;
        std::vector<std::size_t> positionInB(b[j].children.size());
        std::unordered_map<std::size_t, std::size_t> siblingIndex;
        for (std::size_t q = 0; q < b[j].children.size(); ++q) siblingIndex[b[j].children[q]] = q;
        std::vector<std::size_t> members;
        for (std::size_t c : a[i].children) {
            if (a[c].partner == none) continue;
            const auto found = siblingIndex.find(static_cast<std::size_t>(a[c].partner));
            if (found == siblingIndex.end()) continue;
            order.push_back(found->second);
            members.push_back(c);
        }
        sorted = order;
        std::sort(sorted.begin(), sorted.end());
        std::vector<bool> inRun(order.size(), false);
        for (const auto& [p, q] : commonSubsequence(order, sorted)) inRun[p] = true, static_cast<void>(q);
        for (std::size_t p = 0; p < order.size(); ++p)
            if (!inRun[p]) a[members[p]].reordered = true;
    }

    static cJSON* nodeJson(const FlatNode& node) {
        cJSON* object = cJSON_CreateObject();
        cJSON_AddStringToObject(object, "kind", kindName(node.node->getType()));
        UTF8String name;
        node.node->getName(name);
        cJSON_AddStringToObject(object, "name", name.value());
        cJSON_AddStringToObject(object, "guid", node.guid.c_str());
        cJSON_AddNumberToObject(object, "nodes", static_cast<double>(node.size));
        return object;
    }

    static std::string nodeText(const FlatNode& node) {
        std::string label = nodeLabel(*node.node);
        if (node.size > 1) label += " (" + std::to_string(node.size) + " nodes)";
        return label;
    }

    void add(Finding::Change change, bool inA, const std::string& pathA, bool inB, const std::string& pathB,
             std::string detail, cJSON* from, cJSON* to) {
        findings.push_back({change, inA, inB, pathA, pathB, std::move(detail), JsonTree(from), JsonTree(to)});
    }

    void report(std::size_t i) {
        const FlatNode& x = a[i];
        const long parent = x.parent;
        if (x.partner == none) {
            // Only the top of a removed subtree is listed.
            if (parent == none || a[static_cast<std::size_t>(parent)].partner == none) return;
            const FlatNode& where = b[static_cast<std::size_t>(a[static_cast<std::size_t>(parent)].partner)];
            add(Finding::Change::Removed, true, x.path, false, where.path, "removed " + nodeText(x),
                nodeJson(x), nullptr);
            return;
        }
        const FlatNode& y = b[static_cast<std::size_t>(x.partner)];
        if (i != 0 &&
            (y.parent == none || a[static_cast<std::size_t>(parent)].partner != y.parent || x.reordered))
            add(Finding::Change::Moved, true, x.path, true, y.path, "moved " + nodeLabel(*x.node),
                nodeJson(x), nodeJson(y));
        compareProperties(x, y);
        compareMessages(x, y);
        for (std::size_t c : y.children) {
            if (b[c].partner != none) continue;
            add(Finding::Change::Added, false, x.path, true, b[c].path, "added " + nodeText(b[c]), nullptr,
                nodeJson(b[c]));
        }
    }

    struct PropertyEntry {
        const Property* property;
        std::string path;
        long partner = none;
    };

    // The properties of a node keyed by section, identifier and occurrence, with their paths.
    std::vector<PropertyEntry> propertiesOf(const FlatNode& node, std::vector<std::string>& entryKeys) const {
        std::vector<PropertyEntry> entries;
        std::unordered_map<std::string, int> count, seen;
        const int n = node.node->numberOfProperties();
        std::vector<std::string> base(static_cast<std::size_t>(n));
        std::vector<std::pair<std::string, std::string>> names(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            UTF8String section, id;
            node.node->getProperty(k)->getSection(section);
            node.node->getProperty(k)->getID(id);
            names[static_cast<std::size_t>(k)] = {text(section), text(id)};
            base[static_cast<std::size_t>(k)] = text(section) + '\x1f' + text(id);
            ++count[base[static_cast<std::size_t>(k)]];
        }
        for (int k = 0; k < n; ++k) {
            const auto at = static_cast<std::size_t>(k);
            const auto& [section, id] = names[at];
            if (!byGuid && section == "internal" && id == "guid") continue;
            const int occurrence = ++seen[base[at]];
            const int shown = count[base[at]] > 1 ? occurrence : 0;
            const std::string path =
                section == "internal"
                    ? memberPath(node.path, id, shown)
                    : memberPath(memberPath(memberPath(node.path, "properties"), section), id, shown);
            entries.push_back({node.node->getProperty(k), path});
            entryKeys.push_back(base[at] + '\x1f' + std::to_string(occurrence));
        }
        return entries;
    }

    void compareProperties(const FlatNode& x, const FlatNode& y) {
        std::vector<std::string> keysX, keysY;
        std::vector<PropertyEntry> left = propertiesOf(x, keysX), right = propertiesOf(y, keysY);
        std::unordered_map<std::string, std::size_t> index;
        for (std::size_t k = 0; k < right.size(); ++k) index.emplace(keysY[k], k);
        for (std::size_t k = 0; k < left.size(); ++k) {
            const auto found = index.find(keysX[k]);
            const Property& from = *left[k].property;
            if (found == index.end()) {
                JsonTree value(propertyJson(from));
                const std::string shown = itemText(value.get());
                add(Finding::Change::Removed, true, left[k].path, true, y.path, "removed " + shown,
                    value.release(), nullptr);
                continue;
            }
            PropertyEntry& match = right[found->second];
            match.partner = static_cast<long>(k);
            if (sameValues(from, *match.property)) continue;
            cJSON* before = propertyJson(from);
            cJSON* after = propertyJson(*match.property);
            add(Finding::Change::Changed, true, left[k].path, true, match.path,
                "changed " + itemText(before) + arrow + itemText(after), before, after);
        }
        for (PropertyEntry& entry : right) {
            if (entry.partner != none) continue;
            cJSON* value = propertyJson(*entry.property);
            add(Finding::Change::Added, true, x.path, true, entry.path, "added " + itemText(value), nullptr,
                value);
        }
    }

    static std::vector<std::string> messagePaths(const FlatNode& node, std::size_t count) {
        std::vector<std::string> paths;
        const std::vector<KeptElement> kept = keptMessages(node.json, node.path);
        for (std::size_t k = 0; k < count; ++k)
            paths.push_back(kept.size() == count ? kept[k].path
                                                 : elementPath(memberPath(node.path, "messages"), k));
        return paths;
    }

    void compareMessages(const FlatNode& x, const FlatNode& y) {
        const std::vector<Message> left = messagesOf(*x.node), right = messagesOf(*y.node);
        if (left.empty() && right.empty()) return;
        const auto fullKey = [this](const Message& m) {
            return keys.of(std::to_string(static_cast<int>(m.type)) + '\x1f' + text(m.code) + '\x1f' +
                           text(m.text) + '\x1f' + text(m.argument1) + '\x1f' + text(m.argument2));
        };
        std::vector<std::size_t> keysX, keysY;
        for (const Message& m : left) keysX.push_back(fullKey(m));
        for (const Message& m : right) keysY.push_back(fullKey(m));
        const std::vector<std::string> pathsX = messagePaths(x, left.size());
        const std::vector<std::string> pathsY = messagePaths(y, right.size());
        std::vector<long> partnerX(left.size(), none), partnerY(right.size(), none);
        std::vector<std::size_t> gapX(left.size()), gapY(right.size());
        std::size_t gap = 0, p = 0, q = 0;
        for (const auto& [s, t] : commonSubsequence(keysX, keysY)) {
            for (; p < s; ++p) gapX[p] = gap;
            for (; q < t; ++q) gapY[q] = gap;
            partnerX[p++] = static_cast<long>(t);
            partnerY[q++] = static_cast<long>(s);
            ++gap;
        }
        for (; p < left.size(); ++p) gapX[p] = gap;
        for (; q < right.size(); ++q) gapY[q] = gap;
        // A message between the same neighbours with the same code changed rather than went.
        std::unordered_map<std::string, std::vector<std::size_t>> byGapAndCode;
        const auto gapCode = [](std::size_t g, const UTF8String& code) {
            return std::to_string(g) + ":" + text(code);
        };
        for (std::size_t t = right.size(); t-- > 0;)
            if (partnerY[t] == none) byGapAndCode[gapCode(gapY[t], right[t].code)].push_back(t);
        for (std::size_t s = 0; s < left.size(); ++s) {
            if (partnerX[s] != none) continue;
            const auto found = byGapAndCode.find(gapCode(gapX[s], left[s].code));
            if (found == byGapAndCode.end() || found->second.empty()) {
                add(Finding::Change::Removed, true, pathsX[s], true, y.path,
                    "removed " + messageText(left[s]), messageJson(left[s]), nullptr);
                continue;
            }
            const std::size_t t = found->second.back();
            found->second.pop_back();
            partnerY[t] = static_cast<long>(s);
            add(Finding::Change::Changed, true, pathsX[s], true, pathsY[t],
                "changed " + messageText(left[s]) + arrow + messageText(right[t]), messageJson(left[s]),
                messageJson(right[t]));
        }
        for (std::size_t t = 0; t < right.size(); ++t)
            if (partnerY[t] == none)
                add(Finding::Change::Added, true, x.path, true, pathsY[t], "added " + messageText(right[t]),
                    nullptr, messageJson(right[t]));
    }

    Keys keys;
    std::vector<FlatNode> a, b;
    bool byGuid = true;
    std::vector<bool> done; // pairs whose children have been matched
    std::vector<Finding> findings;
};

} // namespace

DiffResult diffDocuments(const DesignTreeNode& a, const cJSON* jsonA, const DesignTreeNode& b,
                         const cJSON* jsonB, bool ignoreGuids) {
    return Differ(a, jsonA, b, jsonB, ignoreGuids).result();
}

} // namespace tavrel_inspect
