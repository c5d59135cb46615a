// SPDX-License-Identifier: MIT
// Built as a file of src/tree is, by the test that holds src/tree away from cJSON: it must not compile.
#include <cjson/cJSON.h>
