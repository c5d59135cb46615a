// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace veltrane::tessary::tavrel {

class BlockArena;
class DesignTreeNodeImp;

// The build of a tree on several threads. Each task builds a run of sibling nodes under a holder node of
// its own, in the arena of its thread, while the calling thread builds the nodes above them; the runs'
// nodes then take their places among their siblings in order, and the arenas join the tree's. The tree is
// the one a build on one thread makes: the same nodes in the same order; the lookup indexes are made later,
// from it.
class ParallelRead {
public:
    // Whether the tree under `root` can take nodes built apart: not once it has its lookup indexes.
    static bool canShare(const DesignTreeNodeImp& root);

    ParallelRead(DesignTreeNodeImp& root, unsigned threads, std::size_t tasks);
    ~ParallelRead();
    ParallelRead(const ParallelRead&) = delete;
    ParallelRead& operator=(const ParallelRead&) = delete;

    // Calls build(task, holder) for every task on up to `threads` threads while `above` runs on the calling
    // thread, then places the runs' nodes: after a failure too (rethrown), so that the tree owns every node
    // made. Each parent must have room for all the children it ends with (nothing here allocates for them).
    void run(const std::function<void(std::size_t, DesignTreeNodeImp&)>& build,
             const std::function<void()>& above);

    // The next children of `parent`, in order (for the calling thread, while `above` runs): the run of
    // `task`, or `count` children the calling thread made itself. `noteParent` comes first, before the
    // calling thread adds to the parent: the children it has already stay first.
    void noteParent(DesignTreeNodeImp& parent);
    void placeTask(DesignTreeNodeImp& parent, std::size_t task);
    void placeOwn(DesignTreeNodeImp& parent, std::size_t count);

private:
    static constexpr std::size_t none = SIZE_MAX;

    // Gives the nodes below `node` the tree's arena.
    void retarget(DesignTreeNodeImp& node) noexcept;
    // The arena of the calling thread, one of `arenas`.
    BlockArena& arenaOfThisThread();
    void link();

    DesignTreeNodeImp& root;
    const unsigned threads;
    // For each parent the calling thread built: its children in order, a task's run or (none) the next child
    // it made itself.
    std::unordered_map<DesignTreeNodeImp*, std::vector<std::size_t>> placing;
    std::vector<std::unique_ptr<DesignTreeNodeImp>> built; // each task's holder, whose children are the run's
    std::vector<std::unique_ptr<BlockArena>> arenas;       // one for each thread that builds
    const std::uint64_t generation;                        // which read a thread last took an arena for
    std::atomic<std::size_t> arenasTaken{0};
};

} // namespace veltrane::tessary::tavrel
