// SPDX-License-Identifier: MIT
#include "DocumentCheck.h"

#include "Text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace tavrel_inspect {

namespace {

// Compares an input JSON document with the one the library wrote and lists what the input had that
// was dropped, changed or reordered. compareDocuments starts a Comparer at the root; object, array
// and value then call one another down the tree, and nodeList takes over for the "children" and
// "messages" of a node. For these lists align decides which input element belongs to which output
// element, working on identity keys that numberKeys has turned into numbers. The walk follows the
// input, so things found just in the output are not reported.
constexpr std::size_t whole = std::numeric_limits<std::size_t>::max();

// cJSON keeps the kind in the low byte and flags above it. Without the mask, two items of the same
// kind could look different because of a flag.
int kindOf(const cJSON* item) { return item->type & 0xFF; }
// Array elements and the root have no name, which gives an empty key here.
std::string keyOf(const cJSON* member) { return member->string ? member->string : ""; }

// Compares with case, which cJSON_GetObjectItem does not, and takes the first of repeated members.
// A null or non-object argument gives null, so calls can be chained on members that may be absent.
const cJSON* firstMember(const cJSON* object, const char* key) {
    if (!cJSON_IsObject(object)) return nullptr;
    for (const cJSON* member = object->child; member; member = member->next)
        if (member->string && std::strcmp(member->string, key) == 0) return member;
    return nullptr;
}

// Decides whether a key can follow a dot in a path. "a-b" can; "2d", "a.b" and the empty key go in
// brackets, where they cannot be mistaken for path syntax. The casts are needed because the
// <cctype> functions are undefined for negative chars.
bool isPlainKey(const std::string& key) {
    if (key.empty() || std::isdigit(static_cast<unsigned char>(key[0]))) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '-';
    });
}

// A key that occurs more than once in its object gets its occurrence, from 1, after a "#".
std::string memberPath(const std::string& path, const std::string& key, int occurrence) {
    // With the path "children[0]" and the key "name" this gives "children[0].name", and
    // "children[0].name#2" for occurrence 2. At the root there is no leading dot. An occurrence of
    // 0 means that the key is not repeated.
    std::string result = isPlainKey(key) ? (path.empty() ? key : path + "." + key)
                                         : path + "[" + quoted(key.data(), key.size()) + "]";
    if (occurrence > 0) result += "#" + std::to_string(occurrence);
    return result;
}

std::string elementPath(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// Keys that pair an input element of "children" or "messages" with its output element. The strict key
// names the element fully; the loose key is what is left when an element came back changed.
struct Identity {
    std::string strict;
    std::string loose;
};

// The key of list elements that are not objects. numberKeys gives it the number 0, so such an
// element gets no partner, and one from the input is reported as dropped.
constexpr char unpairable[] = "\x01";

// The strict key is GUID, type and role; the loose key is the GUID part alone, so a child whose
// type changed can still be paired. Input children without a GUID share the part "new" and are
// told apart by type, role and order.
Identity childIdentity(const cJSON* child, const std::unordered_set<std::string>& inputGuids, bool output) {
    if (!cJSON_IsObject(child)) return {unpairable, unpairable};
    const cJSON* guid = firstMember(child, "guid");
    std::string guidPart = "new";
    // An output child whose GUID no input child has was given a fresh one: it came from a child without one.
    if (cJSON_IsString(guid) && (!output || inputGuids.count(guid->valuestring)))
        guidPart = guid->valuestring;
    // The separator keeps neighbouring fields apart: without it "ab" and "c" would give the same
    // key as "a" and "bc".
    const std::string kind =
        itemText(firstMember(child, "type"), whole) + "\x1f" + itemText(firstMember(child, "role"), whole);
    return {guidPart + "\x1f" + kind, guidPart};
}

Identity messageIdentity(const cJSON* message) {
    if (!cJSON_IsObject(message)) return {unpairable, unpairable};
    const cJSON* text = firstMember(message, "message");
    // A message text may be an array, and then its first element stands for it. The key thus stays
    // the same when a text comes back wrapped in an array.
    if (cJSON_IsArray(text)) text = text->child;
    const std::string loose = itemText(firstMember(message, "code"), whole) + "\x1f" + itemText(text, whole);
    // The loose key leaves out the type, so a message whose type alone changed is paired and
    // reported as changed.
    return {itemText(firstMember(message, "type"), whole) + "\x1f" + loose, loose};
}

// Keys as small numbers, so that the alignment compares integers; 0 never pairs.
struct KeyIds {
    std::vector<std::size_t> strictIn, looseIn, strictOut, looseOut;
};

KeyIds numberKeys(const std::vector<Identity>& inputs, const std::vector<Identity>& outputs) {
    // One map serves both sides and both kinds of key, so equal texts get equal numbers wherever
    // they occur.
    std::unordered_map<std::string, std::size_t> ids{{unpairable, 0}};
    // ids.size() is evaluated before the insertion, so a new key gets the next free number,
    // starting at 1. For a known key emplace inserts nothing and returns the number it already
    // has.
    const auto id = [&ids](const std::string& key) { return ids.emplace(key, ids.size()).first->second; };
    KeyIds keys;
    for (const Identity& identity : inputs) {
        keys.strictIn.push_back(id(identity.strict));
        keys.looseIn.push_back(id(identity.loose));
    }
    for (const Identity& identity : outputs) {
        keys.strictOut.push_back(id(identity.strict));
        keys.looseOut.push_back(id(identity.loose));
    }
    return keys;
}

// The order-keeping pairing with the most pairs and, among those, the most strict ones.
std::vector<long> alignExactly(const KeyIds& keys) {
    const std::size_t n = keys.strictIn.size(), m = keys.strictOut.size();
    // 2 for a strict match, 1 for a loose one, 0 when the two must not be paired. The tests
    // against 0 keep unpairable elements from matching one another.
    const auto score = [&keys](std::size_t i, std::size_t j) -> int {
        if (keys.strictIn[i] != 0 && keys.strictIn[i] == keys.strictOut[j]) return 2;
        return keys.looseIn[i] != 0 && keys.looseIn[i] == keys.looseOut[j] ? 1 : 0;
    };
    // A pair must outweigh all the strict bonuses together, and there are at most min(n, m) of
    // those. With n = 3 and m = 2 the weight is 3, so two loose pairs score 6 and beat a single
    // strict one with 4.
    const std::int64_t pairWeight = static_cast<std::int64_t>(std::min(n, m)) + 1;
    enum : unsigned char { dropInput, skipOutput, pairBoth };
    // Two rows are enough for the scores, but the choices are kept in full because the walk at the
    // end needs them.
    std::vector<unsigned char> choice(n * m);
    std::vector<std::int64_t> below(m + 1, 0), row(m + 1, 0); // best scores of the suffixes from i+1 and i
    for (std::size_t i = n; i-- > 0;) {
        row[m] = 0;
        for (std::size_t j = m; j-- > 0;) {
            // The best score for the suffixes from i and j comes from dropping input i, skipping
            // output j, or pairing the two and adding the best of what follows both.
            std::int64_t best = below[j];
            unsigned char chosen = dropInput;
            if (row[j + 1] > best) {
                best = row[j + 1];
                chosen = skipOutput;
            }
            // With >= a tie goes to pairing, so equal elements pair from the front: one input that
            // matches outputs 0 and 1 takes output 0.
            if (const int s = score(i, j); s > 0 && below[j + 1] + pairWeight + (s == 2) >= best) {
                best = below[j + 1] + pairWeight + (s == 2);
                chosen = pairBoth;
            }
            row[j] = best;
            choice[i * m + j] = chosen;
        }
        // The finished row becomes the one below for i - 1. The old values now in `row` do no
        // harm, since each cell is written before it is read.
        std::swap(row, below);
    }
    std::vector<long> partner(n, -1);
    // Follows the stored choices from the front. When either list runs out, the inputs that are
    // left keep -1.
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        switch (choice[i * m + j]) {
        case pairBoth:
            partner[i++] = static_cast<long>(j++);
            break;
        case dropInput:
            ++i;
            break;
        default:
            ++j;
        }
    }
    return partner;
}

// For lists too long for the exact pairing: strict keys first, in order, then loose keys between the
// neighbouring pairs.
std::vector<long> alignGreedily(const KeyIds& keys) {
    const std::size_t n = keys.strictIn.size(), m = keys.strictOut.size();
    std::vector<long> partner(n, -1);
    std::vector<bool> used(m, false);
    std::unordered_map<std::size_t, std::vector<long>> byStrict, byLoose;
    // j rises, so the position lists are sorted. The forward scan and the upper_bound below both
    // depend on that.
    for (std::size_t j = 0; j < m; ++j) {
        byStrict[keys.strictOut[j]].push_back(static_cast<long>(j));
        byLoose[keys.looseOut[j]].push_back(static_cast<long>(j));
    }
    // Remembers how far each key's list has been used, so that repeated keys do not scan it again
    // from the start.
    std::unordered_map<std::size_t, std::size_t> nextOfKey;
    // Outputs before the cursor lie behind the last pair, and taking one would cross it. With
    // inputs A, B and outputs B, A, input A takes output 1 and the cursor moves to 2; B at output
    // 0 is passed over and left to the reordering step in align.
    long cursor = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto found = byStrict.find(keys.strictIn[i]);
        if (keys.strictIn[i] == 0 || found == byStrict.end()) continue;
        const std::vector<long>& list = found->second;
        std::size_t& k = nextOfKey[keys.strictIn[i]];
        while (k < list.size() && list[k] < cursor) ++k;
        if (k == list.size()) continue;
        partner[i] = list[k];
        used[static_cast<std::size_t>(list[k])] = true;
        cursor = list[k] + 1;
        ++k;
    }
    // Holds the output paired with the first paired input at or after i, or m when none follows.
    // For m = 5 and partners -1, 2, -1 it is 2, 2, 5, 5.
    std::vector<long> nextPaired(n + 1, static_cast<long>(m));
    for (std::size_t i = n; i-- > 0;) nextPaired[i] = partner[i] >= 0 ? partner[i] : nextPaired[i + 1];
    // A loose partner must lie after `previous` and before the next strict pair, so the order set
    // by the strict pairs is kept.
    long previous = -1;
    for (std::size_t i = 0; i < n; ++i) {
        if (partner[i] >= 0) {
            previous = partner[i];
            continue;
        }
        const auto found = byLoose.find(keys.looseIn[i]);
        if (keys.looseIn[i] == 0 || found == byLoose.end()) continue;
        const std::vector<long>& list = found->second;
        // upper_bound finds the first position greater than `previous`, as that output is already
        // taken.
        for (auto j = std::upper_bound(list.begin(), list.end(), previous);
             j != list.end() && *j < nextPaired[i + 1]; ++j) {
            if (used[static_cast<std::size_t>(*j)]) continue;
            partner[i] = previous = *j;
            used[static_cast<std::size_t>(*j)] = true;
            break;
        }
    }
    return partner;
}

// Pairs input elements with output elements keeping the order (strict keys preferred, loose keys when an
// element came back changed), then pairs what is left by strict keys regardless of the order: a
// reordering. -1: no partner.
std::vector<long> align(const std::vector<Identity>& inputs, const std::vector<Identity>& outputs,
                        std::vector<bool>& reordered) {
    const KeyIds keys = numberKeys(inputs, outputs);
    constexpr std::size_t exactLimit = std::size_t{1} << 24; // bytes of the choice table
    // Dividing the limit avoids an overflow in the product of the sizes, and the test for empty
    // outputs must come first to avoid dividing by zero. 4096 inputs against 4096 outputs still
    // fit the exact pairing; with one input more the greedy one is used.
    std::vector<long> partner = outputs.empty() || inputs.size() > exactLimit / outputs.size()
                                    ? alignGreedily(keys)
                                    : alignExactly(keys);
    std::vector<bool> used(outputs.size(), false);
    for (const long j : partner)
        if (j >= 0) used[static_cast<std::size_t>(j)] = true;
    reordered.assign(inputs.size(), false);
    // Collects the outputs without a partner in rising order. An input takes the front one of its
    // key, which is then erased, so no output is given out twice.
    std::unordered_map<std::size_t, std::vector<long>> unusedByStrict;
    for (std::size_t j = 0; j < outputs.size(); ++j)
        if (!used[j]) unusedByStrict[keys.strictOut[j]].push_back(static_cast<long>(j));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (partner[i] >= 0 || keys.strictIn[i] == 0) continue;
        const auto found = unusedByStrict.find(keys.strictIn[i]);
        if (found == unusedByStrict.end() || found->second.empty()) continue;
        partner[i] = found->second.front();
        found->second.erase(found->second.begin());
        reordered[i] = true;
    }
    return partner;
}

// Gathers the differences while walking both trees. In its methods `was` is the input side and
// `now` the output side, and a path names the place in the input.
class Comparer {
public:
    std::vector<Difference> found;

    void node(const cJSON* was, const cJSON* now, const std::string& path) { object(was, now, path, true); }

private:
    void dropped(const std::string& path, const cJSON* was) {
        found.push_back({path, "dropped: not in the library's output: " + itemText(was)});
    }
    void changed(const std::string& path, const cJSON* was, const cJSON* now) {
        found.push_back({path, "changed: was " + itemText(was) + ", now " + itemText(now)});
    }

    void value(const cJSON* was, const cJSON* now, const std::string& path) {
        // A change of kind is reported once, for the whole item, without going into its members.
        // In cJSON true and false are kinds of their own, so a flipped boolean is caught here too.
        if (kindOf(was) != kindOf(now)) return changed(path, was, now);
        switch (kindOf(was)) {
        case cJSON_Number:
            if (was->valuedouble != now->valuedouble) changed(path, was, now);
            break;
        case cJSON_String:
            if (std::strcmp(was->valuestring, now->valuestring) != 0) changed(path, was, now);
            break;
        case cJSON_Array:
            array(was, now, path);
            break;
        case cJSON_Object:
            object(was, now, path, false);
            break;
        // For true, false and null the equal kind already means an equal value.
        default:
            break;
        }
    }

    // Elements pair by position.
    void array(const cJSON* was, const cJSON* now, const std::string& path) {
        // Nothing is realigned here: [1,2,3] against [1,3] gives a change at [1] and a drop at
        // [2]. Extra output elements are passed over.
        const cJSON* partner = now->child;
        std::size_t index = 0;
        for (const cJSON* element = was->child; element; element = element->next, ++index) {
            if (!partner) {
                dropped(elementPath(path, index), element);
                continue;
            }
            value(element, partner, elementPath(path, index));
            partner = partner->next;
        }
    }

    // Members pair by key and occurrence; in a node object, "children" and "messages" are aligned.
    void object(const cJSON* was, const cJSON* now, const std::string& path, bool isNode) {
        std::unordered_map<std::string, std::vector<const cJSON*>> outputs;
        for (const cJSON* member = now->child; member; member = member->next)
            outputs[keyOf(member)].push_back(member);
        std::unordered_map<std::string, int> totals, seen;
        // The totals must be complete before the walk, because the first of two equal keys already
        // needs its "#1" in the path.
        for (const cJSON* member = was->child; member; member = member->next) ++totals[keyOf(member)];

        bool childrenDone = false, messagesDone = false;
        for (const cJSON* member = was->child; member; member = member->next) {
            const std::string key = keyOf(member);
            const int occurrence = seen[key]++;
            if (isNode && (key == "children" || key == "messages")) {
                // nodeList gathers all members with this key in one go, so repeated ones are
                // handled at the first and skipped afterwards.
                bool& done = key == "children" ? childrenDone : messagesDone;
                if (!done) nodeList(was, now, path, key, totals[key] > 1);
                done = true;
                continue;
            }
            // Occurrences count from 0 for the lookup and from 1 in the path: the second "custom"
            // of two is list[1] and "custom#2".
            const std::string here = memberPath(path, key, totals[key] > 1 ? occurrence + 1 : 0);
            const cJSON* partner = nullptr;
            const auto candidates = outputs.find(key);
            if (candidates != outputs.end()) {
                const std::vector<const cJSON*>& list = candidates->second;
                // The nth input member meets the nth output member of the same key. If the output
                // has fewer, an object is compared with the last object of that key, while other
                // kinds count as dropped.
                if (static_cast<std::size_t>(occurrence) < list.size()) {
                    partner = list[static_cast<std::size_t>(occurrence)];
                } else if (cJSON_IsObject(member)) {
                    // Objects of one repeated key may come back merged into one.
                    for (const cJSON* candidate : list)
                        if (cJSON_IsObject(candidate)) partner = candidate;
                }
            }
            if (partner)
                value(member, partner, here);
            else
                dropped(here, member);
        }
    }

    // Every element of the "children" (or "messages") members of a node, against the output's elements.
    void nodeList(const cJSON* was, const cJSON* now, const std::string& path, const std::string& key,
                  bool repeated) {
        // The path is kept with the element because the elements of several members end up in one
        // list, where the position no longer tells where they came from.
        struct Element {
            const cJSON* item;
            std::string path;
        };
        std::vector<Element> inputs;
        int occurrence = 0;
        for (const cJSON* member = was->child; member; member = member->next) {
            if (keyOf(member) != key) continue;
            const std::string base = memberPath(path, key, repeated ? ++occurrence : 0);
            if (cJSON_IsArray(member)) {
                std::size_t index = 0;
                for (const cJSON* element = member->child; element; element = element->next)
                    inputs.push_back({element, elementPath(base, index++)});
            } else if (cJSON_IsObject(member)) {
                // The input may also hold the list as an object; its members then count as
                // elements and are named by key in the path.
                for (const cJSON* element = member->child; element; element = element->next)
                    inputs.push_back({element, memberPath(base, keyOf(element), 0)});
            } else {
                // Neither an array nor an object, so there are no elements to pair and the member
                // is reported whole.
                dropped(base, member);
            }
        }
        std::vector<const cJSON*> outputs;
        // Output elements are numbered across all arrays of this key, and the reordering report
        // uses that number.
        for (const cJSON* member = now->child; member; member = member->next)
            if (keyOf(member) == key && cJSON_IsArray(member))
                for (const cJSON* element = member->child; element; element = element->next)
                    outputs.push_back(element);

        const bool children = key == "children";
        std::unordered_set<std::string> inputGuids;
        // The GUIDs of all inputs must be known before the first output identity is built, since
        // an output GUID missing from the set is treated as a fresh one. For messages the set
        // stays empty.
        if (children)
            for (const Element& element : inputs)
                if (const cJSON* guid = firstMember(element.item, "guid"); cJSON_IsString(guid))
                    inputGuids.insert(guid->valuestring);
        std::vector<Identity> inputIds, outputIds;
        for (const Element& element : inputs)
            inputIds.push_back(children ? childIdentity(element.item, inputGuids, false)
                                        : messageIdentity(element.item));
        for (const cJSON* element : outputs)
            outputIds.push_back(children ? childIdentity(element, inputGuids, true)
                                         : messageIdentity(element));

        std::vector<bool> reordered;
        const std::vector<long> partner = align(inputIds, outputIds, reordered);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (partner[i] < 0) {
                dropped(inputs[i].path, inputs[i].item);
                continue;
            }
            const std::size_t j = static_cast<std::size_t>(partner[i]);
            // A reordered element is reported and then still compared with its partner, so changes
            // inside it are not lost.
            if (reordered[i])
                found.push_back(
                    {inputs[i].path, "reordered: came back as " + elementPath(memberPath(path, key, 0), j)});
            // Children go to object directly with isNode set, so their own lists are aligned in
            // turn; value would treat them as plain objects. This needs no check of the kind,
            // because elements that are not objects do not get a partner.
            if (children)
                object(inputs[i].item, outputs[j], inputs[i].path, true);
            else
                value(inputs[i].item, outputs[j], inputs[i].path);
        }
    }
};

} // namespace

// Both roots must be non-null, as their child lists are read at once. The empty path makes the
// members of the root appear under their bare keys.
std::vector<Difference> compareDocuments(const cJSON* input, const cJSON* output) {
    Comparer comparer;
    comparer.node(input, output, "");
    return comparer.found;
}

} // namespace tavrel_inspect
