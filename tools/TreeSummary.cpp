// SPDX-License-Identifier: MIT
#include "TreeSummary.h"

#include "NodeText.h"
#include "Text.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tavrel_inspect {

using namespace veltrane::tessary::tavrel;

namespace {

// Prints a digest of a node tree: totals, counts by kind, section and message type, then the
// largest separate subtrees. printSummary walks the tree once with its own stack and flattens it
// into a vector in which a parent stands before its children, filling the counts on the way. A
// backward pass over that vector then adds up the subtree sizes, and a pick from the largest down
// chooses what to show. Nodes refer to their parents by index in the vector, so its order must not
// change after the walk.
constexpr std::size_t largestShown = 5;

struct Counted {
    const DesignTreeNode* node;
    std::string path;
    // Index of the parent in the flattened vector, -1 for the root.
    long parent;
    // Starts as the node itself and becomes the whole subtree only after the backward pass: a root
    // with two leaves ends at 3.
    std::size_t size = 1;
    int depth;
};

// One section's count: its properties, the nodes that hold one, and the last node counted among them.
struct SectionCount {
    std::size_t properties = 0;
    std::size_t holders = 0;
    // Starts at a value no node count reaches, so the first node with the section is counted as a
    // holder.
    std::size_t lastHolder = SIZE_MAX;
};

// Only a count of 1 takes the singular, so 0 gives "0 nodes".
std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

void printSummary(const DesignTreeNode& root, const DocumentReport& layout, std::FILE* out) {
    std::vector<Counted> nodes;
    std::size_t byKind[7] = {};
    std::vector<std::string> sectionOrder;
    std::unordered_map<std::string, SectionCount> sections;
    std::size_t byType[3] = {}, otherMessages = 0;
    int deepest = 0;

    struct Pending {
        const DesignTreeNode* node;
        long parent;
        int depth;
    };
    // An explicit stack keeps a deeply nested tree from using up the call stack. The root is level
    // 1, so a lone node is reported as one level deep.
    std::vector<Pending> pending{{&root, -1, 1}};
    while (!pending.empty()) {
        Pending next = std::move(pending.back());
        pending.pop_back();
        const DesignTreeNode& node = *next.node;
        nodes.push_back({&node, std::string(), next.parent, 1, next.depth});
        deepest = std::max(deepest, next.depth);
        // The range check keeps the index inside the array; a node of another type still counts in
        // the total but under no kind.
        if (node.getType() >= 0 && node.getType() <= 6) ++byKind[node.getType()];
        for (int i = 0; i < node.numberOfProperties(); ++i) {
            UTF8String section;
            node.getProperty(i)->getSection(section);
            const std::string name(section.value(), section.length());
            auto [entry, fresh] = sections.try_emplace(name);
            // The map has no useful order, so names are also kept in the order they are first met,
            // which is the order printed.
            if (fresh) sectionOrder.push_back(name);
            SectionCount& count = entry->second;
            ++count.properties;
            // The nodes are counted one after another: a section seen on this node already has it last.
            if (count.lastHolder != nodes.size()) {
                count.lastHolder = nodes.size();
                ++count.holders;
            }
        }
        for (int i = 0; i < node.numberOfMessages(); ++i) {
            DesignTreeNode::MessageType type{};
            UTF8String text, code, argument1, argument2;
            node.getMessage(i, type, text, code, argument1, argument2);
            if (type >= 0 && type <= 2)
                ++byType[type];
            else
                ++otherMessages;
        }
        const long index = static_cast<long>(nodes.size() - 1);
        // Pushed last to first, so that the first child is popped first and the vector follows
        // document order.
        for (int i = node.numberOfChildren(); i-- > 0;)
            pending.push_back({node.getChild(i), index, next.depth + 1});
    }
    // Parents come before their children: sizes add up from the back.
    for (std::size_t i = nodes.size(); i-- > 1;)
        nodes[static_cast<std::size_t>(nodes[i].parent)].size += nodes[i].size;

    std::fprintf(out, "%s, %s deep\n", plural(nodes.size(), "node", "nodes").c_str(),
                 plural(static_cast<std::size_t>(deepest), "level", "levels").c_str());
    std::fprintf(out, "kinds:\n");
    for (int kind = 0; kind <= 6; ++kind)
        if (byKind[kind])
            std::fprintf(out, "  %-12s %zu\n",
                         kindName(static_cast<DesignTreeNode::DesignTreeNodeType>(kind)), byKind[kind]);
    std::fprintf(out, "sections:\n");
    for (const std::string& name : sectionOrder) {
        const SectionCount& count = sections[name];
        std::fprintf(out, "  %-12s %s on %s\n", plain(name.data(), name.size()).c_str(),
                     plural(count.properties, "property", "properties").c_str(),
                     plural(count.holders, "node", "nodes").c_str());
    }
    std::size_t messages = otherMessages;
    for (std::size_t count : byType) messages += count;
    std::fprintf(out, "messages: %zu\n", messages);
    for (int type = 0; type <= 2; ++type)
        if (byType[type])
            std::fprintf(out, "  %-12s %zu\n",
                         messageTypeName(static_cast<DesignTreeNode::MessageType>(type)), byType[type]);
    if (otherMessages) std::fprintf(out, "  %-12s %zu\n", "other", otherMessages);

    // The largest subtrees below the top, none inside another: a parent always outweighs its children, so
    // a plain top list would be one chain.
    std::vector<std::size_t> order;
    // Index 0 is left out because the root's subtree is the whole tree.
    for (std::size_t i = 1; i < nodes.size(); ++i) order.push_back(i);
    // The stable sort keeps subtrees of equal size in document order, so the output does not vary.
    std::stable_sort(order.begin(), order.end(),
                     [&nodes](std::size_t x, std::size_t y) { return nodes[x].size > nodes[y].size; });
    std::vector<bool> taken(nodes.size(), false);
    std::vector<std::size_t> chosen;
    for (std::size_t i : order) {
        if (chosen.size() == largestShown) break;
        bool inside = false;
        // Looking upwards is enough: an ancestor is strictly larger, so it was considered earlier.
        // With A of size 6, its child B of 5 and a sibling C of 3, A is taken, B is skipped and C
        // is taken. The walk stops at the root, which is never taken.
        for (long up = nodes[i].parent; up > 0 && !inside; up = nodes[static_cast<std::size_t>(up)].parent)
            inside = taken[static_cast<std::size_t>(up)];
        if (inside) continue;
        taken[i] = true;
        chosen.push_back(i);
    }
    // A root without children has nothing to list, so the heading is left out too.
    if (chosen.empty()) return;
    std::fprintf(out, "largest subtrees:\n");
    for (std::size_t i : chosen) {
        // The path of the element that made the node, by the library's reading of the input.
        UTF8String path;
        // Asked only for the chosen nodes, at most largestShown of them, rather than for each node
        // during the walk.
        layout.getNodePath(*nodes[i].node, path);
        std::fprintf(out, "  %-8zu %s  %s\n", nodes[i].size, path.value(), nodeLabel(*nodes[i].node).c_str());
    }
}

} // namespace tavrel_inspect
