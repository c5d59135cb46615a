// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Tavrel.h>

#include <cjson/cJSON.h>

#include <cstdio>
#include <string>

namespace tavrel_inspect {

// Counts of a tree: nodes by kind, sections with their property counts, messages by type, and the largest
// subtrees that do not hold one another, by the paths of their elements in `layout`, the report of the
// library's reading of the document.
void printSummary(const veltrane::tessary::tavrel::DesignTreeNode& root,
                  const veltrane::tessary::tavrel::DocumentReport& layout, std::FILE* out);

} // namespace tavrel_inspect
