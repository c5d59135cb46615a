// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

struct cJSON;

namespace veltrane::tessary::tavrel {

// Room for the longest number text printed with "%1.17g" and its terminating zero.
constexpr int numberTextSize = 32;

// cJSON prints a number with 15 significant digits whenever they read back within a relative epsilon of it,
// which loses the last bits of some doubles (0.1 + 0.2, 2^53, the largest doubles). Answers false when the
// text cJSON prints for `value` reads back as exactly `value` (or when it prints null: NaN, infinities);
// otherwise writes to `text` the shortest "%1.16g" or "%1.17g" text that reads back to the same bits.
// The caller holds the "C" numeric locale.
bool exactNumberText(double value, char (&text)[numberTextSize]);

// The text the writer gives `value`: cJSON's own (what its printer would print) wherever that reads back
// exactly, the exact text of exactNumberText otherwise, "null" for what is not finite; answers its length.
// The caller holds the "C" numeric locale (the rare texts are read back to tell).
std::size_t writtenNumberText(double value, char (&text)[numberTextSize]);

// The item for a number: a raw item of its written text, null when out of memory. cJSON's printer would
// print the same text for most numbers, but at several times the cost (printf, then scanf to read it back,
// and localeconv(), which fills one buffer of the whole process, so no two threads could print at once).
cJSON* createExactNumber(double value);

} // namespace veltrane::tessary::tavrel
