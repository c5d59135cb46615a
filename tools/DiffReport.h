// SPDX-License-Identifier: MIT
#pragma once

#include "DocumentDiff.h"

#include <cstdio>

namespace tavrel_inspect {

// The word a finding is printed with: "added", "removed", "changed" or "moved".
const char* changeWord(Finding::Change change);

// Prints findings as the diff makes them, so that none is held: one line per finding, "PATH-IN-A |
// PATH-IN-B: change what", "-" for a side without the node, "." for the top node, the change word
// coloured when `colour` is set; or, with `json`, one JSON array of {"change", "a", "b", "from", "to"},
// printed as cJSON prints the whole array.
class FindingPrinter {
public:
    FindingPrinter(bool json, bool colour, std::FILE* out) : json(json), colour(colour), out(out) {}
    void print(const Finding& finding);
    // Ends the JSON array; nothing for lines.
    void finish();

private:
    bool json, colour;
    std::FILE* out;
    bool first = true;
};

} // namespace tavrel_inspect
