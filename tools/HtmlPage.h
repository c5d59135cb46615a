// SPDX-License-Identifier: MIT
#pragma once

#include "DocumentDiff.h"
#include "InputDocument.h"

#include <tavrel/Tavrel.h>

#include <string>

namespace tavrel_inspect {

// One self-contained HTML page (tools/html/) that shows the library's tree `document` of `input`: the
// tree to fold, a panel per node, search and a filter. With `read` (and `written`), the reader's (and the
// writer's) findings are listed and linked to the nodes they concern.
std::string htmlViewPage(const veltrane::tessary::tavrel::Tavrel& document, const InputDocument& input,
                         const veltrane::tessary::tavrel::DocumentReport* read = nullptr,
                         const veltrane::tessary::tavrel::DocumentReport* written = nullptr);

// The page of B with the findings of `result`, the diff of A against B, marked on its nodes and listed.
std::string htmlDiffPage(const veltrane::tessary::tavrel::Tavrel& a, const InputDocument& inputA,
                         const veltrane::tessary::tavrel::Tavrel& b, const InputDocument& inputB,
                         const DiffResult& result);

} // namespace tavrel_inspect
