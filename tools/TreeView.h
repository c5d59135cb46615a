// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Tavrel.h>

#include <cstdio>

namespace tavrel_inspect {

// Prints a design tree, one node per line, with its attributes, user properties and messages below it;
// `levels` > 0 shows that many levels (1: `root` alone) and counts the nodes left out.
void printTree(const veltrane::tessary::tavrel::DesignTreeNode& root, bool colour, int levels,
               std::FILE* out);

} // namespace tavrel_inspect
