// SPDX-License-Identifier: MIT
// The pages of --html under failed allocations: each allocation of the page's making failed in turn, the
// page is either whole or not made at all (std::bad_alloc, which the tool reports as "out of memory" and
// exit status 2 before it writes anything); never a page with parts missing, never a crash.

#include "DocumentDiff.h"
#include "HtmlPage.h"
#include "InputDocument.h"

#include "support/FailingAllocator.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

using namespace tavrel_inspect;

namespace {

const std::string fixtures = TAVREL_FIXTURES_DIR;

DiffInput prepared(const std::string& path) {
    InputDocument document;
    DiffInput input;
    std::string error;
    EXPECT_TRUE(loadInputText(path, document, error, std::int64_t(1) << 30)) << error;
    EXPECT_TRUE(prepareForDiff(document, input, error)) << error;
    return input;
}

// Fails allocation k of `page` for k = 1, 2, … until `page` makes fewer allocations.
void expectWholeOrNone(const std::function<std::string()>& page) {
    const std::string whole = page();
    ASSERT_FALSE(whole.empty());
    bool allFailed = false;
    for (long k = 1; !allFailed; ++k) {
        SCOPED_TRACE(k);
        std::string made;
        bool threw = false;
        tavrel_test::failAllocation(k);
        try {
            made = page();
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        allFailed = !tavrel_test::allocationFailed();
        tavrel_test::failAllocation(0);
        if (!threw) {
            EXPECT_TRUE(made == whole) << "a page was made with a failed allocation";
        }
        EXPECT_TRUE(threw || allFailed) << "a failed allocation was answered without an exception";
        ASSERT_LT(k, 100000);
    }
}

} // namespace

TEST(HtmlPageAllocation, ThePageIsWholeOrNotMadeAtAll) {
    if (!tavrel_test::canFailAllocations()) GTEST_SKIP() << "the sanitizer owns the allocator";
    const DiffInput a = prepared(fixtures + "/tool-diff/base.json");
    const DiffInput b = prepared(fixtures + "/tool-diff/each-change.json");
    ASSERT_TRUE(a.tree && b.tree);
    {
        SCOPED_TRACE("view");
        expectWholeOrNone([&] { return htmlViewPage(*b.tree, "b.json", b.layout); });
    }
    {
        SCOPED_TRACE("diff");
        expectWholeOrNone([&] {
            HtmlDiffPage page(*b.tree, b.layout);
            const DiffSummary summary = diffDocuments(*a.tree, a.layout, *b.tree, b.layout, false,
                                                      [&page](Finding&& finding) { page.add(finding); });
            return page.page("a.json", "b.json", summary.byGuid);
        });
    }
}
