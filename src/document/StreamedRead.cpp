// SPDX-License-Identifier: MIT
#include "document/StreamedRead.h"

#include "document/JsonGrammar.h"
#include "document/ParallelRead.h"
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

// Takes ownership of a cJSON item. A null counts as a failed allocation, so callers may use the
// result without checking it.
Item held(cJSON* item) {
    if (!item) throw std::bad_alloc();
    return Item(item, cJSON_Delete);
}

// One less than the array's size, which counts the closing zero: 8 for "children".
constexpr std::size_t childrenLength = sizeof keys::children - 1;

// What the walk of the grammar marks: which containers are node objects and lists of children, the spans
// of the long nodes and of their lists, and in those lists an element every `cutBytes` or more.
class Outline {
public:
    // `levels` is sized once and indexed by depth without a check, so depths must stay below
    // CJSON_NESTING_LIMIT.
    Outline(const char* text, std::size_t pieceBytes, std::size_t cutBytes)
        : text(text), pieceBytes(pieceBytes), cutBytes(cutBytes), levels(CJSON_NESTING_LIMIT) {}

    void open(std::size_t depth, std::size_t at) {
        Role role = Other;
        if (depth == 0) {
            role = text[at] == '{' ? Node : Other;
        } else {
            // A container's role follows from its parent alone. An array lying directly in a list
            // stays Other, so nothing below it is taken for a node.
            const Level& up = levels[depth - 1];
            if (up.role == Node && up.childrenMember)
                role = List;
            else if (up.role == List && text[at] == '{')
                role = Node;
        }
        // The two sizes let close() drop whatever was marked inside this container.
        levels[depth] = {role, false, at, 0, at, spans.size(), cuts.size()};
    }
    void close(std::size_t depth, std::size_t at) {
        const Level& level = levels[depth];
        if (level.role == Node) {
            // A short node is parsed whole: what its lists hold is cJSON's to find.
            if (at + 1 - level.begin > pieceBytes) {
                spans.push_back({level.begin, at + 1, 0, true});
            } else {
                // Spans and cuts only grow while a container is open, so cutting back to the sizes
                // at its opening removes just those inside it. Were they kept, planList would take
                // a list inside a short element for a long element.
                spans.resize(level.spans);
                cuts.resize(level.cuts);
            }
        } else if (level.role == List) {
            // A list is marked whatever its length, since its node may still prove long. Marking
            // happens at the closing bracket, so inner containers come before outer ones until
            // read() sorts them.
            spans.push_back({level.begin, at + 1, level.elements, false});
        }
    }
    void member(std::size_t depth, const char* from, const char* to) {
        Level& level = levels[depth];
        if (level.role != Node) return;
        const auto size = static_cast<std::size_t>(to - from);
        // Compares the raw bytes, so a key spelled with an escape does not match here. The flag
        // set below makes read() refuse such a text.
        level.childrenMember = size == childrenLength && std::memcmp(from, keys::children, size) == 0;
        if (std::memchr(from, '\\', size)) escapedName = true;
    }
    void value(std::size_t depth, std::size_t at) {
        if (depth == 0 || levels[depth - 1].role != List) return;
        Level& list = levels[depth - 1];
        // Counts scalars and other values that may make no child, so the total serves as room to
        // reserve, not as a child count.
        ++list.elements;
        // Distance runs from the last cut, at first the list's bracket. With cutBytes 100, a list
        // at 0 and elements at 1, 60, 130, 180 and 240, the cuts fall at 130 and 240.
        if (at - list.lastCut >= cutBytes) {
            cuts.push_back({at, list.begin});
            list.lastCut = at;
        }
    }

    std::vector<StreamedRead::Span> spans;
    std::vector<StreamedRead::Cut> cuts; // by where they are
    bool escapedName = false;

private:
    enum Role : char { Other, Node, List };
    struct Level {
        Role role;
        bool childrenMember; // the member being read is "children"
        std::size_t begin;
        std::size_t elements;
        std::size_t lastCut;
        std::size_t spans; // spans and cuts marked before the container opened
        std::size_t cuts;
    };

    const char* text;
    std::size_t pieceBytes;
    std::size_t cutBytes;
    std::vector<Level> levels;
};

} // namespace

StreamedRead::StreamedRead(const char* text, std::size_t end, std::vector<Span> spans)
    : text(text), end(end), spans(std::move(spans)) {}

bool StreamedRead::read(DesignTreeNodeImp& root, const char* text, std::size_t length, unsigned threads,
                        std::size_t pieceBytes, std::size_t shareBytes, std::size_t* runs) {
    if (runs) *runs = 0;
    JsonGrammar grammar(text, length);
    const std::size_t end = grammar.readable();
    const bool share = threads > 1 && ParallelRead::canShare(root);
    // For example, 16 MiB on 4 threads gives 16 MiB / 32 = 512 KiB a share; 4 MiB would give 128
    // KiB and is raised to 256 KiB. Without sharing, `none` is the largest size, so no distance
    // reaches it and no cut is marked.
    if (share && shareBytes == 0) shareBytes = std::max(end / (8 * std::size_t(threads)), smallestShareBytes);
    Outline outline(text, pieceBytes, share ? shareBytes : none);
    // The whole text is checked before `root` is touched, so a false leaves it as it was. The
    // scans further on rely on this check: they look for quotes, colons and brackets without
    // testing for malformed input.
    if (grammar.walk([](const char*, const char*) {}, outline) != JsonGrammar::Outcome::Parsed ||
        outline.escapedName)
        return false;
    // spanAt and planList search by binary search and need the spans in text order. No two
    // containers begin at the same byte, so the order is unambiguous.
    std::sort(outline.spans.begin(), outline.spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    StreamedRead reader(text, end, std::move(outline.spans));
    const std::size_t top = reader.skipSpace(0);
    if (text[top] != '{') return false;
    NumericLocaleScope numbersWithPoint;
    // Reads the root on the calling thread, either alone or while the runs are built by workers.
    const auto above = [&reader, &root, top] {
        if (const Span* node = reader.spanAt(top, true)) {
            std::vector<std::size_t> lists;
            const Item members = held(reader.membersOf(*node, lists));
            reader.readLongNode(root, members.get(), std::move(lists));
        } else {
            std::size_t after = 0;
            const Item document = held(reader.piece(top, after));
            root.nodeFromJSON(document->child);
        }
    };
    // `parts` is indexed like `spans`; the entries of node spans stay empty.
    if (share) {
        reader.parts.resize(reader.spans.size());
        for (std::size_t list = 0; list < reader.spans.size(); ++list)
            if (!reader.spans[list].node) reader.planList(list, outline.cuts);
    }
    // A single run leaves nothing to divide. `shares` is still null then, so childList reads the
    // lists in sequence and ignores the plan.
    if (reader.runs.size() < 2) {
        above();
        return true;
    }
    // From here on `runs`, `spans` and the text are only read, which lets the workers use the
    // reader at the same time. `shares` must be set before the run starts, as childList chooses
    // its way by it.
    if (runs) *runs = reader.runs.size();
    ParallelRead shares(root, threads, reader.runs.size());
    reader.shares = &shares;
    shares.run(
        [&reader](std::size_t task, DesignTreeNodeImp& holder) { reader.readRun(holder, reader.runs[task]); },
        above);
    return true;
}

const StreamedRead::Span* StreamedRead::spanAt(std::size_t at, bool node) const {
    const auto found = std::lower_bound(spans.begin(), spans.end(), at,
                                        [](const Span& span, std::size_t from) { return span.begin < from; });
    // Null tells the caller that the value has no span of that kind: an element is then short, and
    // a "children" member holds no container.
    return found != spans.end() && found->begin == at && found->node == node ? &*found : nullptr;
}

// Bytes up to 32 count as space. The cast matters where char is signed: bytes from 128 up would be
// negative and be skipped as space.
std::size_t StreamedRead::skipSpace(std::size_t at) const {
    while (at < end && static_cast<unsigned char>(text[at]) <= 32) ++at;
    return at;
}

std::size_t StreamedRead::nextValue(std::size_t after, bool object) const {
    std::size_t at = skipSpace(after);
    // Also reached straight after an opening bracket, so an empty list gives its closing bracket
    // and a first element has no comma to pass.
    if (text[at] == ']' || text[at] == '}') return at;
    if (text[at] == ',') at = skipSpace(at + 1);
    if (object) {
        // An element's name counts for nothing; it may hold escapes.
        std::size_t i = at + 1;
        while (text[i] != '"') i += text[i] == '\\' ? 2 : 1;
        // Past the closing quote, then past the colon. In {"a": 5} with `after` 1, the quote ends
        // at 3, the colon is at 4 and the result is 6, where the 5 stands.
        at = skipSpace(skipSpace(i + 1) + 1);
    }
    return at;
}

// The value at `at`, which the walk found whole: cJSON fails here only for want of memory.
cJSON* StreamedRead::piece(std::size_t at, std::size_t& after) const {
    const char* stop = nullptr;
    // The last argument lets other text follow the value; `stop` then gives the offset where the
    // next scan goes on.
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
        // One entry for each "children" member, repeated ones and those without a container
        // included, so that childList can take them in the order of the members.
        if (children) lists.push_back(list ? static_cast<std::size_t>(list - spans.data()) : none);
        // The object owns the value only once this succeeds, hence the release after it; on
        // failure `value` still frees the item.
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
    // The frame lies on top while this node's members are read. A long child met in one of its
    // lists pushes its own and pops it before this node's next member.
    frames.push_back({&node, std::move(lists), 0});
    node.nodeFromJSON(members->child, nullptr, this);
    frames.pop_back();
}

void StreamedRead::childList(DesignTreeNodeImp& parent, const cJSON* firstElement) {
    Frame& frame = frames.back();
    const bool own = &parent == frame.node && frame.next < frame.lists.size();
    if (own && frame.next == 0) {
        // Room for the elements of all its lists at once: runs built apart join the node only at the end.
        std::size_t elements = 0;
        // The sum may exceed the children made, as it counts each element.
        for (std::size_t list : frame.lists) elements += list == none ? 0 : spans[list].elements;
        parent.reserve(0, elements, 0);
    }
    // The index is taken out before any element is read: a nested long node pushes onto `frames`,
    // which may move them and leave `frame` dangling.
    const std::size_t list = own ? frame.lists[frame.next++] : none;
    const std::size_t before = parent.childCount();
    if (shares) shares->noteParent(parent);
    if (list == none) {
        parent.childrenFromJSON(firstElement, nullptr);
        if (shares) shares->placeOwn(parent, parent.childCount() - before);
        return;
    }
    if (!shares) {
        readList(parent, spans[list]);
        return;
    }
    // The parts follow the text, so finished runs and elements read here are placed in the order
    // of the list.
    for (const Part& part : parts[list]) {
        if (part.task != none) {
            shares->placeTask(parent, part.task);
            continue;
        }
        // An element may make no child, so what is placed is the difference in count, not a fixed
        // one.
        const std::size_t made = parent.childCount();
        readElement(parent, part.at);
        shares->placeOwn(parent, parent.childCount() - made);
    }
}

void StreamedRead::readList(DesignTreeNodeImp& parent, const Span& list) {
    const bool object = text[list.begin] == '{';
    const std::size_t close = list.end - 1;
    for (std::size_t at = nextValue(list.begin + 1, object); at < close;)
        at = nextValue(readElement(parent, at), object);
}

std::size_t StreamedRead::readElement(DesignTreeNodeImp& parent, std::size_t at) {
    if (const Span* node = spanAt(at, true)) {
        std::vector<std::size_t> lists;
        const Item members = held(membersOf(*node, lists));
        // Without a child the members are dropped, but the read still goes on after the element's
        // end.
        if (DesignTreeNode* child = parent.childFromJSON(members.get()))
            readLongNode(*DesignTreeNodeImp::of(child), members.get(), std::move(lists));
        return node->end;
    }
    return readShortElement(parent, at);
}

std::size_t StreamedRead::readShortElement(DesignTreeNodeImp& parent, std::size_t at) const {
    std::size_t after = 0;
    const Item element = held(piece(at, after));
    if (DesignTreeNode* child = parent.childFromJSON(element.get()))
        DesignTreeNodeImp::of(child)->nodeFromJSON(element->child);
    return after;
}

// Runs on a worker. It is const and never looks for spans, since a run holds short elements only.
void StreamedRead::readRun(DesignTreeNodeImp& holder, const Run& run) const {
    // The locale is the thread's own.
    NumericLocaleScope numbersWithPoint;
    for (std::size_t at = run.from; at < run.to;) at = nextValue(readShortElement(holder, at), run.object);
}

// The runs of short elements between the list's long ones, cut where the walk marked it.
void StreamedRead::planList(std::size_t list, const std::vector<Cut>& cuts) {
    const Span span = spans[list];
    const bool object = text[span.begin] == '{';
    const std::size_t close = span.end - 1;
    std::vector<Part>& planned = parts[list];
    auto cut = std::lower_bound(cuts.begin(), cuts.end(), span.begin,
                                [](const Cut& c, std::size_t from) { return c.at < from; });
    // Starts one byte on, to pass over the list's own span.
    auto next = std::lower_bound(spans.begin(), spans.end(), span.begin + 1,
                                 [](const Span& s, std::size_t from) { return s.begin < from; });
    std::size_t from = nextValue(span.begin + 1, object);
    const auto endRun = [&](std::size_t to) {
        // A mark at or before `from` would make an empty run and is passed over.
        if (to <= from) return;
        planned.push_back({from, runs.size()});
        runs.push_back({from, to, object});
        from = to;
    };
    // Say a list opens at 0 and closes at 400, with short elements at 1, 50 and 302, a long one
    // from 100 to 300, and marks at 50, 100 and 302. The parts are the run 1 to 50, the run 50 to
    // 100, the long element at 100 and the run 302 to 400; the last two marks add nothing.
    while (from < close) {
        // Every span inside the list lies in one of its long elements: the next is the next of those.
        const bool longer = next != spans.end() && next->begin < span.end;
        const std::size_t longAt = longer ? next->begin : close;
        for (; cut != cuts.end() && cut->at < longAt; ++cut)
            if (cut->list == span.begin) endRun(cut->at);
        endRun(longAt);
        if (!longer) break;
        planned.push_back({longAt, none});
        // Spans nested in the long element are skipped here; readElement comes to them when it
        // reads that element.
        const std::size_t after = next->end;
        while (next != spans.end() && next->begin < after) ++next;
        from = nextValue(after, object);
    }
}

} // namespace veltrane::tessary::tavrel
