// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace tavrel_inspect {

// The version of the libtavrel this process runs with, read from the name of the loaded file
// (libtavrel.so.1.2.3), and that file's path; false when no such file is loaded or its name has no version.
// The library has no call that answers its version, and the headers' version is only the one the tool
// was built against.
bool loadedLibraryVersion(std::string& version, std::string& path);

} // namespace tavrel_inspect
