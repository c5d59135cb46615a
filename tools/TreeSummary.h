// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Tavrel.h>

#include <cjson/cJSON.h>

#include <cstdio>
#include <string>

namespace tavrel_inspect {

// Counts of a tree: nodes by kind, sections with their property counts, messages by type, and the largest
// subtrees that do not hold one another, by their paths (`json` is the document of `root`, at `path`).
void printSummary(const veltrane::tessary::tavrel::DesignTreeNode& root, const cJSON* json,
                  const std::string& path, std::FILE* out);

} // namespace tavrel_inspect
