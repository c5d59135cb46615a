// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Tavrel.h>

#include <string>

namespace tavrel_inspect {

// True when every child node and message of `root`, the library's reading of `text`, stands at its plain
// children[k] or messages[k] of its parent's object: one "children" array whose every element made a
// node, one "messages" array whose every element made a message, keys written without escapes. One pass
// over the bytes, no items made: the diff then needs no report of the reading for its paths. False (the
// paths must come from a report) for anything else, and for any text it does not follow.
bool followsPlainLayout(const std::string& text, const veltrane::tessary::tavrel::DesignTreeNode& root);

} // namespace tavrel_inspect
