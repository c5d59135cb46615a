// SPDX-License-Identifier: MIT
#pragma once

struct cJSON;

namespace veltrane::tessary::tavrel {

// Deletes an item tree a part at a time and has the heap merge each part's freed blocks while they are
// still in the cache, then gives the heap's free pages back to the system. glibc keeps a freed small block
// apart until a merge; merging millions of them at once, long after they were freed, costs several times
// more than merging them part by part.
void releaseItems(cJSON* items) noexcept;

} // namespace veltrane::tessary::tavrel
