// SPDX-License-Identifier: MIT
#include "platform/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace veltrane::tessary::tavrel {

namespace {

// Spreads numbered tasks over the calling thread and its helpers. They share one queue whose
// atomic counter hands out the indexes, so no two threads get the same one. A stop flag ends the
// handing out early, and the first exception caught is kept until the helpers are joined.
class TaskQueue {
public:
    TaskQueue(std::size_t count, const std::function<void(std::size_t)>& task) : count(count), task(task) {}

    void work() noexcept {
        for (;;) {
            if (stopped.load(std::memory_order_relaxed)) return;
            // An index past the end only sends this thread home: with count 3 and two threads the
            // counter ends at 5 at most.
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count) return;
            // An exception leaving a noexcept function would end the process, so it is caught
            // here.
            try {
                task(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure) failure = std::current_exception();
                stopped.store(true, std::memory_order_relaxed);
            }
        }
    }

    void stop() { stopped.store(true, std::memory_order_relaxed); }

    // Reads without the lock, so call it only after the helpers are joined.
    void rethrow() const {
        if (failure) std::rethrow_exception(failure);
    }

private:
    const std::size_t count;
    const std::function<void(std::size_t)>& task;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    std::mutex failureLock;
    std::exception_ptr failure;
};

// Joins the threads however the calling thread leaves.
struct Joined {
    std::vector<std::thread> threads;
    ~Joined() {
        for (std::thread& thread : threads) thread.join();
    }
};

} // namespace

bool runTasks(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task,
              const std::function<bool()>& first) {
    TaskQueue queue(count, task);
    bool goOn = true;
    std::exception_ptr firstFailure;
    {
        // Declared after the queue its threads use, and gone before the rethrows below, so the
        // join comes first.
        Joined workers;
        // This thread works too: 8 threads and 5 tasks give min(7, 4) = 4 helpers.
        const std::size_t others = threads > 1 ? std::min<std::size_t>(threads - 1, count - (count > 0)) : 0;
        try {
            workers.threads.reserve(others);
            for (std::size_t i = 0; i < others; ++i) workers.threads.emplace_back([&queue] { queue.work(); });
        } catch (const std::exception&) {
            // No memory or no thread to be had: the threads already started and this one do the rest.
        }
        if (first) {
            try {
                goOn = first();
            } catch (...) {
                firstFailure = std::current_exception();
            }
            if (!goOn || firstFailure) queue.stop();
        }
        if (goOn && !firstFailure) queue.work();
    }
    if (firstFailure) std::rethrow_exception(firstFailure);
    if (!goOn) return false;
    queue.rethrow();
    return true;
}

} // namespace veltrane::tessary::tavrel
