// SPDX-License-Identifier: MIT
#pragma once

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

// The item for a number: cJSON's own, which keeps cJSON's text, wherever that text reads back exactly; a raw
// item holding the exact text otherwise. Null when out of memory. The caller holds the "C" numeric locale.
// Under a NumbersAsText on the calling thread, every number is a raw item of the text cJSON's would print.
cJSON* createExactNumber(double value);

// cJSON's printer asks localeconv() for each number it prints, and localeconv() fills one buffer of the
// whole process: threads that print at once would all write it. A thread that prints beside others holds
// this while it builds its items, so that cJSON prints no number of theirs.
class NumbersAsText {
public:
    NumbersAsText();
    ~NumbersAsText();
    NumbersAsText(const NumbersAsText&) = delete;
    NumbersAsText& operator=(const NumbersAsText&) = delete;

private:
    bool previous;
};

} // namespace veltrane::tessary::tavrel
