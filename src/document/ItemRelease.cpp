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
// item tree's, which cJSON's parser bounds. Each item is freed as cJSON_Delete frees one, without
// detaching it first: the list is cut off whole, and nothing reads it after.
void releaseContent(cJSON* parent, std::size_t& freed) noexcept {
    cJSON* item = parent->child;
    parent->child = nullptr;
    while (item) {
        cJSON* next = item->next;
        const bool reference = (item->type & cJSON_IsReference) != 0;
        if (item->child && !reference) releaseContent(item, freed);
        if (item->valuestring && !reference) cJSON_free(item->valuestring);
        if (item->string && !(item->type & cJSON_StringIsConst)) cJSON_free(item->string);
        cJSON_free(item);
        if (++freed == itemsPerMerge) {
            mergeFreeBlocks();
            freed = 0;
        }
        item = next;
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
