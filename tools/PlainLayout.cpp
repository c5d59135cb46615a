// SPDX-License-Identifier: MIT
#include "PlainLayout.h"

#include <cstring>
#include <string_view>

namespace tavrel_inspect {

using namespace veltrane::tessary::tavrel;

namespace {

// Nodes nest no deeper than cJSON's parse allows; deeper is no text the library read.
constexpr int deepest = 2000;

// The bytes a run of a string or of a skipped value ends at (each literal's zero byte too): a table, as runs
// are short and many, made by the compiler, so that nothing of the tool is set up when it starts.
struct Stops {
    bool inString[256] = {};
    bool inValue[256] = {};
    constexpr Stops() {
        for (const unsigned char c : "\"\\") inString[c] = true;
        for (const unsigned char c : "\"{}[]") inValue[c] = true;
    }
};
constexpr Stops stops;

const char* runEnd(const char* at, const bool (&stop)[256]) {
    while (!stop[static_cast<unsigned char>(*at)]) ++at;
    return at;
}

// A walk over JSON text that the library has read, so the text is known to be cJSON's JSON up to its end
// or a zero byte: only the structure is followed, and any surprise answers "not plain".
class Scan {
public:
    explicit Scan(const std::string& text) : at(text.c_str()) {}

    bool node(const DesignTreeNode& node, int depth) {
        if (depth > deepest || !take('{')) return false;
        int childLists = 0, messageLists = 0, children = 0, messages = 0;
        if (!take('}')) {
            do {
                const char* key = nullptr;
                std::size_t length = 0;
                if (!string(key, length) || !take(':')) return false;
                // An escaped key may be any key once decoded: the report knows.
                if (std::memchr(key, '\\', length)) return false;
                const std::string_view name(key, length);
                const bool isChildren = name == childrenKey;
                const bool isMessages = name == messagesKey;
                if (isChildren) {
                    if (++childLists > 1 || !childList(node, children, depth)) return false;
                } else if (isMessages) {
                    if (++messageLists > 1 || !messageList(messages)) return false;
                } else if (!skipValue()) {
                    return false;
                }
            } while (take(','));
            if (!take('}')) return false;
        }
        return children == node.numberOfChildren() && messages == node.numberOfMessages();
    }

private:
    void space() {
        while (*at && static_cast<unsigned char>(*at) <= ' ') ++at;
    }

    bool take(char c) {
        space();
        if (*at != c) return false;
        ++at;
        return true;
    }

    // A string's raw bytes between its quotes.
    bool string(const char*& start, std::size_t& length) {
        if (!take('"')) return false;
        start = at;
        for (;; ++at) {
            at = runEnd(at, stops.inString);
            if (*at == '"') break;
            if (!*at || !*++at) return false;
        }
        length = static_cast<std::size_t>(at - start);
        ++at;
        return true;
    }

    // Every element of the array must be an object that made the next child; an object of children has
    // paths by key, so only an empty one is plain; any other value holds no children.
    bool childList(const DesignTreeNode& node, int& children, int depth) {
        space();
        if (*at == '{') return skipValue() && emptyBehind();
        if (*at != '[') return skipValue();
        ++at;
        if (take(']')) return true;
        const int count = node.numberOfChildren();
        do {
            space();
            if (*at != '{' || children >= count) return false;
            if (!this->node(*node.getChild(children++), depth + 1)) return false;
        } while (take(','));
        return take(']');
    }

    // The elements are counted: the node's messages are as many only when every one made a message.
    bool messageList(int& messages) {
        space();
        if (*at == '{') return skipValue() && emptyBehind();
        if (*at != '[') return skipValue();
        ++at;
        if (take(']')) return true;
        do {
            ++messages;
            if (!skipValue()) return false;
        } while (take(','));
        return take(']');
    }

    // Whether the object just skipped was "{}".
    bool emptyBehind() const {
        const char* p = at - 1; // its '}'
        while (static_cast<unsigned char>(*--p) <= ' ') {
        }
        return *p == '{';
    }

    bool skipValue() {
        space();
        if (*at == '"') {
            const char* key = nullptr;
            std::size_t length = 0;
            return string(key, length);
        }
        if (*at != '{' && *at != '[') {
            const char* start = at;
            while (*at && static_cast<unsigned char>(*at) > ' ' && !std::strchr(",:]}[{\"", *at)) ++at;
            return at != start;
        }
        std::size_t open = 0;
        do {
            at = runEnd(at, stops.inValue);
            if (*at == '"') {
                const char* key = nullptr;
                std::size_t length = 0;
                if (!string(key, length)) return false;
                continue;
            }
            if (!*at) return false;
            if (*at == '{' || *at == '[') ++open;
            if (*at == '}' || *at == ']') --open;
            ++at;
        } while (open > 0);
        return true;
    }

    const char* at;
    const std::string_view childrenKey = DocumentFormat::childrenKey(),
                           messagesKey = DocumentFormat::messagesKey();
};

} // namespace

bool followsPlainLayout(const std::string& text, const DesignTreeNode& root) {
    return Scan(text).node(root, 0);
}

} // namespace tavrel_inspect
