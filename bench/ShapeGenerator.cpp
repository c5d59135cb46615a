// SPDX-License-Identifier: MIT
#include "ShapeGenerator.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>

namespace tavrel_bench {

namespace {

// The writer's nesting stays below cJSON's limit, and the reader's below its own (about 499).
constexpr std::size_t chainDepth = 490;

using Build = std::function<cJSON*(std::size_t units, bool sideB, std::mt19937_64& random)>;

// The root that most builders start from. Its fixed GUID is the same on sides A and B, and
// guidOf() begins one above it, so the root and the nodes below it have different identifiers.
cJSON* design() {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "type", "design");
    cJSON_AddStringToObject(root, "guid", "00000000-0000-4000-8000-000000000000");
    return root;
}

// An empty name leaves the "name" key out altogether instead of writing an empty string, which is
// how the nameless shapes and the chains get their nodes. The caller owns the node until it adds
// it to a parent.
cJSON* folder(const std::string& name) {
    cJSON* node = cJSON_CreateObject();
    cJSON_AddStringToObject(node, "type", "folder");
    if (!name.empty()) cJSON_AddStringToObject(node, "name", name.c_str());
    return node;
}

// Turns an index into a stable GUID, so the same index names the same node on both sides. The last
// group is hexadecimal and starts at one: index 0 ends in 000000000001 and index 15 in
// 000000000010.
std::string guidOf(std::size_t n) {
    char buffer[64];
    // The mask keeps 48 bits, which is 12 hexadecimal digits, so the last group can't grow past
    // its width.
    std::snprintf(buffer, sizeof buffer, "00000000-0000-4000-8000-%012zx",
                  static_cast<std::size_t>((n + 1) & 0xffffffffffffULL));
    return buffer;
}

// Both texts are plain strings and the type is "warning"; a builder that needs another type or a
// message with arguments replaces those members afterwards.
cJSON* message(const std::string& code, const std::string& text) {
    cJSON* m = cJSON_CreateObject();
    cJSON_AddStringToObject(m, "type", "warning");
    cJSON_AddStringToObject(m, "code", code.c_str());
    cJSON_AddStringToObject(m, "message", text.c_str());
    return m;
}

// The end of a chain of `depth` folders under `top`.
cJSON* chain(cJSON* top, std::size_t depth) {
    // Each step gives the current node a "children" array holding one nameless folder, then moves
    // down into it. The returned node has no "children" yet, so a caller may add that key to it;
    // with a depth of 0 this is `top` itself. Every link belongs to its parent, so deleting the
    // tree that holds `top` frees the whole chain.
    cJSON* at = top;
    for (std::size_t d = 0; d < depth; ++d) {
        cJSON* next = folder("");
        cJSON_AddItemToArray(cJSON_AddArrayToObject(at, "children"), next);
        at = next;
    }
    return at;
}

// The table is made on the first call and shared from then on. Each builder returns a new tree
// that the caller must delete. The keys have to equal the names in shapes(), because shapeText()
// finds a builder by that name and gives an empty text when there is none.
const std::map<std::string, Build>& builders() {
    static const std::map<std::string, Build> table = {
        {"wide-properties",
         [](std::size_t units, bool sideB, std::mt19937_64&) {
             cJSON* root = design();
             cJSON* custom = cJSON_AddObjectToObject(cJSON_AddObjectToObject(root, "properties"), "custom");
             // The values count up from 0, so the -1 that side B puts in the middle can't equal
             // the value it replaces. With 10 units, p5 changes from 5 to -1.
             for (std::size_t i = 0; i < units; ++i)
                 cJSON_AddNumberToObject(custom, ("p" + std::to_string(i)).c_str(),
                                         sideB && i == units / 2 ? -1.0 : static_cast<double>(i));
             return root;
         }},
        {"same-id-sections",
         [](std::size_t units, bool sideB, std::mt19937_64&) {
             cJSON* root = design();
             cJSON* properties = cJSON_AddObjectToObject(root, "properties");
             // The section names s0, s1, ... differ while the property identifier stays "x", so
             // only the section tells these properties apart.
             for (std::size_t i = 0; i < units; ++i)
                 cJSON_AddNumberToObject(
                     cJSON_AddObjectToObject(properties, ("s" + std::to_string(i)).c_str()), "x",
                     sideB && i == units / 2 ? -1.0 : static_cast<double>(i));
             return root;
         }},
        {"message-members",
         [](std::size_t units, bool, std::mt19937_64&) {
             cJSON* root = design();
             cJSON* m = cJSON_CreateObject();
             // The extra members go in before the three a message is known by, so a search from
             // the front passes all of them first. Side B is ignored: both sides give the same
             // text.
             for (std::size_t i = 0; i < units; ++i)
                 cJSON_AddNumberToObject(m, ("extra" + std::to_string(i)).c_str(), 1);
             cJSON_AddStringToObject(m, "type", "info");
             cJSON_AddStringToObject(m, "code", "I1");
             cJSON_AddStringToObject(m, "message", "text");
             cJSON_AddItemToArray(cJSON_AddArrayToObject(root, "messages"), m);
             return root;
         }},
        {"deep-empty-children",
         [](std::size_t units, bool sideB, std::mt19937_64&) {
             cJSON* root = design();
             // Each folder of the chain adds two levels, an array and an object. With the root and
             // the last array, the items at the end sit at level 1 + 2 * 490 + 2 = 983, so raising
             // the depth uses up the remaining room twice as fast as it seems.
             cJSON* end = chain(root, chainDepth);
             cJSON* children = cJSON_AddArrayToObject(end, "children");
             // These objects have no "type" at all, unlike the folder that side B puts after them.
             for (std::size_t i = 0; i < units; ++i) cJSON_AddItemToArray(children, cJSON_CreateObject());
             if (sideB) cJSON_AddItemToArray(children, folder("added"));
             return root;
         }},
        {"deep-skipped-kinds",
         [](std::size_t units, bool sideB, std::mt19937_64&) {
             // Chains of a kind the reader skips, each with its subtree.
             cJSON* root = design();
             cJSON* children = cJSON_AddArrayToObject(root, "children");
             for (std::size_t i = 0; i < units; ++i) {
                 cJSON* top = cJSON_CreateObject();
                 cJSON_AddStringToObject(top, "type", "unknown");
                 // The returned end isn't needed, since `top` is what gets attached. One unit is
                 // therefore 401 nested nodes, and the deepest lies at level 3 + 2 * 400 = 803 of
                 // the text.
                 chain(top, 400);
                 cJSON_AddItemToArray(children, top);
             }
             // The added folder comes after all the skipped chains, so a reader has to get past
             // each of them to find the one difference.
             if (sideB) cJSON_AddItemToArray(children, folder("added"));
             return root;
         }},
        {"alternating-names",
         [](std::size_t units, bool sideB, std::mt19937_64&) {
             cJSON* root = design();
             cJSON* children = cJSON_AddArrayToObject(root, "children");
             // `sideB` counts as 0 or 1 here: A runs a, b, a, b and B runs b, a, b, a. The folders
             // carry no GUID, so every position differs although the two names are the same.
             for (std::size_t i = 0; i < units; ++i)
                 cJSON_AddItemToArray(children, folder((i + sideB) % 2 ? "b" : "a"));
             return root;
         }},
        {"nameless-siblings",
         [](std::size_t units, bool sideB, std::mt19937_64&) {
             // The root is written out here instead of taken from design(), which would give it a
             // GUID; in this shape no node has one.
             cJSON* root = cJSON_CreateObject();
             cJSON_AddStringToObject(root, "type", "design");
             cJSON* children = cJSON_AddArrayToObject(root, "children");
             for (std::size_t i = 0; i < units + sideB; ++i) cJSON_AddItemToArray(children, folder(""));
             return root;
         }},
        {"shuffled-siblings",
         [](std::size_t units, bool sideB, std::mt19937_64& random) {
             // The order is shuffled as indices before any node is made. Name and GUID both come
             // from the index, so a node keeps its identity wherever it lands, and the two sides
             // differ in order alone.
             std::vector<std::size_t> order(units);
             for (std::size_t i = 0; i < units; ++i) order[i] = i;
             // Only side B draws from `random`, so the seed has no effect on side A. The order
             // std::shuffle gives for a seed depends on the standard library, so it may differ
             // between platforms.
             if (sideB) std::shuffle(order.begin(), order.end(), random);
             cJSON* root = design();
             cJSON* children = cJSON_AddArrayToObject(root, "children");
             for (std::size_t i : order) {
                 cJSON* node = folder("F" + std::to_string(i));
                 cJSON_AddStringToObject(node, "guid", guidOf(i).c_str());
                 cJSON_AddItemToArray(children, node);
             }
             return root;
         }},
        {"identical",
         [](std::size_t units, bool, std::mt19937_64&) {
             cJSON* root = design();
             cJSON* children = cJSON_AddArrayToObject(root, "children");
             for (std::size_t i = 0; i < units; ++i) {
                 // Names repeat after 97 siblings while the GUIDs stay distinct. For i = 100 the
                 // name is "Part 3" and the mass is (100 % 13) / 4 = 2.25; quarters are exact in
                 // binary, so they print short.
                 cJSON* node = folder("Part " + std::to_string(i % 97));
                 cJSON_AddStringToObject(node, "guid", guidOf(i).c_str());
                 cJSON_AddNumberToObject(
                     cJSON_AddObjectToObject(cJSON_AddObjectToObject(node, "properties"), "custom"), "mass",
                     static_cast<double>(i % 13) / 4);
                 cJSON_AddItemToArray(children, node);
             }
             return root;
         }},
        {"duplicate-keys",
         [](std::size_t units, bool sideB, std::mt19937_64&) {
             // One key over and over, of changing kinds: each change of kind makes another property.
             cJSON* root = design();
             cJSON* custom = cJSON_AddObjectToObject(cJSON_AddObjectToObject(root, "properties"), "custom");
             // cJSON appends an item without looking for an equal key, so all the copies of "x"
             // stay in the object and are printed in this order: numbers at even positions,
             // strings at odd ones.
             for (std::size_t i = 0; i < units; ++i) {
                 if (i % 2)
                     cJSON_AddItemToObject(custom, "x",
                                           cJSON_CreateString(sideB && i == units / 2 + 1 ? "changed" : "s"));
                 else
                     cJSON_AddItemToObject(custom, "x", cJSON_CreateNumber(static_cast<double>(i)));
             }
             return root;
         }},
        {"many-messages",
         [](std::size_t units, bool sideB, std::mt19937_64&) {
             cJSON* root = design();
             cJSON* messages = cJSON_AddArrayToObject(root, "messages");
             // B has the first message last: one moved.
             for (std::size_t k = 0; k < units; ++k) {
                 // With 4 units side B takes the messages in the order 1, 2, 3, 0. Code and text
                 // both follow `i`, so each message moves whole.
                 const std::size_t i = sideB ? (k + 1) % units : k;
                 cJSON_AddItemToArray(messages,
                                      message("W" + std::to_string(i % 7), "Message " + std::to_string(i)));
             }
             return root;
         }},
        {"long-texts",
         [](std::size_t units, bool sideB, std::mt19937_64&) {
             cJSON* root = design();
             cJSON* children = cJSON_AddArrayToObject(root, "children");
             const std::string text(10000, 'x');
             // Side B puts a "y" before the text of the middle sibling, so that text differs from
             // its first character on and is one byte longer.
             for (std::size_t i = 0; i < units; ++i) {
                 cJSON* node = folder("T" + std::to_string(i));
                 cJSON_AddStringToObject(node, "guid", guidOf(i).c_str());
                 cJSON_AddStringToObject(
                     cJSON_AddObjectToObject(cJSON_AddObjectToObject(node, "properties"), "custom"), "text",
                     (sideB && i == units / 2 ? "y" + text : text).c_str());
                 cJSON_AddItemToArray(children, node);
             }
             return root;
         }},
        {"design",
         [](std::size_t units, bool sideB, std::mt19937_64& random) {
             // About 190 bytes a node: folders of geometry with a name, a GUID and a few attributes. B is
             // a later version: one node in a hundred changed, renamed, removed, added or moved.
             static const char* const kinds[][2] = {
                 {"folder", nullptr}, {"geometry", "2d"}, {"geometry", "3d"}, {"view", "2d"}, {"view", "3d"}};
             cJSON* root = design();
             // Holds the "children" arrays that new nodes can go into, not the folder nodes
             // themselves. The first is the root's, so there is a parent to choose even for the
             // first node. The pointers are borrowed: the tree owns the arrays.
             std::vector<cJSON*> folders{cJSON_AddArrayToObject(root, "children")};
             // The edits have a generator of their own, so drawing them on side B leaves the
             // sequence of `random` as it is on side A. Its seed is fixed, so the same positions
             // draw the same edits whatever seed the caller gives.
             std::mt19937_64 edits(7);
             cJSON* moved = nullptr;
             for (std::size_t i = 0; i < units; ++i) {
                 // The same draws on both sides, so that only the edits differ.
                 const auto kind = kinds[i % 9 == 0 ? 0 : 1 + random() % 4];
                 // Eighths from 0 to 124.875, exact in binary. The edited mass of -1 lies outside
                 // this range, so it is a real change for any node.
                 const double mass = static_cast<double>(random() % 1000) / 8;
                 // The modulus is the number of folders so far, which must be equal on both sides
                 // or all later nodes would land under other parents. That is why folders are
                 // neither removed nor moved below.
                 cJSON* parent = folders[random() % folders.size()];
                 // Side A gets 500, which no edit matches. On side B each of the values 1 to 6
                 // turns up about once in 500 nodes, and the other values leave the node as it is.
                 const std::size_t edit = sideB ? edits() % 500 : 500;
                 const bool isFolder = kind[1] == nullptr;
                 // This comes after the draws for the node, so leaving it out doesn't shift those
                 // of the next one. The GUIDs don't shift either, as they come from `i`.
                 if (!isFolder && edit == 4) continue; // removed
                 cJSON* node = cJSON_CreateObject();
                 cJSON_AddStringToObject(node, "type", kind[0]);
                 if (kind[1]) cJSON_AddStringToObject(node, "role", kind[1]);
                 cJSON_AddStringToObject(
                     node, "name",
                     (std::string(edit == 1 ? "Renamed " : "Part ") + std::to_string(i)).c_str());
                 cJSON_AddStringToObject(node, "guid", guidOf(i).c_str());
                 cJSON_AddStringToObject(node, "status", "success");
                 // Of the kinds with a role, only geometry starts with 'g', so views get no units.
                 if (kind[1] && kind[0][0] == 'g') cJSON_AddStringToObject(node, "units", "mm");
                 cJSON* custom =
                     cJSON_AddObjectToObject(cJSON_AddObjectToObject(node, "properties"), "custom");
                 cJSON_AddNumberToObject(custom, "mass", edit == 2 ? -1.0 : mass);
                 cJSON_AddStringToObject(custom, "layer", edit == 3 ? "Changed" : "Level 2 - Walls");
                 // The first node to draw this edit is held back, complete but without a parent,
                 // until the loop ends. Later nodes that draw it stay where they are, so at most
                 // one node moves.
                 if (!isFolder && edit == 5 && !moved) {
                     moved = node;
                     continue;
                 }
                 cJSON_AddItemToArray(parent, node);
                 // The extra folder has a name but no GUID, and it isn't entered in `folders`, so
                 // it stays empty and doesn't change the choice of parents.
                 if (edit == 6) cJSON_AddItemToArray(parent, folder("Added " + std::to_string(i)));
                 // Past the limit a folder is still written, but without a "children" array, and
                 // no later node is put under it.
                 if (isFolder && folders.size() < 4000)
                     folders.push_back(cJSON_AddArrayToObject(node, "children"));
             }
             // Attaching the node last puts it at the end of the root's children and hands its
             // ownership to the tree.
             if (moved) cJSON_AddItemToArray(folders.front(), moved);
             return root;
         }},
        // The shapes of removal and of many sections on one node.
        {"sections-of-one",
         [](std::size_t units, bool sideB, std::mt19937_64&) {
             cJSON* root = design();
             cJSON* properties = cJSON_AddObjectToObject(root, "properties");
             for (std::size_t i = 0; i < units; ++i) {
                 // Section name and property identifier both carry the index, so unlike in
                 // "same-id-sections" neither is repeated.
                 const std::string n = std::to_string(i);
                 cJSON_AddStringToObject(cJSON_AddObjectToObject(properties, ("Section " + n).c_str()),
                                         ("p" + n).c_str(), sideB && i == units / 2 ? "changed" : "v");
             }
             return root;
         }},
        {"nested-children",
         [](std::size_t units, bool sideB, std::mt19937_64&) {
             cJSON* root = design();
             cJSON* children = cJSON_AddArrayToObject(root, "children");
             for (std::size_t i = 0; i < units; ++i) {
                 // The middle child goes with both levels below it. The others keep their names
                 // and GUIDs, because those come from `i` and not from the position in the array.
                 if (sideB && i == units / 2) continue;
                 cJSON* node = folder("C" + std::to_string(i));
                 // Each unit takes three consecutive indices, for the child, the node below it and
                 // the leaf, so no GUID occurs twice: unit 2 uses 6, 7 and 8.
                 cJSON_AddStringToObject(node, "guid", guidOf(3 * i).c_str());
                 cJSON_AddNumberToObject(
                     cJSON_AddObjectToObject(cJSON_AddObjectToObject(node, "properties"), "custom"), "x", 1);
                 cJSON* below = folder("");
                 cJSON_AddStringToObject(below, "guid", guidOf(3 * i + 1).c_str());
                 cJSON* leaf = folder("");
                 cJSON_AddStringToObject(leaf, "guid", guidOf(3 * i + 2).c_str());
                 cJSON_AddItemToArray(cJSON_AddArrayToObject(below, "children"), leaf);
                 cJSON_AddItemToArray(cJSON_AddArrayToObject(node, "children"), below);
                 cJSON_AddItemToArray(children, node);
             }
             return root;
         }},
        {"argument-messages",
         [](std::size_t units, bool sideB, std::mt19937_64&) {
             cJSON* root = design();
             cJSON* messages = cJSON_AddArrayToObject(root, "messages");
             for (std::size_t i = 0; i < units - (sideB ? 1 : 0); ++i) {
                 cJSON* m = message("E" + std::to_string(i % 5), "");
                 // Replacing swaps the value in place and frees the old one, so "type" and
                 // "message" keep their positions among the members. The empty text passed above
                 // only holds the place for the array set below.
                 cJSON_ReplaceItemInObject(m, "type", cJSON_CreateString(i % 2 ? "error" : "info"));
                 const std::string n = std::to_string(i);
                 // The first element is the pattern and the next two fill %1 and %2. `n` has to be
                 // a named variable, since `parts` points into it until cJSON has copied the
                 // strings.
                 const char* const parts[] = {"Layer %1 of %2 skipped", n.c_str(), "model.dwg"};
                 cJSON_ReplaceItemInObject(m, "message", cJSON_CreateStringArray(parts, 3));
                 cJSON_AddItemToArray(messages, m);
             }
             return root;
         }},
    };
    return table;
}

} // namespace

// The names must match the keys of builders(). The depths and sizes in the descriptions repeat
// constants used there, such as 490, 400 and 10000, and have to be changed along with them.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> list = {
        {"wide-properties", "one node, many properties in one section; B: one value changed"},
        {"same-id-sections", "one node, many sections, each with the identifier x"},
        {"message-members", "one message with many extra members, type, code and message last"},
        {"deep-empty-children", "a chain 490 deep with many {} children at its end; B: one folder more"},
        {"deep-skipped-kinds", "many chains 400 deep under a kind the reader skips"},
        {"alternating-names", "siblings named a, b, a, b ...; B shifted by one"},
        {"nameless-siblings", "siblings without name or GUID; B: one more"},
        {"shuffled-siblings", "siblings with names and GUIDs; B: the same shuffled"},
        {"identical", "named siblings with a GUID and a property; B: the same text"},
        {"duplicate-keys", "one identifier repeated, of alternating kinds; B: one value changed"},
        {"many-messages", "one node with many messages; B: the first moved to the end"},
        {"long-texts", "siblings with a 10 kB text each; B: one text changed"},
        {"design", "a realistic design of about 190 bytes a node; B: one node in 100 edited"},
        {"sections-of-one", "one node, many sections of one property each; B: one value changed"},
        {"nested-children", "children with a GUID, a property and two levels below; B: one left out"},
        {"argument-messages", "one node with many messages of two arguments; B: the last left out"},
    };
    return list;
}

std::string shapeText(const std::string& shape, std::size_t units, bool sideB, std::uint64_t seed) {
    const auto found = builders().find(shape);
    if (found == builders().end()) return {};
    // A new generator for each call makes the text depend on the arguments alone. It also starts
    // sides A and B from the same state, which the "design" shape relies on to make equal draws.
    std::mt19937_64 random(seed);
    cJSON* root = found->second(units, sideB, random);
    char* printed = cJSON_PrintUnformatted(root);
    cJSON_Delete(root);
    // A failed print gives an empty text, the same answer as an unknown shape.
    std::string text = printed ? printed : "";
    std::free(printed);
    return text;
}

std::size_t shapeUnitsFor(const std::string& shape, std::size_t bytes) {
    // Measured on a sample: what the fixed part costs and what each unit adds.
    const std::size_t small = shapeText(shape, 10, false, 1).size();
    const std::size_t large = shapeText(shape, 110, false, 1).size();
    // Catches an unknown shape, whose two samples are both empty, and keeps the division below
    // from a zero or negative cost per unit.
    if (large <= small) return 1;
    // The samples lie 100 units apart, so their difference cancels the fixed part. With sizes of
    // 400 and 2400 bytes a unit costs 20 and the fixed part is 400 - 10 * 20 = 200; a target of
    // 10200 bytes then gives 500 units.
    const double perUnit = static_cast<double>(large - small) / 100;
    const double fixed = static_cast<double>(small) - 10 * perUnit;
    // The estimate is linear, but indices gain digits as they grow, so for shapes that write the
    // index out a large target comes out somewhat longer than asked.
    return std::max<std::size_t>(1, static_cast<std::size_t>((static_cast<double>(bytes) - fixed) / perUnit));
}

} // namespace tavrel_bench
