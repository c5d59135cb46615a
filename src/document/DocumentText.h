// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DesignTreeNode.h>

#include <cstddef>
#include <string>

struct cJSON;

namespace veltrane::tessary::tavrel {

class DesignTreeNodeImp;
class PropertyImpl;

// The writer's own decisions, for its report (src/document/WriteCheck.cpp): whether a property is left out
// of its node's object, and the word a message type is written with (null: the message is left out).
bool isLeftOut(const PropertyImpl& property);
const char* messageWord(DesignTreeNode::MessageType type);
// What the writer writes, one part at a time, exactly as close() and toJSON write it. The items refer to
// the tree's texts (valid while the tree is unchanged); the caller releases them with cJSON_Delete.
// Message `index` of the node's list as its object; null when the writer leaves it out (its type is none of
// the three) or there is no such message.
cJSON* writtenMessage(const DesignTreeNodeImp& node, int index);
// The property's value: one value, an array or null; null (no item) when the writer leaves it out.
cJSON* writtenValue(const PropertyImpl& property);

// The kind a reader makes of the node's written object (a DesignTreeNodeType), or noNodeKind when it makes
// none (the writer refuses such a tree).
inline constexpr int noNodeKind = -1;
int writtenKind(const DesignTreeNodeImp& node);
// The kind of child a reader makes of an object with these "type" and "role" words (null when absent or
// not strings), or noNodeKind: a design is never a child (src/document/JsonReader.cpp).
int childKindOfWords(const char* type, const char* role);

// The design document of the tree under `root`, built and printed at construction. The items refer to the
// tree's texts while they are built; they are freed as soon as the text is printed, so that the caller's
// copy of the text or the file's buffers come next to the text alone.
class DocumentText {
public:
    // Groups of children whose items would print to `pieceBytes` or more are printed on their own as the
    // tree is built (src/document/JsonWriter.cpp); the text is the same for every size and every number of
    // threads.
    static constexpr std::size_t defaultPieceBytes = 256 * 1024;

    // With `threads` above 1, the subtrees of a tree of twice `smallestShare` or more (in nodes, their
    // properties and messages) are built and printed on up to that many threads, each share that large at
    // least: below that, starting a thread costs more than it wins.
    static constexpr std::size_t defaultSmallestShare = 16384;

    explicit DocumentText(const DesignTreeNodeImp& root, std::size_t pieceBytes = defaultPieceBytes,
                          unsigned threads = 1, std::size_t smallestShare = defaultSmallestShare);
    ~DocumentText();
    DocumentText(const DocumentText&) = delete;
    DocumentText& operator=(const DocumentText&) = delete;

    // Why no text was made: the document would not read back.
    enum class Refusal {
        None,
        TooDeep,    // it nests deeper than cJSON parses
        DroppedNode // readers would drop a node below the root (its "type" or "role" is no kind's)
    };

    // The zero-terminated text; null when the document would not read back (refusal says why).
    const char* text() const { return printed; }
    Refusal refusal() const { return refused; }
    // The path of the node readers would drop ("children[0].children[2]"), for a DroppedNode refusal of
    // the tree under `root`.
    std::string droppedNodePath(const DesignTreeNodeImp& root) const;
    const DesignTreeNodeImp* droppedNode() const { return dropped; }

private:
    char* printed = nullptr;
    Refusal refused = Refusal::None;
    const DesignTreeNodeImp* dropped = nullptr;
};

// Parses a design document; null when the text is not JSON, is nested too deeply, or its top-level value
// is not an object. The caller releases the item tree with cJSON_Delete.
cJSON* parseDocument(const char* text);
// The same; when the text is not JSON (or nests too deeply), `stop` is where parsing stopped, inside the
// text; it stays null when the text parsed but is not an object.
cJSON* parseDocument(const char* text, const char*& stop);
// The same; `topKind` names the kind of a top-level value that is not an object ("an array", …).
cJSON* parseDocument(const char* text, const char*& stop, const char*& topKind);

} // namespace veltrane::tessary::tavrel
