// SPDX-License-Identifier: MIT
#include "IndentedJson.h"

#include <cjson/cJSON.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace tavrel_inspect {

namespace {

// Prints a cJSON tree in cJSON_Print's layout without building the text of a large container in
// memory. A first pass counts items from the leaves up and keeps the containers above the limit;
// the writer then walks down through those, emitting braces, keys and separators itself, and hands
// each smaller part to cJSON as one piece. A container counts at least as many items as one nested
// in it, so the walk from the root meets every large one before it reaches a piece.
struct ItemHash {
    std::size_t operator()(const cJSON* item) const { return std::hash<const void*>()(item); }
};

using Sizes = std::unordered_map<const cJSON*, std::size_t, ItemHash>;

// The containers of more than `limit` items (themselves included), found in one pass from the bottom up.
Sizes largeContainers(const cJSON* root, std::size_t limit) {
    Sizes large;
    struct Visit {
        const cJSON* item;
        std::size_t items;
    };
    // Two stacks in step: an open container with its count, and in `next` the child to visit next.
    // Nesting therefore uses heap, not call stack.
    std::vector<Visit> pending{{root, 1}};
    std::vector<const cJSON*> next{root->child};
    while (!pending.empty()) {
        const cJSON* child = next.back();
        if (child) {
            next.back() = child->next;
            if (child->child) {
                pending.push_back({child, 1});
                next.push_back(child->child);
            } else {
                ++pending.back().items;
            }
            continue;
        }
        const Visit done = pending.back();
        pending.pop_back();
        next.pop_back();
        if (done.items > limit) large.emplace(done.item, done.items);
        // A finished container adds its whole count to its parent: in {"a":[1,2],"b":3} the array
        // counts 3 and the root 5, so a limit of 4 keeps only the root.
        if (!pending.empty()) pending.back().items += done.items;
    }
    return large;
}

class Writer {
public:
    Writer(std::FILE* out, Sizes large) : out(out), large(std::move(large)) {}

    bool write(const cJSON* item, std::size_t depth) {
        if (!large.count(item)) return piece(item, depth);
        const bool object = cJSON_IsObject(item);
        // Only containers with children get into the map, so the empty forms never reach this
        // branch. Object members go on lines of their own, array elements stay on one line.
        put(object ? "{\n" : "[");
        for (const cJSON* part = item->child; part; part = part->next) {
            if (object) {
                tabs(depth + 1);
                if (!key(part->string)) return false;
                put(":\t");
            }
            if (!write(part, depth + 1)) return false;
            if (part->next) put(object ? "," : ", ");
            if (object) put("\n");
        }
        if (object) tabs(depth);
        put(object ? "}" : "]");
        return true;
    }

private:
    // cJSON's own text of a small part: it indents from depth 0, so each line break gets the depth's tabs.
    bool piece(const cJSON* item, std::size_t depth) {
        char* text = cJSON_Print(item);
        if (!text) return false;
        const char* from = text;
        for (const char* at = text; *at; ++at) {
            if (*at != '\n') continue;
            // Line breaks inside strings are printed escaped, so a raw one here is layout and can
            // take tabs.
            std::fwrite(from, 1, static_cast<std::size_t>(at - from) + 1, out);
            tabs(depth);
            from = at + 1;
        }
        std::fputs(from, out);
        cJSON_free(text);
        return true;
    }

    bool key(const char* name) {
        // A stack item that borrows the name lets cJSON do the quoting and escaping; it is only
        // printed, never deleted.
        cJSON text{};
        text.type = cJSON_String | cJSON_IsReference;
        text.valuestring = const_cast<char*>(name ? name : "");
        char* quoted = cJSON_PrintUnformatted(&text);
        if (!quoted) return false;
        std::fputs(quoted, out);
        cJSON_free(quoted);
        return true;
    }

    void put(const char* text) { std::fputs(text, out); }
    void tabs(std::size_t n) {
        static const std::string many(256, '\t');
        // Whole blocks first, then the rest: 600 tabs go out as 256, 256 and 88.
        for (; n > many.size(); n -= many.size()) std::fwrite(many.data(), 1, many.size(), out);
        std::fwrite(many.data(), 1, n, out);
    }

    std::FILE* out;
    Sizes large;
};

} // namespace

bool writeIndented(const cJSON* item, std::FILE* out, std::size_t pieceItems) {
    Writer writer(out, item->child ? largeContainers(item, pieceItems) : Sizes());
    return writer.write(item, 0);
}

} // namespace tavrel_inspect
