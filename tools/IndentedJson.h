// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdio>

struct cJSON;

namespace tavrel_inspect {

// Writes `item` to `out` exactly as cJSON_Print formats it. A container of more than `pieceItems` items is
// written a member or element at a time, so that no text of the whole is held: the output of a deep
// document grows with depth times elements, and cJSON prints no text past 2 GiB. False when out of memory.
bool writeIndented(const cJSON* item, std::FILE* out, std::size_t pieceItems = 65536);

} // namespace tavrel_inspect
