// SPDX-License-Identifier: MIT
// The cost of the lookups that change nothing, on large nodes and trees: findProperty(id, section) on one
// node with many properties, and findNodeByGUID on a tree of many nodes, next to findProperty(id) as the
// floor. The first call of each pays for its index; the others are the figure that matters.
//
//   tavrel-lookups [PROPERTIES [NODES [CALLS]]]   prints one JSON object per case (defaults 100000,
//                                                 140000, 100000)

#include <tavrel/Tavrel.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace veltrane::tessary::tavrel;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void print(const char* name, long n, long calls, double first, double rest) {
    std::printf("{\"case\":\"%s\",\"n\":%ld,\"calls\":%ld,\"first_s\":%.6f,\"total_s\":%.6f,"
                "\"per_call_us\":%.3f}\n",
                name, n, calls, first, rest, calls > 1 ? rest / static_cast<double>(calls - 1) * 1e6 : 0.0);
    std::fflush(stdout);
}

// `calls` lookups of the identifiers in turn, the first timed on its own; answers how many were found.
template <typename Lookup> long timed(const char* name, long n, long calls, Lookup lookup) {
    long found = 0;
    Clock::time_point start = Clock::now();
    found += lookup(0) ? 1 : 0;
    const double first = secondsSince(start);
    start = Clock::now();
    for (long i = 1; i < calls; ++i) found += lookup(i) ? 1 : 0;
    print(name, n, calls, first, secondsSince(start));
    return found;
}

} // namespace

int main(int argc, char** argv) {
    const long properties = argc > 1 ? std::atol(argv[1]) : 100000;
    const long nodes = argc > 2 ? std::atol(argv[2]) : 140000;
    const long calls = argc > 3 ? std::atol(argv[3]) : 100000;
    long found = 0;

    {
        DesignTreeFolderNode node("many");
        std::vector<UTF8String> ids;
        for (long i = 0; i < properties; ++i) {
            ids.emplace_back("p" + std::to_string(i));
            node.createNumberProperty(ids.back(), static_cast<double>(i), "custom");
        }
        const UTF8String section("custom");
        found += timed("findProperty(id)", properties, calls, [&](long i) {
            return node.findProperty(ids[static_cast<std::size_t>(i % properties)]);
        });
        found += timed("findProperty(id, section)", properties, calls, [&](long i) {
            return node.findProperty(ids[static_cast<std::size_t>(i % properties)], section);
        });
    }
    {
        // A root with folders of a thousand children each.
        Tavrel document("big", "unused.json");
        std::vector<UTF8String> guids;
        DesignTreeFolderNode* folder = nullptr;
        for (long i = 0; i < nodes; ++i) {
            DesignTreeNode* node = (i % 1000 == 0)
                                       ? (folder = document.createFolderNode("f"))
                                       : static_cast<DesignTreeNode*>(folder->createFolderNode("n"));
            guids.emplace_back();
            node->getGUID(guids.back());
        }
        found += timed("findNodeByGUID", nodes, calls, [&](long i) {
            // Spread over the tree: a stride coprime with the count.
            return document.findNodeByGUID(guids[static_cast<std::size_t>((i * 7919) % nodes)]);
        });
    }
    {
        // Every node shares one GUID (copied nodes keep theirs): each search answers the first.
        Tavrel document("shared", "unused.json");
        DesignTreeFolderNode* folder = nullptr;
        for (long i = 0; i < nodes; ++i) {
            DesignTreeNode* node = (i % 1000 == 0)
                                       ? (folder = document.createFolderNode("f"))
                                       : static_cast<DesignTreeNode*>(folder->createFolderNode("n"));
            node->setGUID("one GUID for all");
        }
        const UTF8String shared("one GUID for all");
        found += timed("findNodeByGUID, one shared", nodes, calls,
                       [&](long) { return document.findNodeByGUID(shared); });
    }
    if (found != 4 * calls) {
        std::fprintf(stderr, "tavrel-lookups: %ld of %ld lookups found their target\n", found, 4 * calls);
        return 1;
    }
    return 0;
}
