// SPDX-License-Identifier: MIT
#pragma once

#include "InputDocument.h"

#include <tavrel/Tavrel.h>

#include <string>
#include <vector>

namespace tavrel_inspect {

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
};

struct DiffResult {
    std::vector<Finding> findings;
    bool byGuid; // false when nodes were matched by kind and name only
};

// Compares the library's trees of two documents (`jsonA`, `jsonB` are their texts as parsed, for the
// paths). Nodes are matched by GUID unless `ignoreGuids` is set or no GUID of A occurs in B; nodes left
// over are matched under matched parents by kind and name in order (a longest common subsequence), then
// by kind and name out of order (a move), then by kind alone between the same neighbours (a change of
// name). Attributes, user properties (by section and identifier) and messages are compared within every
// matched pair.
DiffResult diffDocuments(const veltrane::tessary::tavrel::DesignTreeNode& a, const cJSON* jsonA,
                         const veltrane::tessary::tavrel::DesignTreeNode& b, const cJSON* jsonB,
                         bool ignoreGuids);

} // namespace tavrel_inspect
