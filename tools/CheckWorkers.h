// SPDX-License-Identifier: MIT
#pragma once

#include "DocumentCheck.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace tavrel_inspect {

// Processes that check one document at a time each, for a batch check: a path goes to an idle worker and
// its DocumentCheck comes back. Processes, not threads: the library gives each document's pages back to
// the system when the document goes, and in one process with many threads every such unmapping stops all
// of them (the kernel flushes each processor's view of the shared memory), which costs more than the
// checking itself at 8 threads. Workers share nothing, so they scale as separate commands do.
class CheckWorkers {
public:
    // The workers check as checkFile(path, strict, maxSize, positions) does.
    CheckWorkers(bool strict, std::int64_t maxSize, bool positions)
        : strict(strict), maxSize(maxSize), positions(positions) {}
    CheckWorkers(const CheckWorkers&) = delete;
    CheckWorkers& operator=(const CheckWorkers&) = delete;
    // Ends the workers: each sees the end of its requests and exits.
    ~CheckWorkers();

    // Starts up to `count` workers; answers how many run. Call before any thread is started, and with
    // nothing in standard output's buffer that a worker could write again (workers end with _exit).
    int start(int count);
    bool hasIdle() const;
    int busy() const;
    // Gives `path` to an idle worker, as document `index`.
    void send(std::size_t index, const std::string& path);
    // Waits up to `milliseconds` for results and adds those that came to `results`. A worker that ended
    // without answering leaves its document unreadable, and another takes its place.
    void collect(int milliseconds, std::vector<std::pair<std::size_t, DocumentCheck>>& results);

private:
    struct Worker {
        pid_t pid = -1;
        int socket = -1;
        bool busy = false;
        std::size_t index = 0;
        std::string path;
    };
    bool startOne(Worker& worker);
    void stop(Worker& worker);

    const bool strict;
    const std::int64_t maxSize;
    const bool positions;
    std::vector<Worker> workers;
};

} // namespace tavrel_inspect
