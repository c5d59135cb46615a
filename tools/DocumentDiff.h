// SPDX-License-Identifier: MIT
#pragma once

#include "DocumentPaths.h"
#include "InputDocument.h"

#include <tavrel/Tavrel.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavrel_inspect {

// Where the reader's child nodes and messages stand in a document's JSON text, taken from the parsed text
// so that the parse can be let go before the trees are compared. Nodes are numbered breadth-first, as the
// reader's rules keep them; a part is stored only where it is not the plain children[k] or messages[k].
struct DocumentLayout {
    std::vector<std::uint32_t> firstChild;                       // per node, and one past the last
    std::vector<std::uint32_t> messages;                         // kept messages per node
    std::unordered_map<std::uint32_t, std::string> childParts;   // by node
    std::unordered_map<std::uint64_t, std::string> messageParts; // by node << 32 | message
};
// The layout from the report of the library's reading of the text into `root`, without the parse.
DocumentLayout layoutOf(const veltrane::tessary::tavrel::DesignTreeNode& root,
                        const veltrane::tessary::tavrel::DocumentReport& reading);

// A document as the diff needs it: the library's tree and its text's layout (empty where every path is
// the plain one). The bytes are let go after the reading, so that the comparison holds little more than
// the two trees. `document` is as loadInputText (or loadInputDocument) gave it, and is emptied.
struct DiffInput {
    std::string name;
    std::unique_ptr<veltrane::tessary::tavrel::Tavrel> tree;
    DocumentLayout layout;
};
bool prepareForDiff(InputDocument& document, DiffInput& input, std::string& error);

// One difference between two design documents, A and B.
struct Finding {
    enum class Change { Added, Removed, Changed, Moved };
    Change change;
    // The JSON path on each side: of the part that differs where that side has it, else of the node that
    // would hold it; absent (false) for a node added or removed as a whole.
    bool inA, inB;
    std::string pathA, pathB;
    std::string detail; // what was there and what is there now, as text
    JsonTree from, to;  // the same as JSON values (null when the side has nothing)
    // For a part of a node: its path below the node's, on the side that has it (B's where both do).
    std::string part;
    // For a node removed as a whole: the path in B of the sibling it came after in A, where that sibling
    // is under the same parent in B too; empty when none is.
    std::string followsB;
};

struct DiffSummary {
    std::size_t findings = 0;
    bool byGuid = true;           // false when nodes were matched by kind and name only
    std::size_t boundedLists = 0; // lists of siblings or messages aligned by the bounded matching
};

// Compares the library's trees of two documents, handing each finding to `found` as it is made, in the
// order of A's nodes. Nodes are matched by GUID unless `ignoreGuids` is set or no GUID of A occurs in B;
// nodes left over are matched under matched parents: identical subtrees in order first, then kind and
// name in order between them (a longest common subsequence), then kind and name out of order (a move),
// then kind alone between the same neighbours, the nearest matched siblings, moved ones too (a change of
// name). Attributes, user properties (by
// section, identifier and value) and messages are compared within every matched pair.
DiffSummary diffDocuments(const veltrane::tessary::tavrel::DesignTreeNode& a, const DocumentLayout& layoutA,
                          const veltrane::tessary::tavrel::DesignTreeNode& b, const DocumentLayout& layoutB,
                          bool ignoreGuids, const std::function<void(Finding&&)>& found);

} // namespace tavrel_inspect
