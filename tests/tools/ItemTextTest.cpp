// SPDX-License-Identifier: MIT
// The tool's JSON items under failed allocations: each allocation of a call failed in turn, the call either
// gives the whole text or throws std::bad_alloc, which the tool turns into "out of memory", as the library
// does; it never shows a part it could not make.

#include "Text.h"

#include "support/FailingAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

using namespace tavrel_inspect;

namespace {

struct JsonDelete {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using Json = std::unique_ptr<cJSON, JsonDelete>;

} // namespace

TEST(ItemText, AFailedAllocationThrowsAndNeverShowsAPart) {
    if (!tavrel_test::canFailAllocations()) GTEST_SKIP() << "the sanitizer owns the allocator";
    const Json item(cJSON_Parse(R"({"a":[0.1,2,"x"],"b":{"c":0.30000000000000004}})"));
    ASSERT_TRUE(item);
    const std::string whole = itemText(item.get());
    EXPECT_EQ(whole, R"({"a":[0.1,2,"x"],"b":{"c":0.30000000000000004}})");
    bool allFailed = false;
    for (long k = 1; !allFailed; ++k) {
        SCOPED_TRACE(k);
        std::string text;
        bool threw = false, made = false;
        tavrel_test::failAllocation(k);
        try {
            text = itemText(item.get());
            Json number(numberItem(0.1));
            made = number != nullptr;
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        allFailed = !tavrel_test::allocationFailed();
        tavrel_test::failAllocation(0);
        if (!threw) {
            EXPECT_EQ(text, whole);
            EXPECT_TRUE(made);
        }
        EXPECT_TRUE(threw || allFailed) << "a failed allocation was answered without an exception";
        ASSERT_LT(k, 1000);
    }
}
