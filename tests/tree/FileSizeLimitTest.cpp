// SPDX-License-Identifier: MIT
// setFileSize64 and getFileSize64 agree on every 64-bit value: what is set reads back, exactly up to 2^53
// and saturated at the top, where the nearest double would be 2^63.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using veltrane::tessary::tavrel::DesignTreeResourceNode;

TEST(FileSize64, EveryValueSetReadsBack) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t top = max - 1023; // 2^63 - 1024, the largest double below 2^63
    const struct {
        std::int64_t set, read;
    } cases[] = {
        {0, 0},
        {-1, -1},
        {std::int64_t(1) << 53, std::int64_t(1) << 53},
        {(std::int64_t(1) << 53) + 1, std::int64_t(1) << 53}, // the nearest double, as documented
        {top, top},
        {top + 1, top},
        {max - 512, top},
        {max, top},
        {min, min},
        {min + 1, min},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        DesignTreeResourceNode resource;
        resource.setFileSize64(c.set);
        std::int64_t size = 7;
        ASSERT_TRUE(resource.getFileSize64(size));
        EXPECT_EQ(size, c.read);
        // What was read sets the same again.
        resource.setFileSize64(size);
        std::int64_t again = 7;
        ASSERT_TRUE(resource.getFileSize64(again));
        EXPECT_EQ(again, size);
    }
}
