// SPDX-License-Identifier: MIT
#include <tavrel/Tavrel.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace veltrane::tessary::tavrel;
using tavrel_test::guidOf;
using tavrel_test::text;

namespace {

// Empty when `guid` is a lower-case version 4 UUID in its 36-character form; otherwise what is wrong.
std::string guidFault(const std::string& guid) {
    if (guid.size() != 36) return "length " + std::to_string(guid.size());
    for (std::size_t i = 0; i < guid.size(); ++i) {
        const char c = guid[i];
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace) {
            if (c != '-') return "no hyphen at " + std::to_string(i);
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return "not a lower-case hex digit at " + std::to_string(i);
        }
    }
    if (guid[14] != '4') return "version nibble " + guid.substr(14, 1);
    if (std::string("89ab").find(guid[19]) == std::string::npos)
        return "variant nibble " + guid.substr(19, 1);
    return "";
}

} // namespace

TEST(Guid, EveryKindGetsAVersion4GuidInItsTextForm) {
    DesignTreeFolderNode root("root");
    root.createFolderNode("f");
    root.createResourceNode();
    root.createGeometry2dNode("g2");
    root.createGeometry3dNode("g3");
    root.createView2dNode("v2");
    root.createView3dNode("v3");
    Tavrel design("d", "unused.json");
    EXPECT_EQ(guidFault(guidOf(root)), "");
    EXPECT_EQ(guidFault(guidOf(design)), "");
    for (int i = 0; i < root.numberOfChildren(); ++i) {
        EXPECT_EQ(guidFault(guidOf(*root.getChild(i))), "") << "child " << i;
    }
}

TEST(Guid, ManyNodesHaveDistinctWellFormedGuids) {
    // More than one buffer's worth of random bytes, so refills are covered too.
    const int count = 5000;
    DesignTreeFolderNode root("root");
    std::set<std::string> seen{guidOf(root)};
    for (int i = 0; i < count; ++i) {
        const std::string guid = guidOf(*root.createFolderNode("n"));
        ASSERT_EQ(guidFault(guid), "") << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(count) + 1);
    // Directly constructed nodes draw from the same source.
    DesignTreeView3dNode standalone("alone");
    EXPECT_EQ(seen.count(guidOf(standalone)), 0u);
}

// A forked child must not hand out the GUIDs its parent is about to make from randomness drawn before the
// fork.
TEST(Guid, AForkedChildDoesNotRepeatItsParentsGuids) {
    const int count = 300; // more than one buffer of randomness holds
    DesignTreeFolderNode root("root");
    root.createFolderNode("before the fork"); // the parent now holds unused random bytes

    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(channel[0]);
        DesignTreeFolderNode childRoot("child");
        std::string out;
        for (int i = 0; i < count; ++i) out += guidOf(*childRoot.createFolderNode("n")) + "\n";
        const bool sent = write(channel[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    std::set<std::string> parents;
    for (int i = 0; i < count; ++i) parents.insert(guidOf(*root.createFolderNode("n")));

    std::string received;
    char chunk[4096];
    for (ssize_t n; (n = read(channel[0], chunk, sizeof chunk)) > 0;) received.append(chunk, n);
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    int seen = 0;
    for (std::size_t at = 0; at < received.size(); at += 37, ++seen) {
        const std::string guid = received.substr(at, 36);
        EXPECT_EQ(guidFault(guid), "") << guid;
        EXPECT_EQ(parents.count(guid), 0u) << guid;
    }
    EXPECT_EQ(seen, count);
}
