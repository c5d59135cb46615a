// SPDX-License-Identifier: MIT
#pragma once

#include "DocumentDiff.h"

#include <cstdio>

namespace tavrel_inspect {

// One line per finding: "PATH-IN-A | PATH-IN-B: change what", "-" for a side without the node, "." for
// the top node; the change word coloured when `colour` is set.
void printFindings(const DiffResult& result, bool colour, std::FILE* out);
// The findings as one JSON array of {"change", "a", "b", "from", "to"}.
void printFindingsJson(const DiffResult& result, std::FILE* out);

} // namespace tavrel_inspect
