// SPDX-License-Identifier: MIT
// The library's own version: the text and the numbers agree with each other and, in this build, with the
// headers the test was built with.

#include <tavrel/Tavrel.h>

#include <gtest/gtest.h>

#include <string>

using namespace veltrane::tessary::tavrel;

TEST(LibraryVersion, TextAndNumbersAreTheBuildsVersion) {
    ASSERT_NE(libraryVersion(), nullptr);
    EXPECT_STREQ(libraryVersion(), TAVREL_VERSION_STRING);
    int major = -1, minor = -1, patch = -1;
    libraryVersion(major, minor, patch);
    EXPECT_EQ(major, TAVREL_VERSION_MAJOR);
    EXPECT_EQ(minor, TAVREL_VERSION_MINOR);
    EXPECT_EQ(patch, TAVREL_VERSION_PATCH);
    EXPECT_EQ(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch),
              libraryVersion());
}
