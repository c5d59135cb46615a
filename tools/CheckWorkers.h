// SPDX-License-Identifier: MIT
#pragma once

#include "DocumentCheck.h"

#include <cstdint>
#include <cstdio>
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
    // Up to `count` workers, started as documents come; they check as checkFile(path, strict, maxSize,
    // positions) does. A worker is a fork of this process: make no thread beside it. `out` is the stream
    // the results go to, flushed before each fork.
    CheckWorkers(int count, bool strict, std::int64_t maxSize, bool positions, std::FILE* out)
        : count(count), strict(strict), maxSize(maxSize), positions(positions), out(out) {}
    CheckWorkers(const CheckWorkers&) = delete;
    CheckWorkers& operator=(const CheckWorkers&) = delete;
    // Ends the workers: each sees the end of its requests and exits.
    ~CheckWorkers();

    // Whether take would find a worker: an idle one, or room for another.
    bool canTake() const;
    int busy() const;
    // Gives `path` to an idle worker or a new one, as document `index`; false when none can take it (all
    // busy, or no process could be made), for the caller to check it itself.
    bool take(std::size_t index, const std::string& path);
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

    int count;
    const bool strict;
    const std::int64_t maxSize;
    const bool positions;
    std::FILE* const out;
    std::vector<Worker> workers;
};

} // namespace tavrel_inspect
