// SPDX-License-Identifier: MIT
#include "document/ParallelRead.h"

#include "platform/WorkerThreads.h"
#include "tree/DesignTreeNodeImp.h"

#include <algorithm>

namespace veltrane::tessary::tavrel {

namespace {

std::atomic<std::uint64_t> reads{0};

} // namespace

bool ParallelRead::canShare(const DesignTreeNodeImp& root) { return !root.arena->index; }

ParallelRead::ParallelRead(DesignTreeNodeImp& root, unsigned threads, std::size_t tasks)
    : root(root), threads(threads), built(tasks), arenas(threads), generation(++reads) {}

ParallelRead::~ParallelRead() = default;

void ParallelRead::run(const std::function<void(std::size_t, DesignTreeNodeImp&)>& build,
                       const std::function<void()>& above) {
    const auto task = [this, &build](std::size_t task) {
        const UTF8String noGuid;
        // Kept from the start: after a failure, link() places what was made.
        built[task] = std::make_unique<DesignTreeNodeImp>(DesignTreeNode::Folder, UTF8String(),
                                                          &arenaOfThisThread(), &noGuid);
        DesignTreeNodeImp& holder = *built[task];
        // Built, the nodes need their thread's arena no more: they belong to the tree's, which takes it over.
        try {
            build(task, holder);
        } catch (...) {
            retarget(holder);
            throw;
        }
        retarget(holder);
    };
    // The nodes above the runs are built here while the runs start; they touch no run's arena.
    try {
        runTasks(built.size(), threads, task, [&above] {
            above();
            return true;
        });
    } catch (...) {
        link();
        throw;
    }
    link();
}

void ParallelRead::noteParent(DesignTreeNodeImp& parent) {
    placing.try_emplace(&parent, parent.children.size(), none);
}

void ParallelRead::placeTask(DesignTreeNodeImp& parent, std::size_t task) {
    placing[&parent].push_back(task);
}

void ParallelRead::placeOwn(DesignTreeNodeImp& parent, std::size_t count) {
    placing[&parent].insert(placing[&parent].end(), count, none);
}

BlockArena& ParallelRead::arenaOfThisThread() {
    // A task per arena would map and unmap many small chunks, and every thread of the process waits for
    // an unmap; a thread keeps its arena over its tasks.
    thread_local std::uint64_t arenaRead = 0;
    thread_local std::size_t slot = 0;
    if (arenaRead != generation) {
        arenaRead = generation;
        slot = arenasTaken.fetch_add(1, std::memory_order_relaxed);
        arenas[slot] = std::make_unique<BlockArena>();
    }
    return *arenas[slot];
}

void ParallelRead::retarget(DesignTreeNodeImp& node) noexcept {
    // Recursion as deep as the tree, which cJSON's parser bounds; no memory is asked for.
    for (DesignTreeNode* child : node.children) {
        DesignTreeNodeImp& imp = *DesignTreeNodeImp::of(child);
        imp.arena = root.arena;
        retarget(imp);
    }
}

void ParallelRead::link() {
    std::size_t most = 0;
    for (const auto& [parent, order] : placing) most = std::max(most, parent->children.capacity());
    std::vector<DesignTreeNode*> children;
    children.reserve(most);
    for (const std::unique_ptr<BlockArena>& arena : arenas)
        if (arena) root.arena->adopt(*arena);
    // Nothing below allocates: every parent has room for all its elements (nodeFromJSON reserved it).
    for (auto& [parent, order] : placing) {
        children.clear();
        std::size_t own = 0;
        for (std::size_t task : order) {
            if (task == none) {
                if (own < parent->children.size()) children.push_back(parent->children[own++]);
                continue;
            }
            if (built[task])
                for (DesignTreeNode* child : built[task]->children) children.push_back(child);
        }
        // Those a failure left unnoted.
        while (own < parent->children.size()) children.push_back(parent->children[own++]);
        parent->children.clear();
        for (DesignTreeNode* child : children) parent->children.push_back(*parent->arena, child);
    }
    for (std::unique_ptr<DesignTreeNodeImp>& holder : built) {
        if (!holder) continue;
        // Its nodes are the tree's now: the holder ends with its own properties alone.
        holder->children.clear();
        holder.reset();
    }
}

} // namespace veltrane::tessary::tavrel
