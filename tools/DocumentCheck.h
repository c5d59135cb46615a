// SPDX-License-Identifier: MIT
#pragma once

#include <cjson/cJSON.h>

#include <string>
#include <vector>

namespace tavrel_inspect {

// One part of the input that did not come back from the library as it was.
struct Difference {
    std::string path;   // e.g. children[2].properties.custom.x
    std::string reason; // e.g. dropped: not in the library's output: {...}
};

// Compares a design document (`input`) with the library's text of the tree read from it (`output`) and
// lists every member or element of the input that is missing from the output or differs there. Members the
// output adds are not listed. The rules that pair elements of "children" and "messages" are in the tool's
// --help.
std::vector<Difference> compareDocuments(const cJSON* input, const cJSON* output);

} // namespace tavrel_inspect
