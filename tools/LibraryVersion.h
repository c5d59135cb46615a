// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace tavrel_inspect {

// The version of the libtavrel this process runs with, as the library itself answers it (libraryVersion,
// not the headers' version the tool was built with), and the path of the file that holds it; the path is
// empty when the system cannot tell.
std::string loadedLibraryVersion(std::string& path);

} // namespace tavrel_inspect
