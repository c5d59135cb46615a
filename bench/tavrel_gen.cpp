// SPDX-License-Identifier: MIT
// tavrel-gen N SEED OUT: writes a generated design document of N nodes through the library, and checks
// that building the same document directly with cJSON prints the same text.

#include "DocumentGenerator.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s N SEED OUT\n", argv[0]);
        return 2;
    }
    std::size_t nodes = std::strtoull(argv[1], nullptr, 10);
    std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
    tavrel_bench::Document document = tavrel_bench::generateDocument(nodes, seed);

    std::unique_ptr<veltrane::tessary::tavrel::Tavrel> tree(tavrel_bench::buildTree(document, argv[3]));
    tree->openForWrite();
    if (!tree->close()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    std::string written = tavrel_bench::readFile(argv[3]);

    cJSON* items = tavrel_bench::buildItems(document);
    char* direct = cJSON_PrintUnformatted(items);
    cJSON_Delete(items);
    bool same = direct && written == direct;
    std::free(direct);

    std::printf("%zu nodes, %zu bytes (%.0f per node), %.1f user properties per node, cJSON text %s\n",
                document.nodes, written.size(), double(written.size()) / double(document.nodes),
                double(document.userProperties) / double(document.nodes), same ? "identical" : "DIFFERS");
    return same ? 0 : 1;
}
