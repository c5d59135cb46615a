// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Tavrel.h>

#include <cstdio>

namespace tavrel_inspect {

// Prints a design tree, one node per line, with its attributes, user properties and messages below it.
void printTree(const veltrane::tessary::tavrel::DesignTreeNode& root, bool colour, std::FILE* out);

} // namespace tavrel_inspect
