// SPDX-License-Identifier: MIT
#pragma once

#include "document/ChildListReader.h"

#include <cstddef>
#include <vector>

namespace veltrane::tessary::tavrel {

// The read of a large text a piece at a time. One walk of cJSON's grammar checks the whole text first and
// marks the node objects longer than a piece; then each shorter element of "children" is parsed alone,
// built and freed before the next, and a longer one member by member, its lists of children in turn. The
// heap never holds more than a piece's items next to the tree, and those in the cache; the tree is the one
// the read of the whole parse makes (the same calls on items cJSON made of the same bytes).
class StreamedRead final : public ChildListReader {
public:
    static constexpr std::size_t defaultPieceBytes = 64 * 1024;

    // Reads the zero-terminated `text` into `root` as root.nodeFromJSON(cJSON_Parse(text)->child) does.
    // False, having read nothing, where that parse would fail or make no object, or where a member name of
    // a node object holds an escape (which may spell a key). Out of memory, it throws std::bad_alloc having
    // read a part, as the read of the whole parse does.
    static bool read(DesignTreeNodeImp& root, const char* text, std::size_t length,
                     std::size_t pieceBytes = defaultPieceBytes);

    void childList(DesignTreeNodeImp& parent, const cJSON* firstElement) override;

    StreamedRead(const StreamedRead&) = delete;
    StreamedRead& operator=(const StreamedRead&) = delete;

    // A container of the text, [begin, end): a node object longer than a piece, or a list of children of
    // one.
    struct Span {
        std::size_t begin;
        std::size_t end;
        std::size_t elements; // of a list
        bool node;
    };

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    // A long node being built: its lists of children (spans, or none for a "children" member that holds
    // no container), in the order of its members.
    struct Frame {
        DesignTreeNodeImp* node;
        std::vector<std::size_t> lists;
        std::size_t next;
    };

    StreamedRead(const char* text, std::size_t end, std::vector<Span> spans);
    const Span* spanAt(std::size_t at, bool node) const;
    std::size_t skipSpace(std::size_t at) const;
    cJSON* piece(std::size_t at, std::size_t& after) const;
    // An object of the long node's members as cJSON would make them, but with each list of children empty
    // (its span goes to `lists`).
    cJSON* membersOf(const Span& node, std::vector<std::size_t>& lists) const;
    void readList(DesignTreeNodeImp& parent, const Span& list);
    std::size_t readElement(DesignTreeNodeImp& parent, std::size_t at);
    void readLongNode(DesignTreeNodeImp& node, const cJSON* members, std::vector<std::size_t> lists);

    const char* text;
    std::size_t end;         // the first zero byte: cJSON reads nothing after it
    std::vector<Span> spans; // by where they begin
    std::vector<Frame> frames;
};

} // namespace veltrane::tessary::tavrel
