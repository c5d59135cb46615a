// SPDX-License-Identifier: MIT
#include "document/ItemRelease.h"

#include "platform/MemoryPages.h"

#include <cjson/cJSON.h>

#include <cstddef>

namespace veltrane::tessary::tavrel {

namespace {

// Items freed between two merges: their blocks stay within the processor's cache.
constexpr std::size_t itemsPerMerge = 2048;

// Empties `parent`, deepest items first; `freed` counts the items since the last merge. The depth is the
// item tree's, which cJSON's parser bounds.
void releaseContent(cJSON* parent, std::size_t& freed) noexcept {
    while (cJSON* item = parent->child) {
        if (item->child) releaseContent(item, freed);
        cJSON_Delete(cJSON_DetachItemViaPointer(parent, item));
        if (++freed == itemsPerMerge) {
            mergeFreeBlocks();
            freed = 0;
        }
    }
}

} // namespace

void releaseItems(cJSON* items) noexcept {
    if (!items) return;
    std::size_t freed = 0;
    releaseContent(items, freed);
    cJSON_Delete(items);
    giveBackFreeHeap();
}

} // namespace veltrane::tessary::tavrel
