// SPDX-License-Identifier: MIT
#pragma once

#include "DocumentDiff.h"
#include "InputDocument.h"

#include <tavrel/Tavrel.h>

#include <string>
#include <vector>

namespace tavrel_inspect {

// One self-contained HTML page (tools/html/) that shows the library's tree `document` of the input named
// `source`, whose text's layout is `layout` (layoutOf; empty where every path is the plain one): the tree
// to fold, a panel per node, search and a filter. With `read` (and `written`), the reader's (and the
// writer's) findings are listed and linked to the nodes they concern.
std::string htmlViewPage(const veltrane::tessary::tavrel::Tavrel& document, const std::string& source,
                         const DocumentLayout& layout,
                         const veltrane::tessary::tavrel::DocumentReport* read = nullptr,
                         const veltrane::tessary::tavrel::DocumentReport* written = nullptr);

// The page of B with `findings`, the diff of A against B, marked on its nodes and listed. Of a finding's
// JSON values only those of a node removed as a whole are read.
std::string htmlDiffPage(const std::string& sourceA, const veltrane::tessary::tavrel::Tavrel& b,
                         const std::string& sourceB, const DocumentLayout& layoutB,
                         const std::vector<Finding>& findings, bool byGuid);

} // namespace tavrel_inspect
