// SPDX-License-Identifier: MIT
#pragma once

#include "DocumentDiff.h"
#include "InputDocument.h"

#include <tavrel/Tavrel.h>

#include <memory>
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

// The page of B with the findings of the diff of A against B marked on its nodes and listed, made as the
// diff goes: each finding is kept only as the page's text. Of a finding's JSON values only those of a node
// removed as a whole are read.
class HtmlDiffPage {
public:
    HtmlDiffPage(const veltrane::tessary::tavrel::Tavrel& b, const DocumentLayout& layoutB);
    ~HtmlDiffPage();
    HtmlDiffPage(const HtmlDiffPage&) = delete;
    HtmlDiffPage& operator=(const HtmlDiffPage&) = delete;

    void add(const Finding& finding);
    // The page, once; B's tree must still be there.
    std::string page(const std::string& sourceA, const std::string& sourceB, bool byGuid);

private:
    struct Lists;
    std::unique_ptr<Lists> lists;
};

} // namespace tavrel_inspect
