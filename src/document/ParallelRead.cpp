// SPDX-License-Identifier: MIT
#include "document/ParallelRead.h"

#include "document/DocumentText.h"
#include "platform/WorkerThreads.h"
#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstring>

namespace veltrane::tessary::tavrel {

namespace {

std::uintptr_t address(const cJSON* item) { return reinterpret_cast<std::uintptr_t>(item); }

// cJSON allocates items in the order it parses them, so an element's items lie between it and the next
// one: the distance tells its share without a walk. Where the heap served them out of order, the share is
// wrong and the work less even; the tree is the same.
std::size_t itemsBetween(const cJSON* item, std::uintptr_t end) {
    return end > address(item) ? (end - address(item)) / sizeof(cJSON) : 1;
}

std::atomic<std::uint64_t> reads{0};

} // namespace

ParallelRead::ParallelRead(DesignTreeNodeImp& root, std::size_t target, unsigned threads)
    : root(root), target(target), arenas(threads), generation(++reads) {}

ParallelRead::~ParallelRead() = default;

bool ParallelRead::read(DesignTreeNodeImp& root, const cJSON* document, unsigned threads, std::size_t items,
                        std::size_t smallestShare) {
    if (threads < 2 || root.arena->index || items < 2 * smallestShare) return false;
    // The last item parsed is the last one of the last list, all the way down (a list's first item keeps
    // the list's last as its prev).
    const cJSON* last = document;
    while (last->child && last->child->prev) last = last->child->prev;
    const std::uintptr_t bound = address(last) + sizeof(cJSON);
    ParallelRead plan(root, std::max<std::size_t>(items / (8 * std::size_t(threads)), smallestShare),
                      threads);
    plan.planNode(document, bound);
    if (plan.runs.size() < 2) return false;
    plan.built.resize(plan.runs.size());
    // The nodes above the runs are built here while the runs start; they touch no run's arena.
    try {
        runTasks(
            plan.runs.size(), threads, [&plan](std::size_t task) { plan.build(task); },
            [&plan, &root, document] {
                root.nodeFromJSON(document->child, nullptr, &plan);
                return true;
            });
    } catch (...) {
        plan.link();
        throw;
    }
    plan.link();
    return true;
}

void ParallelRead::planNode(const cJSON* node, std::uintptr_t bound) {
    for (const cJSON* member = node->child; member; member = member->next)
        if (member->string && std::strcmp(member->string, keys::children) == 0 && member->child)
            planList(member->child, member->next ? address(member->next) : bound);
}

void ParallelRead::planList(const cJSON* firstElement, std::uintptr_t bound) {
    std::vector<Part>& parts = lists[firstElement]; // stays in place while the map grows
    const cJSON* run = nullptr;
    std::size_t runItems = 0;
    const auto endRun = [&](const cJSON* stop) {
        if (!run) return;
        parts.push_back({run, runs.size()});
        runs.push_back({run, stop});
        run = nullptr;
        runItems = 0;
    };
    for (const cJSON* element = firstElement; element; element = element->next) {
        const std::uintptr_t end = element->next ? address(element->next) : bound;
        const std::size_t items = itemsBetween(element, end);
        if (items > target && childKindOf(element) != noNodeKind) {
            endRun(element);
            parts.push_back({element, none});
            planNode(element, end);
            continue;
        }
        if (run && runItems + items > target) endRun(element);
        if (!run) run = element;
        runItems += items;
    }
    endRun(nullptr);
}

void ParallelRead::childList(DesignTreeNodeImp& parent, const cJSON* firstElement) {
    std::vector<std::size_t>& order = placing[&parent];
    const auto planned = firstElement ? lists.find(firstElement) : lists.end();
    if (planned == lists.end()) {
        const std::size_t before = parent.children.size();
        parent.childrenFromJSON(firstElement, nullptr);
        order.insert(order.end(), parent.children.size() - before, none);
        return;
    }
    for (const Part& part : planned->second) {
        if (part.task != none) {
            order.push_back(part.task);
            continue;
        }
        // The plan splits only elements that make a node.
        DesignTreeNode* child = parent.childFromJSON(part.element);
        order.push_back(none);
        DesignTreeNodeImp::of(child)->nodeFromJSON(part.element->child, nullptr, this);
    }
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
    // Recursion as deep as the item tree, which cJSON's parser bounds; no memory is asked for.
    for (DesignTreeNode* child : node.children) {
        DesignTreeNodeImp& imp = *DesignTreeNodeImp::of(child);
        imp.arena = root.arena;
        retarget(imp);
    }
}

void ParallelRead::build(std::size_t task) {
    const Run& run = runs[task];
    const UTF8String noGuid;
    // Kept from the start: after a failure, link() places what was made.
    built[task] = std::make_unique<DesignTreeNodeImp>(DesignTreeNode::Folder, UTF8String(),
                                                      &arenaOfThisThread(), &noGuid);
    DesignTreeNodeImp& holder = *built[task];
    std::size_t count = 0;
    for (const cJSON* element = run.begin; element != run.end; element = element->next) ++count;
    // Built, the nodes need their thread's arena no more: they belong to the tree's, which takes it over.
    try {
        holder.reserve(0, count, 0);
        holder.childrenFromJSON(run.begin, run.end, nullptr);
    } catch (...) {
        retarget(holder);
        throw;
    }
    retarget(holder);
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
