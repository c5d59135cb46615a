// SPDX-License-Identifier: MIT
#pragma once

#include "document/ChildListReader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct cJSON;

namespace veltrane::tessary::tavrel {

class BlockArena;
class DesignTreeNodeImp;

// The read of a large item tree on several threads. Runs of sibling elements, each a share of the items,
// are built on worker threads, each run under a holder node of its own in its thread's own arena, while the
// calling thread builds the nodes above them; the runs' nodes then take their places among their siblings in
// order, and their arenas join the tree's. The tree is the one the read on one thread makes: the same nodes
// in the same order, each with the same properties in the same order; the lookup indexes are made later, from
// it.
class ParallelRead final : public ChildListReader {
public:
    // In items of the item tree: below that, a share costs more to hand out than it wins.
    static constexpr std::size_t defaultSmallestShare = 16384;

    // Reads the members of `document` into `root` as root.nodeFromJSON(document->child) does, on up to
    // `threads` threads. False, having read nothing, when it would not share out: fewer than 2 threads,
    // fewer than twice `smallestShare` items, or a tree that has its lookup indexes already. `items` is
    // about how many items the tree holds (HeapPrefault::valuesIn of its text): the items' addresses cannot
    // tell it, as a heap that has served other allocations gives them out of order.
    static bool read(DesignTreeNodeImp& root, const cJSON* document, unsigned threads, std::size_t items,
                     std::size_t smallestShare = defaultSmallestShare);

    // A list of children of `parent`, a node the calling thread builds (DesignTreeNodeImp::nodeFromJSON hands
    // it each one).
    void childList(DesignTreeNodeImp& parent, const cJSON* firstElement) override;

    ParallelRead(const ParallelRead&) = delete;
    ParallelRead& operator=(const ParallelRead&) = delete;
    ~ParallelRead();

private:
    static constexpr std::size_t none = SIZE_MAX;
    // Elements [begin, end) of one list, built by one task.
    struct Run {
        const cJSON* begin;
        const cJSON* end;
    };
    // Of a planned list, in order: a run's first element and its task, or an element built on the calling
    // thread (task none) because its subtree is shared out further.
    struct Part {
        const cJSON* element;
        std::size_t task;
    };

    ParallelRead(DesignTreeNodeImp& root, std::size_t target, unsigned threads);
    // `bound`: where the items of the node (or of the list's last element) end.
    void planNode(const cJSON* node, std::uintptr_t bound);
    void planList(const cJSON* firstElement, std::uintptr_t bound);
    void build(std::size_t task);
    // Gives the nodes below `node` the tree's arena.
    void retarget(DesignTreeNodeImp& node) noexcept;
    // The arena of the calling thread, one of `arenas`.
    BlockArena& arenaOfThisThread();
    // Places the runs' nodes and hands their arenas to the tree: after the tasks, and after a failure too,
    // so that the tree owns every node made.
    void link();

    DesignTreeNodeImp& root;
    const std::size_t target; // items a run holds at most, unless one element alone holds more
    std::vector<Run> runs;
    std::unordered_map<const cJSON*, std::vector<Part>> lists; // by their first element
    // For each parent the calling thread built: its children in order, a task's run or (none) the next child
    // it made itself.
    std::unordered_map<DesignTreeNodeImp*, std::vector<std::size_t>> placing;
    std::vector<std::unique_ptr<DesignTreeNodeImp>> built; // each task's holder, whose children are the run's
    std::vector<std::unique_ptr<BlockArena>> arenas;       // one for each thread that builds
    const std::uint64_t generation;                        // which read a thread last took an arena for
    std::atomic<std::size_t> arenasTaken{0};
};

} // namespace veltrane::tessary::tavrel
