// SPDX-License-Identifier: MIT
#pragma once

namespace veltrane::tessary::tavrel {

// True when cJSON_Parse takes the zero-terminated `text`, given all the memory it asks for: its own
// byte-order mark, then JsonGrammar, checked without allocating. cJSON answers a failed allocation as it
// answers a syntax error; after a failed parse this tells the two apart. Where it cannot be sure it answers
// false, so that no syntax error is ever called out of memory: for a \u escape with a character that is
// not hexadecimal (cJSON reads it as U+0000) and for a number of more than 63 characters (cJSON builds
// differ there).
bool jsonLibraryAccepts(const char* text) noexcept;

} // namespace veltrane::tessary::tavrel
