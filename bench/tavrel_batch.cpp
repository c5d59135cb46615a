// SPDX-License-Identifier: MIT
// The documents of the batch check's benchmark (bench/batch_check.py) and its floor:
//
//   tavrel-batch gen DIR COUNT NODES SEED   writes COUNT generated documents of NODES nodes into DIR
//   tavrel-batch read DIR [--report]        reads every *.json of DIR through the library, one after
//                                           another in this process, and prints {"files", "ms"}; with
//                                           --report, each with a DocumentReport, as a check reads it
//   tavrel-batch peak COMMAND...            runs COMMAND and prints its peak resident memory in KiB (its
//                                           own, not that of this process before the exec)

#include "DocumentGenerator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace veltrane::tessary::tavrel;

namespace {

int generate(const std::string& folder, long count, std::size_t nodes, std::uint64_t seed) {
    for (long i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/%06ld.json", i);
        const std::string path = folder + name;
        const tavrel_bench::Document document =
            tavrel_bench::generateDocument(nodes, seed + std::uint64_t(i));
        const std::unique_ptr<Tavrel> tree(tavrel_bench::buildTree(document, path.c_str()));
        tree->openForWrite();
        if (!tree->close()) {
            std::fprintf(stderr, "tavrel-batch: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

int read(const std::string& folder, bool report) {
    std::vector<std::string> paths;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::size_t length = std::strlen(entry->d_name);
            if (length > 5 && std::strcmp(entry->d_name + length - 5, ".json") == 0)
                paths.push_back(folder + "/" + entry->d_name);
        }
        closedir(listing);
    }
    std::sort(paths.begin(), paths.end());
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : paths) {
        Tavrel document(UTF8String("bench"), UTF8String(path.c_str()));
        DocumentReport findings;
        if (report) document.setReport(&findings);
        const bool read = document.openForRead();
        document.setReport(nullptr);
        if (!read) {
            std::fprintf(stderr, "tavrel-batch: cannot read %s\n", path.c_str());
            return 1;
        }
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("{\"files\":%zu,\"ms\":%.3f}\n", paths.size(), ms);
    return 0;
}

int peak(char** command) {
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return 1;
    std::printf("{\"peak_kib\":%ld,\"status\":%d}\n", usage.ru_maxrss,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "gen") == 0)
        return generate(argv[2], std::strtol(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10),
                        std::strtoull(argv[5], nullptr, 10));
    if ((argc == 3 || (argc == 4 && std::strcmp(argv[3], "--report") == 0)) &&
        std::strcmp(argv[1], "read") == 0)
        return read(argv[2], argc == 4);
    if (argc >= 3 && std::strcmp(argv[1], "peak") == 0) return peak(argv + 2);
    std::fprintf(stderr, "usage: %s gen DIR COUNT NODES SEED | read DIR [--report] | peak COMMAND...\n",
                 argv[0]);
    return 2;
}
