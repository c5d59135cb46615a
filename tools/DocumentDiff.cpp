// SPDX-License-Identifier: MIT
#include "DocumentDiff.h"

#include "DocumentPaths.h"
#include "NodeText.h"
#include "PlainLayout.h"
#include "SequenceAlignment.h"
#include "Text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

namespace tavrel_inspect {

using namespace veltrane::tessary::tavrel;

namespace {

constexpr std::uint32_t none = UINT32_MAX;
constexpr char arrow[] = " \xE2\x86\x92 "; // →, in UTF-8
// Up to this many properties or messages a node's lists are matched by scanning them: no index to build.
constexpr std::size_t smallList = 16;

std::string text(const UTF8String& value) { return std::string(value.value(), value.length()); }

std::string joined(const std::string& path, const std::string& part) {
    return path.empty() ? part : path + "." + part;
}

// FNV-1a with a final mix: identical subtrees get equal values. It only guides the matching; every
// difference reported is found by comparing the values themselves.
class Hasher {
public:
    void add(const void* data, std::size_t length) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < length; ++i) state = (state ^ bytes[i]) * 0x100000001b3ULL;
        state = (state ^ length) * 0x100000001b3ULL;
    }
    void add(std::uint64_t value) { add(&value, sizeof value); }
    void add(double value) { add(&value, sizeof value); }
    void add(int value) { add(static_cast<std::uint64_t>(value)); }
    void add(const std::string& value) { add(value.data(), value.size()); }
    std::uint64_t value() const {
        std::uint64_t z = state + 0x9e3779b97f4a7c15ULL;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state = 0xcbf29ce484222325ULL;
};

// Texts as small numbers, so that alignments compare integers.
class Keys {
public:
    std::size_t of(const std::string& key) { return ids.emplace(key, ids.size()).first->second; }

private:
    std::unordered_map<std::string, std::size_t> ids;
};

// A property's kind and values, -0 apart from 0 (the library keeps the sign) and every NaN alike.
void addValues(Hasher& hash, const Property& property) {
    hash.add(static_cast<std::uint64_t>(property.getType()) << 32 |
             static_cast<std::uint32_t>(property.size()));
    for (int i = 0; i < property.size(); ++i) {
        if (property.getType() == Property::String) {
            UTF8String value;
            static_cast<const StringProperty&>(property).getValue(value, i);
            hash.add(value.value(), value.length());
        } else if (property.getType() == Property::Number) {
            const double value = static_cast<const NumberProperty&>(property).getValue(i);
            hash.add(std::isnan(value) ? std::nan("") : value);
        } else if (property.getType() == Property::Boolean) {
            hash.add(static_cast<const BooleanProperty&>(property).getValue(i) ? 1 : 0);
        }
    }
}

// Exact equality of kind and values, -0 apart from 0 and every NaN alike.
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
            if (std::isnan(x) || std::isnan(y)) {
                if (std::isnan(x) != std::isnan(y)) return false;
            } else if (x != y || std::signbit(x) != std::signbit(y)) {
                return false;
            }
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

// A document's nodes breadth-first, so that each node's children are one run of the list.
struct FlatNode {
    const DesignTreeNode* node;
    std::uint32_t parent;
    std::uint32_t layout; // the node in the document's layout; none where the layout does not follow
    std::uint32_t firstChild = 0, childCount = 0;
    std::uint32_t size = 1; // nodes in the subtree
    std::uint32_t partner = none;
    std::size_t key = 0;   // kind and name, hashed (it only guides the matching)
    std::size_t exact = 0; // kind, name, attributes, properties, messages and children, GUIDs left out
    bool hashed = false;
    DesignTreeNode::DesignTreeNodeType kind = DesignTreeNode::Folder;
    bool reordered = false;
    bool done = false; // its children have been matched
};

struct Message {
    DesignTreeNode::MessageType type;
    UTF8String text, code, argument1, argument2;
    const DesignTreeNode* node;
    int index;
};

std::vector<Message> messagesOf(const DesignTreeNode& node) {
    std::vector<Message> messages(static_cast<std::size_t>(node.numberOfMessages()));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        Message& m = messages[i];
        node.getMessage(static_cast<int>(i), m.type, m.text, m.code, m.argument1, m.argument2);
        m.node = &node;
        m.index = static_cast<int>(i);
    }
    return messages;
}

std::string messageKey(const Message& m) {
    return std::to_string(static_cast<int>(m.type)) + '\x1f' + text(m.code) + '\x1f' + text(m.text) + '\x1f' +
           text(m.argument1) + '\x1f' + text(m.argument2);
}

std::uint64_t contentOf(const DesignTreeNode& node) {
    Hasher hash;
    hash.add(static_cast<std::uint64_t>(node.getType()));
    for (int k = 0; k < node.numberOfProperties(); ++k) {
        const Property& property = *node.getProperty(k);
        UTF8String section, id;
        property.getSection(section);
        property.getID(id);
        if (section == Property::sInternal && id == DocumentFormat::guidKey()) continue;
        hash.add(section.value(), section.length());
        hash.add(id.value(), id.length());
        addValues(hash, property);
    }
    for (const Message& m : messagesOf(node)) hash.add(messageKey(m));
    return hash.value();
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

// The diff fails as a whole where cJSON cannot allocate, never with a finding's value missing.
JsonTree madeJson(cJSON* item) { return JsonTree(made(item)); }

// The message as the writer writes it; null for one it leaves out, which no read document holds.
JsonTree messageJson(const Message& m) {
    const UTF8String written = DocumentFormat::messageJSON(*m.node, m.index);
    return madeJson(written.isEmpty() ? cJSON_CreateNull() : cJSON_Parse(written.value()));
}

// One document's side of the comparison: its nodes and where they stand in its text.
class Side {
public:
    Side(const DesignTreeNode& root, const DocumentLayout& layout) : layout(layout) {
        nodes.push_back({&root, none, layout.firstChild.empty() ? none : 0});
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const DesignTreeNode* node = nodes[i].node;
            UTF8String name;
            node->getName(name);
            nodes[i].kind = node->getType();
            Hasher key;
            key.add(static_cast<std::uint64_t>(nodes[i].kind));
            key.add(name.value(), name.length());
            nodes[i].key = static_cast<std::size_t>(key.value());
            const int count = node->numberOfChildren();
            const std::uint32_t at = nodes[i].layout;
            // Past a node whose children the layout does not follow, paths are the plain ones.
            const bool followed = at != none && layout.firstChild[at + 1] - layout.firstChild[at] ==
                                                    static_cast<std::uint32_t>(count);
            nodes[i].firstChild = static_cast<std::uint32_t>(nodes.size());
            nodes[i].childCount = static_cast<std::uint32_t>(count);
            for (int k = 0; k < count; ++k)
                nodes.push_back({node->getChild(k), static_cast<std::uint32_t>(i),
                                 followed ? layout.firstChild[at] + static_cast<std::uint32_t>(k) : none});
        }
        // Children come after their parent, so one backward pass gives the sizes.
        for (std::size_t i = nodes.size(); i-- > 1;) nodes[nodes[i].parent].size += nodes[i].size;
    }

    // The hash of a subtree, made when first asked for: nodes matched by GUID never need one.
    std::size_t exact(std::uint32_t top) {
        std::vector<std::uint32_t> order{top}; // breadth-first: children after their parent
        for (std::size_t k = 0; k < order.size() && !nodes[top].hashed; ++k)
            for (std::uint32_t c = nodes[order[k]].firstChild;
                 c < nodes[order[k]].firstChild + nodes[order[k]].childCount; ++c)
                if (!nodes[c].hashed) order.push_back(c);
        for (std::size_t k = order.size(); k-- > 0;) {
            FlatNode& node = nodes[order[k]];
            if (node.hashed) continue;
            Hasher hash;
            hash.add(static_cast<std::uint64_t>(node.key));
            hash.add(contentOf(*node.node));
            for (std::uint32_t c = node.firstChild; c < node.firstChild + node.childCount; ++c)
                hash.add(static_cast<std::uint64_t>(nodes[c].exact));
            node.exact = static_cast<std::size_t>(hash.value());
            node.hashed = true;
        }
        return nodes[top].exact;
    }

    FlatNode& operator[](std::size_t i) { return nodes[i]; }
    const FlatNode& operator[](std::size_t i) const { return nodes[i]; }
    std::size_t size() const { return nodes.size(); }

    // Built from the node's own part and its ancestors', when a finding needs it: a path costs what its
    // text costs.
    std::string path(std::uint32_t i) const {
        std::vector<std::uint32_t> chain;
        for (; i != 0; i = nodes[i].parent) chain.push_back(i);
        std::string result;
        for (std::size_t k = chain.size(); k-- > 0;) {
            if (!result.empty()) result += '.';
            result += part(chain[k]);
        }
        return result;
    }

    std::string messagePart(std::uint32_t i, std::size_t message, std::size_t count) const {
        const std::uint32_t at = nodes[i].layout;
        if (at != none && layout.messages[at] == count) {
            const auto found = layout.messageParts.find(std::uint64_t{at} << 32 | message);
            if (found != layout.messageParts.end()) return found->second;
        }
        return "messages[" + std::to_string(message) + "]";
    }

    UTF8String guid(std::uint32_t i) const {
        UTF8String value;
        nodes[i].node->getGUID(value);
        return value;
    }

private:
    std::string part(std::uint32_t i) const {
        const std::uint32_t at = nodes[i].layout;
        if (at != none) {
            const auto found = layout.childParts.find(at);
            if (found != layout.childParts.end()) return found->second;
        }
        return "children[" + std::to_string(i - nodes[nodes[i].parent].firstChild) + "]";
    }

    std::vector<FlatNode> nodes;
    const DocumentLayout& layout;
};

// The places of a sorted list not yet taken: each taken place is skipped once, not looked at again.
class Untaken {
public:
    explicit Untaken(std::size_t size) : next(size + 1) {
        for (std::size_t p = 0; p < next.size(); ++p) next[p] = static_cast<std::uint32_t>(p);
    }
    // The first place at or after `p` not taken (the list's size when none is left).
    std::size_t from(std::size_t p) {
        while (next[p] != p) p = next[p] = next[next[p]];
        return p;
    }
    void take(std::size_t p) { next[p] = static_cast<std::uint32_t>(p + 1); }

private:
    std::vector<std::uint32_t> next;
};

// A property of a matched node, with hashes of what it is matched by; equal hashes are confirmed on the
// values themselves before two entries pair.
struct Entry {
    const Property* property;
    std::uint64_t key;             // section and identifier
    std::uint64_t values;          // kind and values
    int occurrence = 0, count = 0; // among the node's properties of the same section and identifier
    std::uint32_t partner = none;
};

bool sameKey(const Entry& x, const Entry& y) {
    if (x.key != y.key) return false;
    UTF8String p, q;
    x.property->getSection(p);
    y.property->getSection(q);
    if (!(p == q)) return false;
    x.property->getID(p);
    y.property->getID(q);
    return p == q;
}

bool sameEntry(const Entry& x, const Entry& y, bool byValue) {
    return sameKey(x, y) && (!byValue || (x.values == y.values && sameValues(*x.property, *y.property)));
}

class Differ {
public:
    Differ(const DesignTreeNode& a, const DocumentLayout& layoutA, const DesignTreeNode& b,
           const DocumentLayout& layoutB, bool ignoreGuids, const std::function<void(Finding&&)>& found)
        : a(a, layoutA), b(b, layoutB), found(found) {
        summary.byGuid = !ignoreGuids && matchGuids();
        pair(0, 0);
        matchStructure();
        if (matchMovedSubtrees()) matchStructure();
    }

    DiffSummary run() {
        // A's nodes in preorder, so that findings follow the document.
        std::vector<std::uint32_t> pending{0};
        while (!pending.empty()) {
            const std::uint32_t i = pending.back();
            pending.pop_back();
            report(i);
            for (std::uint32_t c = a[i].firstChild + a[i].childCount; c-- > a[i].firstChild;)
                pending.push_back(c);
        }
        return summary;
    }

private:
    void pair(std::size_t i, std::size_t j) {
        a[i].partner = static_cast<std::uint32_t>(j);
        b[j].partner = static_cast<std::uint32_t>(i);
    }

    std::vector<std::pair<std::size_t, std::size_t>> align(const std::vector<std::size_t>& x,
                                                           const std::vector<std::size_t>& y) {
        bool bounded = false;
        auto pairs = commonSubsequence(x, y, bounded);
        if (bounded) ++summary.boundedLists;
        return pairs;
    }

    // Whether any GUID of A occurs in B; pairs every non-root node with the first free node of its GUID.
    bool matchGuids() {
        const auto hashOf = [](const UTF8String& guid) {
            Hasher hash;
            hash.add(guid.value(), guid.length());
            return hash.value();
        };
        std::vector<std::pair<std::uint64_t, std::uint32_t>> inB; // sorted: equal GUIDs in node order
        inB.reserve(b.size());
        for (std::uint32_t j = 1; j < b.size(); ++j) inB.emplace_back(hashOf(b.guid(j)), j);
        std::sort(inB.begin(), inB.end());
        Untaken free(inB.size());
        bool any = a.guid(0) == b.guid(0);
        for (std::uint32_t i = 1; i < a.size(); ++i) {
            const UTF8String guid = a.guid(i);
            const std::uint64_t hash = hashOf(guid);
            auto p = static_cast<std::size_t>(
                std::lower_bound(inB.begin(), inB.end(), std::make_pair(hash, std::uint32_t{0})) -
                inB.begin());
            for (p = free.from(p); p < inB.size() && inB[p].first == hash; p = free.from(p + 1))
                if (b.guid(inB[p].second) == guid) {
                    pair(i, inB[p].second);
                    free.take(p);
                    any = true;
                    break;
                }
        }
        return any;
    }

    // Nodes without a partner are matched under matched parents; every matched pair's children are
    // looked at once.
    void matchStructure() {
        std::vector<std::uint32_t> work;
        for (std::size_t start = 0; start < a.size(); ++start) {
            if (a[start].partner == none || a[start].done) continue;
            work.push_back(static_cast<std::uint32_t>(start));
            while (!work.empty()) {
                const std::uint32_t i = work.back();
                work.pop_back();
                if (a[i].done) continue;
                a[i].done = true;
                matchChildren(i, a[i].partner);
                for (std::uint32_t c = a[i].firstChild; c < a[i].firstChild + a[i].childCount; ++c)
                    if (a[c].partner != none && !a[c].done) work.push_back(c);
            }
        }
    }

    // A subtree that went to another parent: the tops left over on both sides whose kind and name occur
    // once among those tops.
    bool matchMovedSubtrees() {
        const auto tops = [](const Side& nodes) {
            std::unordered_map<std::size_t, std::pair<std::uint32_t, std::uint32_t>> byKey; // count, node
            for (std::uint32_t i = 1; i < nodes.size(); ++i)
                if (nodes[i].partner == none && nodes[nodes[i].parent].partner != none) {
                    auto& entry = byKey.emplace(nodes[i].key, std::make_pair(0u, i)).first->second;
                    ++entry.first;
                }
            return byKey;
        };
        const auto topsA = tops(a), topsB = tops(b);
        bool any = false;
        for (const auto& [key, entry] : topsA) {
            if (entry.first != 1) continue;
            const auto y = topsB.find(key);
            if (y == topsB.end() || y->second.first != 1) continue;
            pair(entry.second, y->second.second);
            any = true;
        }
        return any;
    }

    void matchChildren(std::uint32_t i, std::uint32_t j) {
        std::vector<std::uint32_t> freeA, freeB;
        for (std::uint32_t c = a[i].firstChild; c < a[i].firstChild + a[i].childCount; ++c)
            if (a[c].partner == none) freeA.push_back(c);
        for (std::uint32_t c = b[j].firstChild; c < b[j].firstChild + b[j].childCount; ++c)
            if (b[c].partner == none) freeB.push_back(c);
        if (!freeA.empty() && !freeB.empty()) matchFree(freeA, freeB);
        markReordered(i, j);
    }

    // Gaps: the runs between paired elements, numbered alike on both sides as the pairs are in order.
    template <typename Paired> static std::vector<std::uint32_t> gapsOf(std::size_t count, Paired paired) {
        std::vector<std::uint32_t> gaps(count);
        std::uint32_t gap = 0;
        for (std::size_t p = 0; p < count; ++p) {
            if (paired(p)) {
                gaps[p] = none;
                ++gap;
            } else {
                gaps[p] = gap;
            }
        }
        return gaps;
    }

    void matchFree(const std::vector<std::uint32_t>& freeA, const std::vector<std::uint32_t>& freeB) {
        const auto keysOf = [](Side& side, const std::vector<std::uint32_t>& list, bool exact) {
            std::vector<std::size_t> keys;
            keys.reserve(list.size());
            for (std::uint32_t c : list) keys.push_back(exact ? side.exact(c) : side[c].key);
            return keys;
        };
        // Identical subtrees in order first, so that among siblings of one name the ones that stayed the
        // same keep their partners.
        for (const auto& [p, q] : align(keysOf(a, freeA, true), keysOf(b, freeB, true)))
            pair(freeA[p], freeB[q]);
        // Then the same kind and name in order, within each gap.
        {
            const auto gapA =
                gapsOf(freeA.size(), [&](std::size_t p) { return a[freeA[p]].partner != none; });
            const auto gapB =
                gapsOf(freeB.size(), [&](std::size_t q) { return b[freeB[q]].partner != none; });
            std::size_t p = 0, q = 0;
            while (p < freeA.size() && q < freeB.size()) {
                if (gapA[p] == none) {
                    ++p;
                    continue;
                }
                if (gapB[q] == none) {
                    ++q;
                    continue;
                }
                if (gapA[p] != gapB[q]) {
                    (gapA[p] < gapB[q] ? p : q)++;
                    continue;
                }
                std::vector<std::uint32_t> x, y;
                const std::uint32_t gap = gapA[p];
                for (; p < freeA.size() && gapA[p] == gap; ++p) x.push_back(freeA[p]);
                for (; q < freeB.size() && gapB[q] == gap; ++q) y.push_back(freeB[q]);
                for (const auto& [s, t] : align(keysOf(a, x, false), keysOf(b, y, false))) pair(x[s], y[t]);
            }
        }
        // The same kind and name elsewhere among the siblings: a move.
        std::unordered_map<std::size_t, std::vector<std::uint32_t>> leftB;
        for (std::size_t q = freeB.size(); q-- > 0;)
            if (b[freeB[q]].partner == none) leftB[b[freeB[q]].key].push_back(freeB[q]);
        for (std::uint32_t c : freeA) {
            if (a[c].partner != none) continue;
            auto at = leftB.find(a[c].key);
            if (at == leftB.end() || at->second.empty()) continue;
            pair(c, at->second.back());
            at->second.pop_back();
        }
        // The same kind between the same neighbours: one node renamed, not one removed and one added. A
        // neighbour is the nearest paired sibling on each side, moved ones included, so that a sibling
        // moved elsewhere does not part a node from its new name: both neighbours first, then the one
        // before, then the one after.
        const auto neighbours = [](const Side& side, const std::vector<std::uint32_t>& list, bool fromA) {
            // Per element, the paired node before and after it, as a node of B (or an end of the list).
            std::vector<std::pair<std::uint32_t, std::uint32_t>> around(list.size());
            std::uint32_t last = none - 1;
            for (std::size_t p = 0; p < list.size(); ++p) {
                around[p].first = last;
                if (side[list[p]].partner != none) last = fromA ? side[list[p]].partner : list[p];
            }
            last = none - 2;
            for (std::size_t p = list.size(); p-- > 0;) {
                around[p].second = last;
                if (side[list[p]].partner != none) last = fromA ? side[list[p]].partner : list[p];
            }
            return around;
        };
        const auto aroundA = neighbours(a, freeA, true), aroundB = neighbours(b, freeB, false);
        for (int pass = 0; pass < 3; ++pass) {
            const auto keyOf = [pass](const std::pair<std::uint32_t, std::uint32_t>& around,
                                      DesignTreeNode::DesignTreeNodeType kind) {
                const std::uint64_t before = pass == 2 ? none : around.first;
                const std::uint64_t after = pass == 1 ? none : around.second;
                return std::make_pair(before << 32 | after, static_cast<int>(kind));
            };
            std::map<std::pair<std::uint64_t, int>, std::vector<std::uint32_t>> candidates;
            for (std::size_t q = freeB.size(); q-- > 0;)
                if (b[freeB[q]].partner == none)
                    candidates[keyOf(aroundB[q], b[freeB[q]].kind)].push_back(freeB[q]);
            for (std::size_t p = 0; p < freeA.size(); ++p) {
                if (a[freeA[p]].partner != none) continue;
                const auto at = candidates.find(keyOf(aroundA[p], a[freeA[p]].kind));
                if (at == candidates.end()) continue;
                while (!at->second.empty() && b[at->second.back()].partner != none) at->second.pop_back();
                if (at->second.empty()) continue;
                pair(freeA[p], at->second.back());
                at->second.pop_back();
            }
        }
    }

    // Siblings that kept their parent but not their order: those outside the longest in-order run.
    void markReordered(std::uint32_t i, std::uint32_t j) {
        std::vector<std::size_t> order;
        std::vector<std::uint32_t> members;
        for (std::uint32_t c = a[i].firstChild; c < a[i].firstChild + a[i].childCount; ++c) {
            const std::uint32_t partner = a[c].partner;
            if (partner == none || b[partner].parent != j) continue;
            order.push_back(partner - b[j].firstChild);
            members.push_back(c);
        }
        if (order.size() < 2) return;
        std::vector<std::size_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        std::vector<bool> inRun(order.size(), false);
        for (const auto& [p, q] : align(order, sorted)) inRun[p] = true, static_cast<void>(q);
        for (std::size_t p = 0; p < order.size(); ++p)
            if (!inRun[p]) a[members[p]].reordered = true;
    }

    JsonTree nodeJson(const Side& side, std::uint32_t i) const {
        const FlatNode& node = side[i];
        JsonTree object = madeJson(cJSON_CreateObject());
        UTF8String name;
        node.node->getName(name);
        if (!cJSON_AddStringToObject(object.get(), "kind", kindName(node.node->getType())) ||
            !cJSON_AddStringToObject(object.get(), "name", name.value()) ||
            !cJSON_AddStringToObject(object.get(), "guid", side.guid(i).value()) ||
            !cJSON_AddNumberToObject(object.get(), "nodes", static_cast<double>(node.size)))
            throw std::bad_alloc();
        return object;
    }

    static std::string nodeText(const FlatNode& node) {
        std::string label = nodeLabel(*node.node);
        if (node.size > 1) label += " (" + std::to_string(node.size) + " nodes)";
        return label;
    }

    void add(Finding::Change change, bool inA, std::string pathA, bool inB, std::string pathB,
             std::string detail, JsonTree from, JsonTree to, std::string part = std::string(),
             std::string followsB = std::string()) {
        Finding finding{change,
                        inA,
                        inB,
                        std::move(pathA),
                        std::move(pathB),
                        std::move(detail),
                        std::move(from),
                        std::move(to),
                        std::move(part),
                        std::move(followsB)};
        ++summary.findings;
        found(std::move(finding));
    }

    // The nearest earlier sibling of A's node `i` whose partner is a child of `under` in B, none when there
    // is none: each sibling is looked at once however many removed siblings ask.
    std::uint32_t keptBefore(std::uint32_t i, std::uint32_t under) {
        constexpr std::uint32_t unknown = none - 1;
        if (nearestKept.empty()) nearestKept.assign(a.size(), unknown);
        std::vector<std::uint32_t> walked;
        std::uint32_t found = none;
        for (std::uint32_t c = i; c > a[a[i].parent].firstChild;) {
            --c;
            if (a[c].partner != none && b[a[c].partner].parent == under) {
                found = c;
                break;
            }
            if (nearestKept[c] != unknown) {
                found = nearestKept[c];
                break;
            }
            walked.push_back(c);
        }
        for (std::uint32_t c : walked) nearestKept[c] = found;
        return found;
    }

    void report(std::uint32_t i) {
        const FlatNode& x = a[i];
        if (x.partner == none) {
            // Only the top of a removed subtree is listed.
            if (x.parent == none || a[x.parent].partner == none) return;
            const std::uint32_t shownUnder = a[x.parent].partner;
            const std::uint32_t before = keptBefore(i, shownUnder);
            std::string follows = before == none ? std::string() : b.path(a[before].partner);
            add(Finding::Change::Removed, true, a.path(i), false, b.path(shownUnder),
                "removed " + nodeText(x), nodeJson(a, i), nullptr, std::string(), std::move(follows));
            return;
        }
        const std::uint32_t j = x.partner;
        const FlatNode& y = b[j];
        if (i != 0 && (y.parent == none || a[x.parent].partner != y.parent || x.reordered))
            add(Finding::Change::Moved, true, a.path(i), true, b.path(j), "moved " + nodeLabel(*x.node),
                nodeJson(a, i), nodeJson(b, j));
        if (x.kind != y.kind)
            add(Finding::Change::Changed, true, a.path(i), true, b.path(j),
                std::string("changed kind ") + kindName(x.kind) + arrow + kindName(y.kind),
                madeJson(cJSON_CreateString(kindName(x.kind))),
                madeJson(cJSON_CreateString(kindName(y.kind))));
        compareProperties(i, j);
        compareMessages(i, j);
        for (std::uint32_t c = y.firstChild; c < y.firstChild + y.childCount; ++c) {
            if (b[c].partner != none) continue;
            add(Finding::Change::Added, false, a.path(i), true, b.path(c), "added " + nodeText(b[c]), nullptr,
                nodeJson(b, c));
        }
    }

    // The properties a node's comparison looks at: its GUIDs only when nodes are matched by them, and
    // "type" (with "role" where it gives the dimension) only when the kind is the same on both sides,
    // as a changed kind is one finding of its own.
    std::vector<Entry> entriesOf(const FlatNode& node, bool kindChanged) const {
        const int n = node.node->numberOfProperties();
        std::vector<Entry> entries;
        entries.reserve(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            const Property* property = node.node->getProperty(k);
            UTF8String section, id;
            property->getSection(section);
            property->getID(id);
            if (section == Property::sInternal) {
                if (!summary.byGuid && id == DocumentFormat::guidKey()) continue;
                if (kindChanged && (id == DocumentFormat::typeKey() ||
                                    (id == DocumentFormat::roleKey() && DocumentFormat::roleWord(node.kind))))
                    continue;
            }
            Hasher key, values;
            key.add(section.value(), section.length());
            key.add(id.value(), id.length());
            addValues(values, *property);
            entries.push_back({property, key.value(), values.value()});
        }
        // Occurrences among equal section and identifier, group by group.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> order;
        order.reserve(entries.size());
        for (std::size_t k = 0; k < entries.size(); ++k)
            order.emplace_back(entries[k].key, static_cast<std::uint32_t>(k));
        std::sort(order.begin(), order.end());
        for (std::size_t start = 0, end = 0; start < order.size(); start = end) {
            while (end < order.size() && order[end].first == order[start].first) ++end;
            const auto group = [&](std::size_t p) -> Entry& { return entries[order[p].second]; };
            bool alike = true;
            for (std::size_t p = start + 1; p < end && alike; ++p) alike = sameKey(group(start), group(p));
            for (std::size_t p = start; p < end; ++p) {
                if (alike) {
                    group(p).occurrence = static_cast<int>(p - start + 1);
                    group(p).count = static_cast<int>(end - start);
                    continue;
                }
                // Two keys with one hash: counted the slow way, as that only happens by design.
                for (std::size_t q = start; q < end; ++q)
                    if (sameKey(group(p), group(q))) {
                        ++group(p).count;
                        group(p).occurrence += q <= p ? 1 : 0;
                    }
            }
        }
        return entries;
    }

    // Pairs each entry of `left`, in order, with the first free one of `right` of the same section and
    // identifier (and, with `byValue`, the same values).
    static void pairEntries(std::vector<Entry>& left, std::vector<Entry>& right, bool byValue) {
        const auto link = [&](std::size_t k, std::size_t l) {
            left[k].partner = static_cast<std::uint32_t>(l);
            right[l].partner = static_cast<std::uint32_t>(k);
        };
        if (left.size() <= smallList && right.size() <= smallList) {
            for (std::size_t k = 0; k < left.size(); ++k)
                for (std::size_t l = 0; l < right.size() && left[k].partner == none; ++l)
                    if (right[l].partner == none && sameEntry(left[k], right[l], byValue)) link(k, l);
            return;
        }
        const auto hashOf = [byValue](const Entry& e) {
            return byValue ? e.key ^ (e.values * 0x9e3779b97f4a7c15ULL) : e.key;
        };
        std::vector<std::pair<std::uint64_t, std::uint32_t>> free;
        for (std::size_t l = 0; l < right.size(); ++l)
            if (right[l].partner == none) free.emplace_back(hashOf(right[l]), static_cast<std::uint32_t>(l));
        std::sort(free.begin(), free.end());
        Untaken untaken(free.size());
        for (std::size_t k = 0; k < left.size(); ++k) {
            if (left[k].partner != none) continue;
            const std::uint64_t hash = hashOf(left[k]);
            auto p = static_cast<std::size_t>(
                std::lower_bound(free.begin(), free.end(), std::make_pair(hash, std::uint32_t{0})) -
                free.begin());
            for (p = untaken.from(p); p < free.size() && free[p].first == hash; p = untaken.from(p + 1))
                if (sameEntry(left[k], right[free[p].second], byValue)) {
                    link(k, free[p].second);
                    untaken.take(p);
                    break;
                }
        }
    }

    static std::string propertyPart(const Entry& entry) {
        const int shown = entry.count > 1 ? entry.occurrence : 0;
        UTF8String section, id;
        entry.property->getSection(section);
        entry.property->getID(id);
        // An attribute is a member of its node's object, any other property one of its section's.
        return section == DocumentFormat::internalSection()
                   ? memberPath("", text(id), shown)
                   : memberPath(memberPath(DocumentFormat::propertiesKey(), text(section)), text(id), shown);
    }

    // The common case: the same properties in the same order, GUIDs aside where they are not compared.
    bool sameProperties(const DesignTreeNode& x, const DesignTreeNode& y) const {
        const int n = x.numberOfProperties();
        if (n != y.numberOfProperties()) return false;
        UTF8String sectionX, sectionY, idX, idY;
        for (int k = 0; k < n; ++k) {
            const Property& p = *x.getProperty(k);
            const Property& q = *y.getProperty(k);
            p.getSection(sectionX);
            q.getSection(sectionY);
            p.getID(idX);
            q.getID(idY);
            if (!(sectionX == sectionY) || !(idX == idY)) return false;
            if (!summary.byGuid && sectionX == Property::sInternal && idX == DocumentFormat::guidKey())
                continue;
            if (!sameValues(p, q)) return false;
        }
        return true;
    }

    void compareProperties(std::uint32_t i, std::uint32_t j) {
        const bool kindChanged = a[i].kind != b[j].kind;
        if (!kindChanged && sameProperties(*a[i].node, *b[j].node)) return;
        std::vector<Entry> left = entriesOf(a[i], kindChanged), right = entriesOf(b[j], kindChanged);
        // Every value of a repeated identifier counts: equal values pair first, the rest in order.
        pairEntries(left, right, true);
        pairEntries(left, right, false);
        for (const Entry& from : left) {
            if (from.partner == none) {
                JsonTree value = madeJson(propertyJson(*from.property));
                const std::string shown = itemText(value.get());
                const std::string part = propertyPart(from);
                add(Finding::Change::Removed, true, joined(a.path(i), part), true, b.path(j),
                    "removed " + shown, std::move(value), nullptr, part);
                continue;
            }
            const Entry& to = right[from.partner];
            if (from.values == to.values && sameValues(*from.property, *to.property)) continue;
            JsonTree before = madeJson(propertyJson(*from.property));
            JsonTree after = madeJson(propertyJson(*to.property));
            const std::string part = propertyPart(to);
            std::string detail = "changed " + itemText(before.get()) + arrow + itemText(after.get());
            add(Finding::Change::Changed, true, joined(a.path(i), propertyPart(from)), true,
                joined(b.path(j), part), std::move(detail), std::move(before), std::move(after), part);
        }
        for (const Entry& entry : right) {
            if (entry.partner != none) continue;
            JsonTree value = madeJson(propertyJson(*entry.property));
            const std::string part = propertyPart(entry);
            std::string detail = "added " + itemText(value.get());
            add(Finding::Change::Added, true, a.path(i), true, joined(b.path(j), part), std::move(detail),
                nullptr, std::move(value), part);
        }
    }

    void compareMessages(std::uint32_t i, std::uint32_t j) {
        if (a[i].node->numberOfMessages() == 0 && b[j].node->numberOfMessages() == 0) return;
        const std::vector<Message> left = messagesOf(*a[i].node), right = messagesOf(*b[j].node);
        Keys messageKeys;
        std::vector<std::size_t> keysX, keysY;
        for (const Message& m : left) keysX.push_back(messageKeys.of(messageKey(m)));
        for (const Message& m : right) keysY.push_back(messageKeys.of(messageKey(m)));
        std::vector<std::uint32_t> partnerX(left.size(), none), partnerY(right.size(), none);
        for (const auto& [s, t] : align(keysX, keysY)) {
            partnerX[s] = static_cast<std::uint32_t>(t);
            partnerY[t] = static_cast<std::uint32_t>(s);
        }
        const auto partX = [&](std::size_t s) { return a.messagePart(i, s, left.size()); };
        const auto partY = [&](std::size_t t) { return b.messagePart(j, t, right.size()); };
        const auto pathX = [&](std::size_t s) { return joined(a.path(i), partX(s)); };
        const auto pathY = [&](std::size_t t) { return joined(b.path(j), partY(t)); };
        // A message between the same neighbours with the same code changed rather than went; one found
        // elsewhere as it was moved. Gaps are those of the in-order pairs.
        const auto gapX = gapsOf(left.size(), [&](std::size_t s) { return partnerX[s] != none; });
        const auto gapY = gapsOf(right.size(), [&](std::size_t t) { return partnerY[t] != none; });
        std::unordered_map<std::size_t, std::vector<std::uint32_t>> sameElsewhere;
        for (std::size_t t = right.size(); t-- > 0;)
            if (partnerY[t] == none) sameElsewhere[keysY[t]].push_back(static_cast<std::uint32_t>(t));
        std::vector<bool> moved(left.size(), false);
        for (std::size_t s = 0; s < left.size(); ++s) {
            if (partnerX[s] != none) continue;
            const auto at = sameElsewhere.find(keysX[s]);
            if (at == sameElsewhere.end() || at->second.empty()) continue;
            partnerX[s] = at->second.back();
            partnerY[at->second.back()] = static_cast<std::uint32_t>(s);
            at->second.pop_back();
            moved[s] = true;
        }
        std::unordered_map<std::string, std::vector<std::uint32_t>> byGapAndCode;
        const auto gapCode = [](std::uint32_t gap, const UTF8String& code) {
            return std::to_string(gap) + ":" + text(code);
        };
        for (std::size_t t = right.size(); t-- > 0;)
            if (partnerY[t] == none)
                byGapAndCode[gapCode(gapY[t], right[t].code)].push_back(static_cast<std::uint32_t>(t));
        for (std::size_t s = 0; s < left.size(); ++s) {
            if (moved[s]) {
                add(Finding::Change::Moved, true, pathX(s), true, pathY(partnerX[s]),
                    "moved " + messageText(left[s]), messageJson(left[s]), messageJson(right[partnerX[s]]),
                    partY(partnerX[s]));
                continue;
            }
            if (partnerX[s] != none) continue;
            const auto at = byGapAndCode.find(gapCode(gapX[s], left[s].code));
            if (at == byGapAndCode.end() || at->second.empty()) {
                add(Finding::Change::Removed, true, pathX(s), true, b.path(j),
                    "removed " + messageText(left[s]), messageJson(left[s]), nullptr, partX(s));
                continue;
            }
            const std::uint32_t t = at->second.back();
            at->second.pop_back();
            partnerY[t] = static_cast<std::uint32_t>(s);
            add(Finding::Change::Changed, true, pathX(s), true, pathY(t),
                "changed " + messageText(left[s]) + arrow + messageText(right[t]), messageJson(left[s]),
                messageJson(right[t]), partY(t));
        }
        for (std::size_t t = 0; t < right.size(); ++t)
            if (partnerY[t] == none)
                add(Finding::Change::Added, true, a.path(i), true, pathY(t), "added " + messageText(right[t]),
                    nullptr, messageJson(right[t]), partY(t));
    }

    Side a, b;
    const std::function<void(Finding&&)>& found;
    std::vector<std::uint32_t> nearestKept; // per node of A, for keptBefore

    DiffSummary summary;
};

} // namespace

DocumentLayout layoutOf(const DesignTreeNode& root, const DocumentReport& reading) {
    DocumentLayout layout;
    // A part is the path past its node's: the report's paths are whole, each its parent's and a part.
    const auto partOf = [](const std::string& parent, const UTF8String& path, std::string& part) {
        const std::string whole = path.toStdString();
        if (parent.empty()) {
            part = whole;
            return true;
        }
        if (whole.size() <= parent.size() + 1 || whole.compare(0, parent.size(), parent) != 0 ||
            whole[parent.size()] != '.')
            return false;
        part = whole.substr(parent.size() + 1);
        return true;
    };
    std::vector<const DesignTreeNode*> queue{&root};
    std::vector<std::string> paths{std::string()};
    std::vector<bool> placed{true}; // the report has the node's path
    UTF8String path;
    std::string part;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const auto node = static_cast<std::uint32_t>(i);
        const DesignTreeNode& at = *queue[i];
        layout.firstChild.push_back(static_cast<std::uint32_t>(queue.size()));
        for (int k = 0; k < at.numberOfChildren(); ++k) {
            const DesignTreeNode* child = at.getChild(k);
            const bool known = placed[i] && reading.getNodePath(*child, path);
            if (known && partOf(paths[i], path, part) &&
                part != elementPath(DocumentFormat::childrenKey(), static_cast<std::size_t>(k)))
                layout.childParts.emplace(static_cast<std::uint32_t>(queue.size()), part);
            queue.push_back(child);
            paths.push_back(known ? path.toStdString() : std::string());
            placed.push_back(known);
        }
        std::uint32_t messages = 0;
        for (int k = 0; placed[i] && k < at.numberOfMessages() && reading.getMessagePath(at, k, path);
             ++k, ++messages)
            if (partOf(paths[i], path, part) &&
                part != elementPath(DocumentFormat::messagesKey(), static_cast<std::size_t>(k)))
                layout.messageParts.emplace(std::uint64_t{node} << 32 | static_cast<std::uint32_t>(k), part);
        layout.messages.push_back(messages);
        // Only the parents of nodes still to come need their paths.
        std::string().swap(paths[i]);
    }
    layout.firstChild.push_back(static_cast<std::uint32_t>(queue.size()));
    return layout;
}

bool prepareForDiff(InputDocument& document, DiffInput& input, std::string& error) {
    input.name = document.name;
    // Reading with a report costs about as much again as reading: most documents have their nodes and
    // messages at children[k] and messages[k], which one pass over the bytes confirms, and need none.
    input.tree = readThroughLibrary(document, error);
    if (!input.tree) return false;
    if (!followsPlainLayout(document.bytes, *input.tree)) {
        // The reading's report says which elements made nodes and messages, so the layout follows the reader.
        input.tree.reset();
        DocumentReport reading;
        // Only the paths are needed: a document can hold a finding for nearly every element.
        reading.setFindingLimit(0);
        input.tree = readThroughLibrary(document, error, &reading);
        if (!input.tree) return false;
        input.layout = layoutOf(*input.tree, reading);
    }
    document.json.reset();
    std::string().swap(document.bytes);
    return true;
}

DiffSummary diffDocuments(const DesignTreeNode& a, const DocumentLayout& layoutA, const DesignTreeNode& b,
                          const DocumentLayout& layoutB, bool ignoreGuids,
                          const std::function<void(Finding&&)>& found) {
    return Differ(a, layoutA, b, layoutB, ignoreGuids, found).run();
}

} // namespace tavrel_inspect
