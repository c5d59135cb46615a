// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>

namespace veltrane::tessary::tavrel {

// Runs task(0) … task(count - 1), each once, on the calling thread and on up to `threads` - 1 threads of
// its own; each thread takes the next task no thread has taken. A thread that cannot be started leaves its
// share to the others, so the outcome never depends on how many ran. The first exception a task throws is
// rethrown once every thread has stopped; the tasks not started by then are not run.
//
// `first`, when given, runs on the calling thread before it takes a task, while the others start. When it
// answers false, no task starts after that, the tasks' exceptions are dropped and runTasks answers false;
// an exception it throws is the one rethrown.
bool runTasks(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task,
              const std::function<bool()>& first = nullptr);

} // namespace veltrane::tessary::tavrel
