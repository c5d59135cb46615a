// SPDX-License-Identifier: MIT
#include "document/StreamedRead.h"

#include "document/JsonGrammar.h"
#include "platform/NumericLocale.h"
#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace veltrane::tessary::tavrel {

namespace {

using Item = std::unique_ptr<cJSON, void (*)(cJSON*)>;

Item held(cJSON* item) {
    if (!item) throw std::bad_alloc();
    return Item(item, cJSON_Delete);
}

constexpr std::size_t childrenLength = sizeof keys::children - 1;

// What the walk of the grammar marks: which containers are node objects and lists of children, and the
// spans of the long nodes and of their lists.
class Outline {
public:
    Outline(const char* text, std::size_t pieceBytes)
        : text(text), pieceBytes(pieceBytes), levels(CJSON_NESTING_LIMIT) {}

    void open(std::size_t depth, std::size_t at) {
        Role role = Other;
        if (depth == 0) {
            role = text[at] == '{' ? Node : Other;
        } else {
            const Level& up = levels[depth - 1];
            if (up.role == Node && up.childrenMember)
                role = List;
            else if (up.role == List && text[at] == '{')
                role = Node;
        }
        levels[depth] = {role, false, at, 0, spans.size()};
    }
    void close(std::size_t depth, std::size_t at) {
        const Level& level = levels[depth];
        if (level.role == Node) {
            // A short node is parsed whole: what its lists hold is cJSON's to find.
            if (at + 1 - level.begin > pieceBytes)
                spans.push_back({level.begin, at + 1, 0, true});
            else
                spans.resize(level.spans);
        } else if (level.role == List) {
            spans.push_back({level.begin, at + 1, level.elements, false});
        }
    }
    void member(std::size_t depth, const char* from, const char* to) {
        Level& level = levels[depth];
        if (level.role != Node) return;
        const auto size = static_cast<std::size_t>(to - from);
        level.childrenMember = size == childrenLength && std::memcmp(from, keys::children, size) == 0;
        if (std::memchr(from, '\\', size)) escapedName = true;
    }
    void value(std::size_t depth, std::size_t) {
        if (depth > 0 && levels[depth - 1].role == List) ++levels[depth - 1].elements;
    }

    std::vector<StreamedRead::Span> spans;
    bool escapedName = false;

private:
    enum Role : char { Other, Node, List };
    struct Level {
        Role role;
        bool childrenMember; // the member being read is "children"
        std::size_t begin;
        std::size_t elements;
        std::size_t spans; // spans marked before the container opened
    };

    const char* text;
    std::size_t pieceBytes;
    std::vector<Level> levels;
};

} // namespace

StreamedRead::StreamedRead(const char* text, std::size_t end, std::vector<Span> spans)
    : text(text), end(end), spans(std::move(spans)) {}

bool StreamedRead::read(DesignTreeNodeImp& root, const char* text, std::size_t length,
                        std::size_t pieceBytes) {
    const void* zero = std::memchr(text, 0, length);
    const std::size_t end = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : length;
    Outline outline(text, pieceBytes);
    JsonGrammar grammar(text, end);
    if (grammar.walk([](const char*, const char*) {}, outline) != JsonGrammar::Outcome::Parsed ||
        outline.escapedName)
        return false;
    std::sort(outline.spans.begin(), outline.spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    StreamedRead reader(text, end, std::move(outline.spans));
    const std::size_t top = reader.skipSpace(0);
    if (text[top] != '{') return false;
    NumericLocaleScope numbersWithPoint;
    if (const Span* node = reader.spanAt(top, true)) {
        std::vector<std::size_t> lists;
        const Item members = held(reader.membersOf(*node, lists));
        reader.readLongNode(root, members.get(), std::move(lists));
    } else {
        std::size_t after = 0;
        const Item document = held(reader.piece(top, after));
        root.nodeFromJSON(document->child);
    }
    return true;
}

const StreamedRead::Span* StreamedRead::spanAt(std::size_t at, bool node) const {
    const auto found = std::lower_bound(spans.begin(), spans.end(), at,
                                        [](const Span& span, std::size_t from) { return span.begin < from; });
    return found != spans.end() && found->begin == at && found->node == node ? &*found : nullptr;
}

std::size_t StreamedRead::skipSpace(std::size_t at) const {
    while (at < end && static_cast<unsigned char>(text[at]) <= 32) ++at;
    return at;
}

// The value at `at`, which the walk found whole: cJSON fails here only for want of memory.
cJSON* StreamedRead::piece(std::size_t at, std::size_t& after) const {
    const char* stop = nullptr;
    cJSON* item = cJSON_ParseWithLengthOpts(text + at, end - at, &stop, 0);
    if (!item) throw std::bad_alloc();
    after = static_cast<std::size_t>(stop - text);
    return item;
}

cJSON* StreamedRead::membersOf(const Span& node, std::vector<std::size_t>& lists) const {
    Item members = held(cJSON_CreateObject());
    std::size_t at = skipSpace(node.begin + 1);
    std::string key;
    while (text[at] == '"') {
        // A node's member names hold no escape (read refuses those texts): their bytes are cJSON's key.
        const char* from = text + at + 1;
        const char* to = static_cast<const char*>(std::memchr(from, '"', end - (at + 1)));
        key.assign(from, to);
        at = skipSpace(skipSpace(static_cast<std::size_t>(to - text) + 1) + 1);
        const bool children = key == keys::children;
        const Span* list = children ? spanAt(at, false) : nullptr;
        std::size_t after = 0;
        Item value = held(list ? cJSON_CreateArray() : piece(at, after));
        if (list) after = list->end;
        if (children) lists.push_back(list ? static_cast<std::size_t>(list - spans.data()) : none);
        if (!cJSON_AddItemToObject(members.get(), key.c_str(), value.get())) throw std::bad_alloc();
        value.release();
        at = skipSpace(after);
        if (text[at] != ',') break;
        at = skipSpace(at + 1);
    }
    return members.release();
}

void StreamedRead::readLongNode(DesignTreeNodeImp& node, const cJSON* members,
                                std::vector<std::size_t> lists) {
    frames.push_back({&node, std::move(lists), 0});
    node.nodeFromJSON(members->child, nullptr, this);
    frames.pop_back();
}

void StreamedRead::childList(DesignTreeNodeImp& parent, const cJSON* firstElement) {
    Frame& frame = frames.back();
    const std::size_t list = frame.next < frame.lists.size() ? frame.lists[frame.next++] : none;
    if (&parent != frame.node || list == none) {
        parent.childrenFromJSON(firstElement, nullptr);
        return;
    }
    const Span span = spans[list];
    parent.reserve(0, span.elements, 0);
    readList(parent, span);
}

void StreamedRead::readList(DesignTreeNodeImp& parent, const Span& list) {
    const bool object = text[list.begin] == '{';
    std::size_t at = skipSpace(list.begin + 1);
    if (at + 1 == list.end) return; // empty
    for (;;) {
        if (object) {
            // An element's name counts for nothing; it may hold escapes.
            std::size_t i = at + 1;
            while (text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            at = skipSpace(skipSpace(i + 1) + 1);
        }
        at = skipSpace(readElement(parent, at));
        if (text[at] != ',') return;
        at = skipSpace(at + 1);
    }
}

std::size_t StreamedRead::readElement(DesignTreeNodeImp& parent, std::size_t at) {
    if (const Span* node = spanAt(at, true)) {
        std::vector<std::size_t> lists;
        const Item members = held(membersOf(*node, lists));
        if (DesignTreeNode* child = parent.childFromJSON(members.get()))
            readLongNode(*DesignTreeNodeImp::of(child), members.get(), std::move(lists));
        return node->end;
    }
    std::size_t after = 0;
    const Item element = held(piece(at, after));
    if (DesignTreeNode* child = parent.childFromJSON(element.get()))
        DesignTreeNodeImp::of(child)->nodeFromJSON(element->child);
    return after;
}

} // namespace veltrane::tessary::tavrel
