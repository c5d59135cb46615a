// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>

namespace tavrel_inspect {

// A stream in front of `terminal` (standard output on a terminal) that passes every byte through
// terminalSafe, keeping line breaks, tabs and the tool's colours, so that no text of a document acts on the
// terminal whichever printer wrote it. Line-buffered, as a terminal is; closing it closes `terminal`. Null
// when it cannot be made.
std::FILE* terminalOutput(std::FILE* terminal);

} // namespace tavrel_inspect
