// SPDX-License-Identifier: MIT
#pragma once

#include "document/ChildListReader.h"

#include <cstddef>
#include <vector>

namespace veltrane::tessary::tavrel {

class ParallelRead;

// The read of a large text a piece at a time. One walk of cJSON's grammar checks the whole text first and
// marks the node objects longer than a piece; then each shorter element of "children" is parsed alone,
// built and freed before the next, and a longer one member by member, its lists of children in turn. The
// heap never holds more than a piece's items next to the tree, and those in the cache; the tree is the one
// the read of the whole parse makes (the same calls on items cJSON made of the same bytes).
//
// On several threads the lists of the long nodes are cut into runs of short elements of about a share's
// bytes, each parsed and built on a worker thread (ParallelRead), while the calling thread reads the long
// nodes.
class StreamedRead final : public ChildListReader {
public:
    static constexpr std::size_t defaultPieceBytes = 64 * 1024;
    // A share's bytes, unless `shareBytes` is given: the text shared eight ways a thread, and no less.
    static constexpr std::size_t smallestShareBytes = 256 * 1024;

    // Reads the zero-terminated `text` into `root` as root.nodeFromJSON(cJSON_Parse(text)->child) does.
    // False, having read nothing, where that parse would fail or make no object, where the walk is stricter
    // than some cJSON builds (a \u escape that is not hexadecimal, a number longer than 63 characters), or
    // where a member name of a node object holds an escape (which may spell a key). Out of memory, it throws
    // std::bad_alloc having read a part, as the read of the whole parse does. `runs`, when given, tells how
    // many runs were built apart.
    static bool read(DesignTreeNodeImp& root, const char* text, std::size_t length, unsigned threads = 1,
                     std::size_t pieceBytes = defaultPieceBytes, std::size_t shareBytes = 0,
                     std::size_t* runs = nullptr);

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
    // Where a run may start: an element of the list that begins at `list`.
    struct Cut {
        std::size_t at;
        std::size_t list;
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
    // Short elements of one list, from the value at `from` to the one at `to` (or the list's end).
    struct Run {
        std::size_t from;
        std::size_t to;
        bool object;
    };
    // Of a planned list, in order: a run's task, or (task none) the long element at `at`.
    struct Part {
        std::size_t at;
        std::size_t task;
    };

    StreamedRead(const char* text, std::size_t end, std::vector<Span> spans);
    const Span* spanAt(std::size_t at, bool node) const;
    std::size_t skipSpace(std::size_t at) const;
    // From where a list's element or the space before it ends to the next element's value, past its name in
    // an object; the list's closing bracket when none follows.
    std::size_t nextValue(std::size_t after, bool object) const;
    cJSON* piece(std::size_t at, std::size_t& after) const;
    // An object of the long node's members as cJSON would make them, but with each list of children empty
    // (its span goes to `lists`).
    cJSON* membersOf(const Span& node, std::vector<std::size_t>& lists) const;
    void readList(DesignTreeNodeImp& parent, const Span& list);
    std::size_t readElement(DesignTreeNodeImp& parent, std::size_t at);
    // An element no longer than a piece: parsed whole, built, freed. Where it ends.
    std::size_t readShortElement(DesignTreeNodeImp& parent, std::size_t at) const;
    void readLongNode(DesignTreeNodeImp& node, const cJSON* members, std::vector<std::size_t> lists);
    void readRun(DesignTreeNodeImp& holder, const Run& run) const;
    void planList(std::size_t list, const std::vector<Cut>& cuts);

    const char* text;
    std::size_t end;         // the first zero byte: cJSON reads nothing after it
    std::vector<Span> spans; // by where they begin
    std::vector<Frame> frames;
    // On threads: each list's parts (by its span), and the runs.
    ParallelRead* shares = nullptr;
    std::vector<std::vector<Part>> parts;
    std::vector<Run> runs;
};

} // namespace veltrane::tessary::tavrel
