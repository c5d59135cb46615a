// SPDX-License-Identifier: MIT
#include "TreeView.h"

#include "NodeText.h"
#include "Text.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace tavrel_inspect {

using namespace veltrane::tessary::tavrel;

namespace {

// Renders a design tree as text by a recursive walk that handles a node before its children. Each
// node gets a header line, then passes for its attributes, its user sections and its messages, in
// that order, at one indent deeper. The walk then either descends or, at the level limit, prints a
// count of what lies below. The attribute and user passes divide the property list by section, and
// the attribute pass leaves out what the header line stands for. Colour, level limit and stream
// are set once at construction; nothing else is kept between nodes.
std::string plain(const UTF8String& text) { return tavrel_inspect::plain(text.value(), text.length()); }

class TreePrinter {
public:
    TreePrinter(bool colour, int levels, std::FILE* out) : colour(colour), levels(levels), out(out) {}

    void node(const DesignTreeNode& node, int depth) {
        const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
        UTF8String name, guid;
        node.getName(name);
        node.getGUID(guid);
        std::string line = indent + paint(bold, kindName(node.getType()));
        if (!name.isEmpty()) line += " " + paint(green, quoted(name));
        line += " " + paint(dim, plain(guid));
        emit(line);

        const std::string inner = indent + "  ";
        attributes(node, inner);
        userProperties(node, inner);
        messages(node, inner);
        // A node at `depth` is on level `depth` + 1. With `levels` 2 the root gives 1 >= 2 and
        // descends, its children give 2 >= 2 and stop. A leaf on the last level gets no count
        // line.
        if (levels > 0 && depth + 1 >= levels && node.numberOfChildren() > 0) {
            const std::size_t below = countBelow(node);
            emit(inner + paint(dim, "(" + std::to_string(below) + " node" + (below == 1 ? "" : "s") +
                                        " below, not shown)"));
            return;
        }
        // `this->` is needed because the parameter `node` hides the method of that name.
        for (int i = 0; i < node.numberOfChildren(); ++i) this->node(*node.getChild(i), depth + 1);
    }

private:
    static constexpr const char* bold = "1";
    static constexpr const char* dim = "2";
    static constexpr const char* red = "31";
    static constexpr const char* green = "32";
    static constexpr const char* yellow = "33";
    static constexpr const char* blue = "34";
    static constexpr const char* magenta = "35";
    static constexpr const char* cyan = "36";

    // The reset at the end clears all styling, so painted pieces are joined side by side; one
    // nested in another would end the outer colour early.
    std::string paint(const char* code, const std::string& text) const {
        return colour ? "\033[" + std::string(code) + "m" + text + "\033[0m" : text;
    }
    // The result is not checked here: a failed write sets the stream's error flag, which `finish`
    // in main.cpp tests.
    void emit(const std::string& line) const { std::fprintf(out, "%s\n", line.c_str()); }

    // The properties shown on the node's own line: the first "name" and "guid" (what getName and getGUID
    // answer), and the first "type" when it is the kind's own word.
    static bool onNodeLine(const DesignTreeNode& node, int index) {
        const Property& property = *node.getProperty(index);
        UTF8String id;
        property.getID(id);
        const bool isType = id == DocumentFormat::typeKey();
        if (!isType && id != DocumentFormat::nameKey() && id != DocumentFormat::guidKey()) return false;
        // The first of its identifier, as the library's lookup finds it.
        if (node.findProperty(id) != &property) return false;
        // The header has room for one text, so a property of another type or with several values
        // stays in the attribute list. This test also makes the cast and index 0 below valid.
        if (property.getType() != Property::String || property.size() != 1) return false;
        if (!isType) return true;
        UTF8String word;
        static_cast<const StringProperty&>(property).getValue(word, 0);
        // A "type" that differs from the kind's word stays among the attributes, where the
        // mismatch can be seen.
        return word == kindTypeWord(node.getType());
    }

    void attributes(const DesignTreeNode& node, const std::string& indent) const {
        for (int i = 0; i < node.numberOfProperties(); ++i) {
            const Property& property = *node.getProperty(i);
            UTF8String section, id;
            property.getSection(section);
            if (section != Property::sInternal || onNodeLine(node, i)) continue;
            property.getID(id);
            emit(indent + paint(cyan, plain(id)) + " = " + valuesText(property));
        }
    }

    void userProperties(const DesignTreeNode& node, const std::string& indent) const {
        // The user sections in the order of their first property, each with its properties chained in
        // list order: one pass, however many sections there are.
        struct Section {
            UTF8String name;
            int first, last;
        };
        std::vector<Section> sections;
        std::unordered_map<UTF8String, std::size_t> numbers;
        // Holds, for each property, the index of the next one in its section; -1 ends the chain.
        // Sections A, B, A give {2, -1, -1}, with A running from 0 to 2 and B from 1 to 1.
        std::vector<int> next(static_cast<std::size_t>(node.numberOfProperties()), -1);
        for (int i = 0; i < node.numberOfProperties(); ++i) {
            UTF8String section;
            node.getProperty(i)->getSection(section);
            if (section == Property::sInternal) continue;
            // The size before the push is the new section's index; it stays right because sections
            // are only appended.
            const auto [number, fresh] = numbers.try_emplace(section, sections.size());
            if (fresh) {
                sections.push_back({section, i, i});
                continue;
            }
            Section& known = sections[number->second];
            next[static_cast<std::size_t>(known.last)] = i;
            known.last = i;
        }
        for (const Section& section : sections) {
            emit(indent + paint(magenta, "[" + plain(section.name) + "]"));
            for (int i = section.first; i >= 0; i = next[static_cast<std::size_t>(i)]) {
                const Property& property = *node.getProperty(i);
                UTF8String id;
                property.getID(id);
                std::string line = indent + "  " + paint(cyan, plain(id)) + " (" +
                                   propertyKindName(property.getType()) + ")";
                if (property.getType() != Property::Null) line += " = " + valuesText(property);
                emit(line);
            }
        }
    }

    void messages(const DesignTreeNode& node, const std::string& indent) const {
        for (int i = 0; i < node.numberOfMessages(); ++i) {
            DesignTreeNode::MessageType type{};
            UTF8String text, code, argument1, argument2;
            node.getMessage(i, type, text, code, argument1, argument2);
            // A null word means a type without a name, which is shown by its number and tinted
            // like the remaining types.
            const char* word = messageTypeName(type);
            const char* tint = type == DesignTreeNode::Error     ? red
                               : type == DesignTreeNode::Warning ? yellow
                                                                 : blue;
            std::string line = indent + "message " +
                               paint(tint, word ? word : "type " + std::to_string(static_cast<int>(type)));
            line += " " + quoted(code) + ": " + quoted(text);
            // An empty first argument is still written when the second is set, so the second keeps
            // its place.
            if (!argument1.isEmpty() || !argument2.isEmpty()) {
                line += ", arguments " + quoted(argument1);
                if (!argument2.isEmpty()) line += ", " + quoted(argument2);
            }
            emit(line);
        }
    }

    // Leaves out `node` itself: two children, one with three of its own, give 2 + 3 = 5. The
    // explicit stack keeps deep subtrees off the call stack.
    static std::size_t countBelow(const DesignTreeNode& node) {
        std::size_t count = 0;
        std::vector<const DesignTreeNode*> pending{&node};
        while (!pending.empty()) {
            const DesignTreeNode* next = pending.back();
            pending.pop_back();
            count += static_cast<std::size_t>(next->numberOfChildren());
            for (int i = 0; i < next->numberOfChildren(); ++i) pending.push_back(next->getChild(i));
        }
        return count;
    }

    bool colour;
    int levels; // 0: all of them
    std::FILE* out;
};

} // namespace

// Depth starts at 0 for whatever node is passed, so a subtree is printed without indent and
// `levels` counts from its top.
void printTree(const DesignTreeNode& root, bool colour, int levels, std::FILE* out) {
    TreePrinter(colour, levels, out).node(root, 0);
}

} // namespace tavrel_inspect
